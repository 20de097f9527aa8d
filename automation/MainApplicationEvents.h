#pragma once
// CMainApplicationEvents: the host's own object of IMainApplicationEvents (coclass
// MainApplicationEvents). The host raises events on the add-ins' own implementations of the
// interface; this object is registered for completeness, and every member returns S_OK and does
// nothing.

#include "platform/com/ComObject.h"
#include "resources/typelib/DispatchImpl.h"

class CMainApplicationEvents : public CComObjectRootEx<CComSingleThreadModel>,
                               public CComCoClass<CMainApplicationEvents, &CLSID_MainApplicationEvents>,
                               public IDispatchImpl<IMainApplicationEvents> {
public:
    BEGIN_COM_MAP(CMainApplicationEvents)
    COM_INTERFACE_ENTRY(IMainApplicationEvents)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    STDMETHOD(OnApplicationLaunched)() override;
    STDMETHOD(OnApplicationClose)() override;
};
