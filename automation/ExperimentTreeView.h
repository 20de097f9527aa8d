#pragma once
// CExperimentTreeView: the automation object through which add-ins keep
// their experiment groups in the add-in manager's records and drive the
// experiment list pane (coclass ExperimentTreeView). No state of its own:
// every call finds the main frame anew.

#include "platform/com/ComObject.h"
#include "resources/typelib/DispatchImpl.h"

class CExperimentTreeView : public CComObjectRootEx<CComSingleThreadModel>,
                            public CComCoClass<CExperimentTreeView, &CLSID_ExperimentTreeView>,
                            public IDispatchImpl<IExperimentTreeView> {
public:
    BEGIN_COM_MAP(CExperimentTreeView)
    COM_INTERFACE_ENTRY(IExperimentTreeView)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    STDMETHOD(DeleteAllExperiments)(LONG SessionID) override;
    STDMETHOD(AddExperiment)(LONG SessionID, BSTR ExperimentGroup, BSTR ExperimentName) override;
    STDMETHOD(DeleteExperiment)(LONG SessionID, BSTR ExperimentGroup, BSTR ExperimentName) override;
    STDMETHOD(Refresh)() override;
    STDMETHOD(Show)(LONG bShow) override;
    STDMETHOD(SetTreeGroupState)(BSTR ExperimentGroup, LONG TreeState) override;
    STDMETHOD(DeleteExperimentGroup)(LONG SessionID, BSTR GroupName) override;
    STDMETHOD(SetRootNodeName)(BSTR RootNodeName, LONG bRedraw) override;
    STDMETHOD(SelectActiveExperiment)(LONG SessionID, BSTR ExperimentGroup, BSTR ExperimentName) override;
};
