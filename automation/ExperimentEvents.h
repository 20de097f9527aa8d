#pragma once
// CExperimentEvents: the host's own object of IExperimentEvents (coclass ExperimentEvents). The
// host raises events on the add-ins' own implementations of the interface; this object is
// registered for completeness, and every member returns S_OK and does nothing.

#include "platform/com/ComObject.h"
#include "resources/typelib/DispatchImpl.h"

class CExperimentEvents : public CComObjectRootEx<CComSingleThreadModel>,
                          public CComCoClass<CExperimentEvents, &CLSID_ExperimentEvents>,
                          public IDispatchImpl<IExperimentEvents> {
public:
    BEGIN_COM_MAP(CExperimentEvents)
    COM_INTERFACE_ENTRY(IExperimentEvents)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    STDMETHOD(OnStartSimulation)(BSTR ExperimentName) override;
    STDMETHOD(OnStopSimulation)(BSTR ExperimentName) override;
    STDMETHOD(OnStatusChange)(LONG StatusCode, BSTR StatusDesc, BSTR AdditionalParam) override;
    STDMETHOD(OnError)(LONG ErrorCode, BSTR ErrorDesc, BSTR AdditionalParam) override;
    STDMETHOD(OnInitializeLogFileInfo)(BSTR ExperimentName) override;
    STDMETHOD(OnInitializeSimulationGraph)(BSTR ExperimentName) override;
    STDMETHOD(OnInitializeSimulationVideoRecording)(BSTR ExperimentName) override;
};
