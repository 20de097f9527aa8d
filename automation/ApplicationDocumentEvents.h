#pragma once
// CApplicationDocumentEvents: the host's own object of IApplicationDocumentEvents (coclass
// ApplicationDocumentEvents). The host raises events on the add-ins' own implementations of the
// interface; this object is registered for completeness, and every member returns S_OK and does
// nothing.

#include "platform/com/ComObject.h"
#include "resources/typelib/DispatchImpl.h"

class CApplicationDocumentEvents : public CComObjectRootEx<CComSingleThreadModel>,
                                   public CComCoClass<CApplicationDocumentEvents, &CLSID_ApplicationDocumentEvents>,
                                   public IDispatchImpl<IApplicationDocumentEvents> {
public:
    BEGIN_COM_MAP(CApplicationDocumentEvents)
    COM_INTERFACE_ENTRY(IApplicationDocumentEvents)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    STDMETHOD(OnNewDocument)(BSTR DocumentName) override;
    STDMETHOD(OnDocumentOpened)(BSTR DocumentPath) override;
    STDMETHOD(OnCloseDocument)(BSTR DocumentPath) override;
    STDMETHOD(OnBeforeSaveDocument)(BSTR DocumentPath) override;
    STDMETHOD(OnAfterSaveDocument)(BSTR DocumentPath) override;
};
