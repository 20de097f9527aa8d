#pragma once
// IDispatchImpl<IX>: IDispatch for a class that implements the dual interface
// IX of the type library. The class derives from IDispatchImpl<IX> in place
// of IX and implements IX's own members; late-bound calls are resolved and
// dispatched from the library's tables, which call the members through their
// vtable entries. One type information, describing IX.
//
//   class CMainWindow : public CComObjectRootEx<CComSingleThreadModel>,
//                       public CComCoClass<CMainWindow, &CLSID_MainWindow>,
//                       public IDispatchImpl<IMainWindow> {
//   public:
//       BEGIN_COM_MAP(CMainWindow)
//       COM_INTERFACE_ENTRY(IMainWindow)
//       COM_INTERFACE_ENTRY(IDispatch)
//       END_COM_MAP()
//       STDMETHOD(get_Window)(VARIANT* pVal) override;
//       ...
//   };

#include "resources/typelib/DispatchTable.h"
#include "resources/typelib/Tarvelin.h"

template <class IX>
class IDispatchImpl : public IX {
public:
    using DispatchInterface = IX;

    // The table of IX; never null for an interface of the library.
    static const tvtypelib::InterfaceInfo& DispatchInfo()
    {
        static const tvtypelib::InterfaceInfo* info = tvtypelib::FindInterface(uuidof<IX>());
        return *info;
    }

    STDMETHODIMP GetTypeInfoCount(UINT* pctinfo) override
    {
        if (!pctinfo)
            return E_POINTER;
        *pctinfo = 1;
        return S_OK;
    }

    STDMETHODIMP GetTypeInfo(UINT iTInfo, LCID /*lcid*/, ITypeInfo** ppTInfo) override
    {
        if (!ppTInfo)
            return E_POINTER;
        *ppTInfo = nullptr;
        if (iTInfo != 0)
            return DISP_E_BADINDEX;
        *ppTInfo = tvtypelib::CreateTypeInfo(DispatchInfo());
        return S_OK;
    }

    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID /*lcid*/,
                               DISPID* rgDispId) override
    {
        return tvtypelib::GetIDsOfNames(DispatchInfo(), riid, rgszNames, cNames, rgDispId);
    }

    STDMETHODIMP Invoke(DISPID dispIdMember, REFIID riid, LCID /*lcid*/, WORD wFlags, DISPPARAMS* pDispParams,
                        VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override
    {
        return tvtypelib::Invoke(DispatchInfo(), static_cast<IX*>(this), dispIdMember, riid, wFlags,
                                 pDispParams, pVarResult, pExcepInfo, puArgErr);
    }
};
