/*
 * Implements the active-document automation members. Add-in settings live as records in the
 * document's plug-in list, matched by a joined key. File commands go to the application or to the
 * command router. The simulation switches are read and written through member pointers into the
 * active document's settings. The helpers come in two kinds of getter: output switches fall back
 * to 0, while the visualisation switches fail when there is no document.
 */
#include "automation/ApplicationDocument.h"

#include "automation/ApplicationRoad.h"
#include "core/TarvelinDoc.h"
#include "core/view/TarvelinView.h"
#include "platform/docviewgui/DocManager.h"
#include "platform/ribbon/CommandIds.h"
#include "platform/ribbon/CommandRouter.h"
#include "shell/MainFrame.h"
#include "shell/TarvelinApp.h"

#include <QMetaObject>

#include <atomic>

namespace {

CSimulationManager* ActiveSettings()
{
    // The settings are reached through the active simulation view's document, so a document with
    // no active simulation view yields null.
    CTarvelinDoc* doc = tvauto::ActiveDocument();
    return doc ? &doc->SimulationSettings : nullptr;
}

// A running worker reads the switches at every step: each is read and
// written whole.
LONG Load(int32_t& field)
{
    // atomic_ref makes the access atomic on the field in place without changing its type. Relaxed
    // order gives only that, with no ordering against other fields.
    return std::atomic_ref<int32_t>(field).load(std::memory_order_relaxed);
}

void Store(int32_t& field, LONG value)
{
    std::atomic_ref<int32_t>(field).store(value, std::memory_order_relaxed);
}

// The output switches read 0 while no document window is open.
HRESULT GetOutputSwitch(int32_t CSimulationManager::*field, LONG* pVal)
{
    if (!pVal)
        return E_POINTER;
    CSimulationManager* settings = ActiveSettings();
    *pVal = settings ? Load(settings->*field) : 0;
    return S_OK;
}

HRESULT GetSwitch(int32_t CSimulationManager::*field, LONG* pVal)
{
    if (!pVal)
        return E_POINTER;
    CSimulationManager* settings = ActiveSettings();
    // On E_FAIL, *pVal is left untouched.
    if (!settings)
        return E_FAIL;
    *pVal = Load(settings->*field);
    return S_OK;
}

// Stored as it comes: no range check, the document stays unmodified and
// nothing is redrawn.
HRESULT PutSwitch(int32_t CSimulationManager::*field, LONG newVal)
{
    CSimulationManager* settings = ActiveSettings();
    if (!settings)
        return E_FAIL;
    Store(settings->*field, newVal);
    return S_OK;
}

} // namespace

STDMETHODIMP CApplicationDocument::SetAddinSettingsAsString(BSTR PluginName, BSTR Key, BSTR Value)
{
    CTarvelinDoc* doc = tvauto::ActiveDocument();
    if (!doc)
        return E_FAIL;
    const QString plugin = QStringFromBstr(PluginName);
    // The key has no separator: plug-in AB with key C is plug-in A with key BC.
    const QString lookupKey = plugin + QStringFromBstr(Key);
    const QString value = QStringFromBstr(Value);
    bool found = false;
    // If the list holds the key more than once, every copy takes the new value.
    for (const auto& record : doc->PluginDataList) {
        if (record->LookupKey == lookupKey) {
            record->Value = value;
            found = true;
        }
    }
    // A new record goes at the end of the list and keeps the plugin name apart from the joined
    // key.
    if (!found) {
        auto record = std::make_unique<CPluginData>();
        record->PluginName = plugin;
        record->LookupKey = lookupKey;
        record->Value = value;
        // The list owns its records through unique_ptr, and the new one is moved in.
        doc->PluginDataList.push_back(std::move(record));
    }
    return S_OK;
}

STDMETHODIMP CApplicationDocument::GetAddinSettingsAsString(BSTR PluginName, BSTR Key, BSTR* Value)
{
    if (!Value)
        return E_POINTER;
    CTarvelinDoc* doc = tvauto::ActiveDocument();
    // A missing document fails before any lookup, leaving *Value as it was.
    if (!doc)
        return E_FAIL;
    const QString lookupKey = QStringFromBstr(PluginName) + QStringFromBstr(Key);
    const CPluginData* last = nullptr;
    // The last matching record in list order is the one returned.
    for (const auto& record : doc->PluginDataList)
        if (record->LookupKey == lookupKey)
            last = record.get();
    // Nothing found: the caller's variable stays as it was.
    if (last)
        *Value = BstrFromQString(last->Value);
    return S_OK;
}

STDMETHODIMP CApplicationDocument::OpenDocument(BSTR FilePath)
{
    // Failures are the open command's own message boxes, never the result.
    if (CTarvelinApp* app = tvauto::Application())
        app->OpenDocumentFile(QStringFromBstr(FilePath));
    // Without an application object nothing opens, and the answer is still S_OK.
    return S_OK;
}

STDMETHODIMP CApplicationDocument::CloseActiveDocument()
{
    // Posted: the call returns before the document closes (and before its
    // save prompt).
    if (CMainFrame* frame = tvauto::MainFrame())
        QMetaObject::invokeMethod(
            frame, [] { CCommandRouter::Instance().Execute(ID_FILE_CLOSE); }, Qt::QueuedConnection);
    // The lambda captures nothing, so the queued call closes whatever document is active when it
    // runs, which need not be the one active at this call.
    return S_OK;
}

STDMETHODIMP CApplicationDocument::LaunchNewDocument()
{
    // Goes through the document manager's File New handler; the answer is S_OK with or without an
    // application object.
    if (CTarvelinApp* app = tvauto::Application())
        app->DocManager().OnFileNew();
    return S_OK;
}

STDMETHODIMP CApplicationDocument::get_LogToCSVFileStatus(LONG* pVal)
{
    // The member pointer names which int32_t field of CSimulationManager the shared helper reads.
    // The pairs below differ only in that field and in which helper they use.
    return GetOutputSwitch(&CSimulationManager::LogToCSVFileStatus, pVal);
}

STDMETHODIMP CApplicationDocument::put_LogToCSVFileStatus(LONG newVal)
{
    return PutSwitch(&CSimulationManager::LogToCSVFileStatus, newVal);
}

STDMETHODIMP CApplicationDocument::get_DisplayRealTimeGraphStatus(LONG* pVal)
{
    return GetOutputSwitch(&CSimulationManager::DisplayRealTimeGraphStatus, pVal);
}

STDMETHODIMP CApplicationDocument::put_DisplayRealTimeGraphStatus(LONG newVal)
{
    return PutSwitch(&CSimulationManager::DisplayRealTimeGraphStatus, newVal);
}

STDMETHODIMP CApplicationDocument::get_RecordSimulationAsVideoStatus(LONG* pVal)
{
    return GetOutputSwitch(&CSimulationManager::RecordSimulationAsVideoStatus, pVal);
}

STDMETHODIMP CApplicationDocument::put_RecordSimulationAsVideoStatus(LONG newVal)
{
    return PutSwitch(&CSimulationManager::RecordSimulationAsVideoStatus, newVal);
}

STDMETHODIMP CApplicationDocument::get_DisplayExpParamStatus(LONG* pVal)
{
    return GetOutputSwitch(&CSimulationManager::DisplayExpParamStatus, pVal);
}

STDMETHODIMP CApplicationDocument::put_DisplayExpParamStatus(LONG newVal)
{
    return PutSwitch(&CSimulationManager::DisplayExpParamStatus, newVal);
}

STDMETHODIMP CApplicationDocument::get_VisualizationMode(LONG* pVal)
{
    return GetSwitch(&CSimulationManager::VisualizationMode, pVal);
}

STDMETHODIMP CApplicationDocument::put_VisualizationMode(LONG newVal)
{
    const HRESULT hr = PutSwitch(&CSimulationManager::VisualizationMode, newVal);
    // The ribbon follows the document; the drawing waits for the next rebuild.
    if (SUCCEEDED(hr))
        if (CTarvelinView* view = tvauto::ActiveView())
            view->UpdateRibbonState();
    return hr;
}

STDMETHODIMP CApplicationDocument::get_VisualizationMode3D(LONG* pVal)
{
    return GetSwitch(&CSimulationManager::VisualizationMode3D, pVal);
}

STDMETHODIMP CApplicationDocument::put_VisualizationMode3D(LONG newVal)
{
    // Unlike put_VisualizationMode, this setter does not update the ribbon.
    return PutSwitch(&CSimulationManager::VisualizationMode3D, newVal);
}

STDMETHODIMP CApplicationDocument::get_EnableVisualizationMode(LONG* pVal)
{
    return GetSwitch(&CSimulationManager::EnableVisualizationMode, pVal);
}

STDMETHODIMP CApplicationDocument::put_EnableVisualizationMode(LONG newVal)
{
    return PutSwitch(&CSimulationManager::EnableVisualizationMode, newVal);
}

STDMETHODIMP CApplicationDocument::get_ShowGraphInMainWindow(LONG* /*pVal*/)
{
    // No effect: the caller's variable keeps what it held.
    return S_OK;
}

// The value is discarded.
STDMETHODIMP CApplicationDocument::put_ShowGraphInMainWindow(LONG /*newVal*/)
{
    return S_OK;
}
