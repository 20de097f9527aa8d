#pragma once
// CExperiment: the automation object of experiments and runs (coclass
// Experiment). It adds add-in experiments to the experiment list, writes the
// active view's CSV log under the view's log lock (as the run's own lines
// are written), and starts, stops and watches the active view's run. No state
// of its own.
//
// With no document window open, SimulationState reads 0 and StopSimulation
// does nothing; the log members and StartSimulation answer E_FAIL. A write
// while no log is open, or one the file system refuses, answers E_FAIL.

#include "platform/com/ComObject.h"
#include "resources/typelib/DispatchImpl.h"

class CExperiment : public CComObjectRootEx<CComSingleThreadModel>,
                    public CComCoClass<CExperiment, &CLSID_Experiment>,
                    public IDispatchImpl<IExperiment> {
public:
    BEGIN_COM_MAP(CExperiment)
    COM_INTERFACE_ENTRY(IExperiment)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    STDMETHOD(AddExperiment)(LONG SessionID, BSTR ExperimentName) override;
    STDMETHOD(WriteCSVLogFileHeaderInfo)(BSTR HeaderInfo) override;
    STDMETHOD(WriteToCSVLogFile)(BSTR Info) override;
    STDMETHOD(get_LogFilePath)(BSTR* pVal) override;
    STDMETHOD(OpenLogFile)(BSTR FilePath) override;
    STDMETHOD(CloseLogFile)() override;
    STDMETHOD(ClearLogFileContents)() override;
    STDMETHOD(get_SimulationState)(LONG* pVal) override;
    STDMETHOD(StartSimulation)() override;
    STDMETHOD(StopSimulation)() override;
    STDMETHOD(GetSelectedExperiment)(BSTR* pExperimentName, LONG* pAddinSesssionID) override;
};
