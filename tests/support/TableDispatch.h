#pragma once
// IDispatch of a test object described by a dispatch table of its own: T
// gives the table (static Interface()) and its library (static Library()),
// and the COM runtime's table-driven GetIDsOfNames, Invoke and type
// information answer from them. The members' thunks get T* as `self`.

#include "platform/com/Com.h"
#include "platform/com/DispatchTables.h"

namespace tvtest {

template <class T>
class TableDispatch : public IDispatch {
public:
    STDMETHOD(GetTypeInfoCount)(UINT* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 1;
        return S_OK;
    }
    STDMETHOD(GetTypeInfo)(UINT index, LCID, ITypeInfo** info) override
    {
        if (!info)
            return E_POINTER;
        *info = nullptr;
        if (index != 0)
            return DISP_E_BADINDEX;
        *info = tvcom::CreateTypeInfo(T::Library(), T::Interface());
        return S_OK;
    }
    STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        return tvcom::GetIDsOfNames(T::Interface(), riid, names, count, ids);
    }
    STDMETHOD(Invoke)(DISPID dispid, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* excep, UINT* argErr) override
    {
        return tvcom::Invoke(T::Interface(), static_cast<void*>(static_cast<T*>(this)), dispid, riid, flags, params,
                             result, excep, argErr);
    }
};

} // namespace tvtest
