#pragma once
// CRibbonToolbarEvents: the host's own object of IRibbonToolbarEvents (coclass
// RibbonToolbarEvents). The host raises events on the add-ins' own implementations of the
// interface; this object is registered for completeness, and every member returns S_OK and does
// nothing.

#include "platform/com/ComObject.h"
#include "resources/typelib/DispatchImpl.h"

class CRibbonToolbarEvents : public CComObjectRootEx<CComSingleThreadModel>,
                             public CComCoClass<CRibbonToolbarEvents, &CLSID_RibbonToolbarEvents>,
                             public IDispatchImpl<IRibbonToolbarEvents> {
public:
    BEGIN_COM_MAP(CRibbonToolbarEvents)
    COM_INTERFACE_ENTRY(IRibbonToolbarEvents)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    STDMETHOD(OnBeforeAddinControlsLoad)() override;
    STDMETHOD(OnAfterAddinControlsLoad)() override;
    STDMETHOD(GetControlStatus)(BSTR CtrlID, LONG* pStatus) override;
    STDMETHOD(RibbonWndProc)(LONG MsgID, VARIANT wParam, VARIANT lParam) override;
};
