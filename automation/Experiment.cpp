#include "automation/Experiment.h"

#include "automation/ApplicationRoad.h"
#include "core/ExperimentInfo.h"
#include "core/SimulationRun.h"
#include "core/view/TarvelinView.h"
#include "shell/MainFrame.h"

namespace {

CSimulationRun* ActiveRun()
{
    CTarvelinView* view = tvauto::ActiveView();
    return view ? &view->SimulationRun() : nullptr;
}

HRESULT WriteLog(BSTR text)
{
    CSimulationRun* run = ActiveRun();
    if (!run)
        return E_FAIL;
    // No line end is added; the log's text mode writes each "\n" as CR LF.
    return run->WriteLogText(QStringFromBstr(text)) ? S_OK : E_FAIL;
}

} // namespace

STDMETHODIMP CExperiment::AddExperiment(LONG SessionID, BSTR ExperimentName)
{
    const QString name = QStringFromBstr(ExperimentName);
    // A duplicate has both the name (case counts) and the session ID; the
    // same name may stand once for each add-in.
    for (const CExperimentInfo* entry : g_ExperimentList.Entries())
        if (entry && entry->SessionID == SessionID && entry->ExperimentName == name)
            return E_FAIL;
    g_ExperimentList.Add(name, SessionID);
    return S_OK;
}

STDMETHODIMP CExperiment::WriteCSVLogFileHeaderInfo(BSTR HeaderInfo)
{
    return WriteLog(HeaderInfo);
}

STDMETHODIMP CExperiment::WriteToCSVLogFile(BSTR Info)
{
    return WriteLog(Info);
}

STDMETHODIMP CExperiment::get_LogFilePath(BSTR* pVal)
{
    if (!pVal)
        return E_POINTER;
    CSimulationRun* run = ActiveRun();
    if (!run)
        return E_FAIL;
    *pVal = BstrFromQString(run->LogFilePath());
    return S_OK;
}

STDMETHODIMP CExperiment::OpenLogFile(BSTR FilePath)
{
    CSimulationRun* run = ActiveRun();
    if (!run)
        return E_FAIL;
    return run->OpenLogFile(QStringFromBstr(FilePath)) ? S_OK : E_FAIL;
}

STDMETHODIMP CExperiment::CloseLogFile()
{
    CSimulationRun* run = ActiveRun();
    if (!run)
        return E_FAIL;
    run->CloseLogFile();
    return S_OK;
}

STDMETHODIMP CExperiment::ClearLogFileContents()
{
    // An empty text: the file keeps what it holds.
    return WriteLog(nullptr);
}

STDMETHODIMP CExperiment::get_SimulationState(LONG* pVal)
{
    if (!pVal)
        return E_POINTER;
    const CTarvelinView* view = tvauto::ActiveView();
    *pVal = view && view->IsSimulationRunning() ? 1 : 0;
    return S_OK;
}

STDMETHODIMP CExperiment::StartSimulation()
{
    CTarvelinView* view = tvauto::ActiveView();
    if (!view)
        return E_FAIL;
    // What Start does, its message boxes included; the outcome is not the result.
    view->OnButtonStartSimulation();
    return S_OK;
}

STDMETHODIMP CExperiment::StopSimulation()
{
    if (CTarvelinView* view = tvauto::ActiveView())
        view->StopSimulation();
    return S_OK;
}

STDMETHODIMP CExperiment::GetSelectedExperiment(BSTR* pExperimentName, LONG* pAddinSesssionID)
{
    if (!pExperimentName || !pAddinSesssionID)
        return E_POINTER;
    QString text;
    int32_t sessionId = -1;
    CMainFrame* frame = tvauto::MainFrame();
    if (!frame || !frame->GetSelectedExperiment(text, sessionId)) {
        text.clear();
        sessionId = -1;
    }
    *pExperimentName = BstrFromQString(text);
    *pAddinSesssionID = sessionId;
    return S_OK;
}
