#pragma once
// CPropertyWindowEvents: the host's own object of IPropertyWindowEvents (coclass
// PropertyWindowEvents). The host raises events on the add-ins' own implementations of the
// interface; this object is registered for completeness, and every member returns S_OK and does
// nothing.

#include "platform/com/ComObject.h"
#include "resources/typelib/DispatchImpl.h"

class CPropertyWindowEvents : public CComObjectRootEx<CComSingleThreadModel>,
                              public CComCoClass<CPropertyWindowEvents, &CLSID_PropertyWindowEvents>,
                              public IDispatchImpl<IPropertyWindowEvents> {
public:
    BEGIN_COM_MAP(CPropertyWindowEvents)
    COM_INTERFACE_ENTRY(IPropertyWindowEvents)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    STDMETHOD(OnPropertyChanged)(BSTR GroupName, BSTR PropertyName, BSTR PropertyValue) override;
};
