#pragma once
// CMainWindowEvents: the host's own object of IMainWindowEvents (coclass MainWindowEvents). The
// host raises events on the add-ins' own implementations of the interface; this object is
// registered for completeness, and every member returns S_OK and does nothing.

#include "platform/com/ComObject.h"
#include "resources/typelib/DispatchImpl.h"

class CMainWindowEvents : public CComObjectRootEx<CComSingleThreadModel>,
                          public CComCoClass<CMainWindowEvents, &CLSID_MainWindowEvents>,
                          public IDispatchImpl<IMainWindowEvents> {
public:
    BEGIN_COM_MAP(CMainWindowEvents)
    COM_INTERFACE_ENTRY(IMainWindowEvents)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    STDMETHOD(MianWndProc)(LONG MsgID, VARIANT wParam, VARIANT lParam) override;
};
