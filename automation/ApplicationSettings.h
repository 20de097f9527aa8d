#pragma once
// CApplicationSettings: the object of coclass ApplicationSettings.
// IApplicationSettings has no members of its own, so the object offers
// nothing beyond IUnknown and IDispatch.

#include "platform/com/ComObject.h"
#include "resources/typelib/DispatchImpl.h"

class CApplicationSettings : public CComObjectRootEx<CComSingleThreadModel>,
                             public CComCoClass<CApplicationSettings, &CLSID_ApplicationSettings>,
                             public IDispatchImpl<IApplicationSettings> {
public:
    BEGIN_COM_MAP(CApplicationSettings)
    COM_INTERFACE_ENTRY(IApplicationSettings)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()
};
