#pragma once
// CExperimentTreeViewEvents: the host's own object of IExperimentTreeViewEvents (coclass
// ExperimentTreeViewEvents). The host raises events on the add-ins' own implementations of the
// interface; this object is registered for completeness, and every member returns S_OK and does
// nothing.

#include "platform/com/ComObject.h"
#include "resources/typelib/DispatchImpl.h"

class CExperimentTreeViewEvents : public CComObjectRootEx<CComSingleThreadModel>,
                                  public CComCoClass<CExperimentTreeViewEvents, &CLSID_ExperimentTreeViewEvents>,
                                  public IDispatchImpl<IExperimentTreeViewEvents> {
public:
    BEGIN_COM_MAP(CExperimentTreeViewEvents)
    COM_INTERFACE_ENTRY(IExperimentTreeViewEvents)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    STDMETHOD(OnTreeNodeSelect)(LONG SessionID, BSTR RootText, BSTR ExperimentGroup, BSTR ExperimentName) override;
    STDMETHOD(OnTreeNodeDblClick)(LONG SessionID, BSTR RootText, BSTR ExperimentGroup, BSTR ExperimentName) override;
    STDMETHOD(OnReloadExperiment)(LONG SessionID, BSTR RootText, BSTR ExperimentGroup, BSTR ExperimentName) override;
};
