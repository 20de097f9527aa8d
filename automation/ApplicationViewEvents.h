#pragma once
// CApplicationViewEvents: the host's own object of IApplicationViewEvents (coclass
// ApplicationViewEvents). The host raises events on the add-ins' own implementations of the
// interface; this object is registered for completeness, and every member returns S_OK and does
// nothing.

#include "platform/com/ComObject.h"
#include "resources/typelib/DispatchImpl.h"

class CApplicationViewEvents : public CComObjectRootEx<CComSingleThreadModel>,
                               public CComCoClass<CApplicationViewEvents, &CLSID_ApplicationViewEvents>,
                               public IDispatchImpl<IApplicationViewEvents> {
public:
    BEGIN_COM_MAP(CApplicationViewEvents)
    COM_INTERFACE_ENTRY(IApplicationViewEvents)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    STDMETHOD(OnDrawSimulation)() override;
    STDMETHOD(OnInitializeSimulation)(LONG b3DMode, LONG VisualizationMode, BSTR Experiment) override;
    STDMETHOD(OnDrawPredefinedScene)(BSTR Experiment) override;
    STDMETHOD(OnOwnerDrawSimulation)() override;
    STDMETHOD(OnOwnerDrawCreate)() override;
    STDMETHOD(ViewWndProc)(LONG MsgID, VARIANT wParam, VARIANT lParam) override;
    STDMETHOD(OnActivateView)(LONG bActivate, BSTR CurrentViewFilePath, BSTR PreviousViewFilePath) override;
};
