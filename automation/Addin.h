#pragma once
// CAddin: the host's own class of the add-in interface (coclass Addin).
// Real add-ins implement IAddin in their own components; this one answers
// every member with S_OK and does nothing.

#include "platform/com/ComObject.h"
#include "resources/typelib/DispatchImpl.h"

class CAddin : public CComObjectRootEx<CComSingleThreadModel>,
               public CComCoClass<CAddin, &CLSID_Addin>,
               public IDispatchImpl<IAddin> {
public:
    BEGIN_COM_MAP(CAddin)
    COM_INTERFACE_ENTRY(IAddin)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    STDMETHOD(Initialize)(LONG lSessionID, IMainApplication* pApp, VARIANT bFirstTime) override;
    STDMETHOD(Uninitialize)(LONG lSessionID) override;
    STDMETHOD(About)() override;
};
