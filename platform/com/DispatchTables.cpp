#include "platform/com/DispatchTables.h"

#include "platform/com/ComPtr.h"
#include "platform/com/ErrorInfo.h"

#include <cstring>
#include <exception>
#include <memory>
#include <type_traits>
#include <vector>

namespace tvcom {

namespace {

bool SameNoCase(QStringView a, const char16_t* b)
{
    return b && a.compare(QStringView(b), Qt::CaseInsensitive) == 0;
}

// The parameter list that GetIDsOfNames answers parameter names from: the
// method's, else the getter's, else the putter's (which ends with its value).
const FuncInfo* NamingFunc(const InterfaceInfo& info, DISPID dispid)
{
    for (FuncKind kind : {FuncKind::Method, FuncKind::PropGet, FuncKind::PropPut})
        if (const FuncInfo* f = info.Find(dispid, kind))
            return f;
    return nullptr;
}

// n elements, on the stack when there are few (only those n are written).
template <class T>
class SmallArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    SmallArray(int n, const T& value) : m_Count(static_cast<size_t>(n))
    {
        if (n > kInline) {
            m_Heap.assign(m_Count, value);
            m_Data = m_Heap.data();
        } else {
            m_Data = reinterpret_cast<T*>(m_Storage);
            std::uninitialized_fill_n(m_Data, m_Count, value);
        }
    }
    SmallArray(const SmallArray&) = delete;
    SmallArray& operator=(const SmallArray&) = delete;
    T& operator[](size_t i) { return m_Data[i]; }
    T* data() { return m_Data; }
    T* begin() { return m_Data; }
    T* end() { return m_Data + m_Count; }

private:
    static constexpr int kInline = 16;
    size_t m_Count;
    alignas(T) unsigned char m_Storage[sizeof(T) * kInline];
    std::vector<T> m_Heap;
    T* m_Data = nullptr;
};

// A VARIANT that Invoke hands to the member, and whether Invoke owns what it holds.
struct Arg {
    VARIANT value;
    bool owned = false;
};

HRESULT CoerceInterface(const ParamInfo& p, const VARIANT& in, Arg& out, int depth = 0)
{
    IUnknown* unk = nullptr;
    switch (in.vt) {
    case VT_EMPTY:
    case VT_NULL:
        break;
    case VT_DISPATCH:
        unk = in.pdispVal;
        break;
    case VT_UNKNOWN:
        unk = in.punkVal;
        break;
    case VT_BYREF | VT_DISPATCH:
        unk = in.ppdispVal ? *in.ppdispVal : nullptr;
        break;
    case VT_BYREF | VT_UNKNOWN:
        unk = in.ppunkVal ? *in.ppunkVal : nullptr;
        break;
    case VT_BYREF | VT_VARIANT:
        if (in.pvarVal && depth == 0)
            return CoerceInterface(p, *in.pvarVal, out, 1);
        return DISP_E_TYPEMISMATCH;
    default:
        return DISP_E_TYPEMISMATCH;
    }
    out.value.vt = VT_DISPATCH;
    out.value.pdispVal = nullptr;
    if (!unk)
        return S_OK;
    void* pv = nullptr;
    if (FAILED(unk->QueryInterface(p.iid ? *p.iid : IID_IDispatch, &pv)) || !pv)
        return DISP_E_TYPEMISMATCH;
    // Every interface of the library derives from IDispatch alone, so the
    // interface pointer is also its IDispatch pointer.
    out.value.pdispVal = static_cast<IDispatch*>(pv);
    out.owned = true;
    return S_OK;
}

// The data of an array of exactly the element type, for a pointer parameter
// that takes a run of values (DrawPolygon's coordinates, InitializeChart's
// kinds): late-bound callers have no other way to pass more than one.
void* ArrayData(VARTYPE base, const VARIANT& in)
{
    SAFEARRAY* psa = nullptr;
    if (in.vt == (VT_ARRAY | base))
        psa = in.parray;
    else if (in.vt == (VT_BYREF | VT_ARRAY | base) && in.pparray)
        psa = *in.pparray;
    if (!psa || base == VT_VARIANT || base == VT_BSTR)
        return nullptr;
    VARTYPE vt = VT_EMPTY;
    if (FAILED(SafeArrayGetVartype(psa, &vt)) || vt != base)
        return nullptr;
    return psa->pvData;
}

HRESULT CoerceByRef(VARTYPE base, const VARIANT& in, Arg& out)
{
    out.value.vt = VARTYPE(VT_BYREF | base);
    if (in.vt == (VT_BYREF | base)) {
        out.value.byref = in.byref;
        return S_OK;
    }
    if (void* data = ArrayData(base, in.vt == (VT_BYREF | VT_VARIANT) && in.pvarVal ? *in.pvarVal : in)) {
        out.value.byref = data;
        return S_OK;
    }
    if (base != VT_VARIANT && in.vt == (VT_BYREF | VT_VARIANT) && in.pvarVal) {
        // A script's variable passed by reference: the member reads and
        // writes the variable's own value, converted to the declared type.
        VARIANT* var = in.pvarVal;
        if (var->vt == (VT_BYREF | base)) {
            out.value.byref = var->byref;
            return S_OK;
        }
        if (var->vt != base) {
            const HRESULT hr = VariantChangeType(var, var, 0, base);
            if (FAILED(hr))
                return hr == DISP_E_OVERFLOW ? hr : DISP_E_TYPEMISMATCH;
        }
        out.value.byref = &var->llVal;
        return S_OK;
    }
    return DISP_E_TYPEMISMATCH;
}

HRESULT Coerce(const ParamInfo& p, const VARIANT& in, Arg& out)
{
    const VARTYPE base = VARTYPE(p.vt & ~VT_BYREF);
    if (p.vt & VT_BYREF)
        return CoerceByRef(base, in, out);
    if (base == VT_DISPATCH)
        return CoerceInterface(p, in, out);
    if (base == VT_VARIANT) {
        // Handed on as the caller gave it (a variable by reference: its value).
        out.value = (in.vt == (VT_BYREF | VT_VARIANT) && in.pvarVal) ? *in.pvarVal : in;
        return S_OK;
    }
    // A number or text of the declared type already: its value as it is
    // (what the conversion below would give, without its cost on every
    // late-bound call; a text is the caller's, lent for the call).
    if (in.vt == base && base != VT_UNKNOWN) {
        out.value = in;
        return S_OK;
    }
    VARIANT plain;
    VariantInit(&plain);
    HRESULT hr = VariantCopyInd(&plain, &in);
    if (SUCCEEDED(hr)) {
        hr = VariantChangeType(&out.value, &plain, 0, base);
        VariantClear(&plain);
    }
    if (FAILED(hr))
        return hr == DISP_E_OVERFLOW ? hr : DISP_E_TYPEMISMATCH;
    out.owned = true;
    return S_OK;
}

void FillException(EXCEPINFO* info, const char* what)
{
    if (!info)
        return;
    std::memset(info, 0, sizeof(*info));
    info->scode = E_UNEXPECTED;
    info->bstrDescription = BstrFromQString(QString::fromUtf8(what ? what : "Unexpected failure"));
}

// A member that failed and left an error object reports it as an exception
// described by that object; without one its own HRESULT stands.
HRESULT ReportError(HRESULT hr, EXCEPINFO* info)
{
    CComPtr<IErrorInfo> error;
    if (GetErrorInfo(0, &error) != S_OK || !error)
        return hr;
    if (info) {
        std::memset(info, 0, sizeof(*info));
        error->GetSource(&info->bstrSource);
        error->GetDescription(&info->bstrDescription);
        error->GetHelpFile(&info->bstrHelpFile);
        error->GetHelpContext(&info->dwHelpContext);
        info->scode = hr;
    }
    return DISP_E_EXCEPTION;
}

} // namespace

const FuncInfo* InterfaceInfo::Find(DISPID dispid, FuncKind kind) const
{
    // In an interface of methods alone the entry of DISPID n is the n-th.
    if (dispid >= 1 && dispid <= funcCount && funcs[dispid - 1].dispid == dispid && funcs[dispid - 1].kind == kind)
        return &funcs[dispid - 1];
    for (int i = 0; i < funcCount; ++i)
        if (funcs[i].dispid == dispid && funcs[i].kind == kind)
            return &funcs[i];
    return nullptr;
}

DISPID InterfaceInfo::DispidOfName(QStringView name) const
{
    for (int i = 0; i < funcCount; ++i)
        if (SameNoCase(name, funcs[i].name))
            return funcs[i].dispid;
    return DISPID_UNKNOWN;
}

const InterfaceInfo* FindInterface(const LibraryInfo& lib, const IID& iid)
{
    for (int i = 0; i < lib.interfaceCount; ++i)
        if (lib.interfaces[i]->iid == iid)
            return lib.interfaces[i];
    return nullptr;
}

const InterfaceInfo* FindInterface(const LibraryInfo& lib, QStringView name)
{
    for (int i = 0; i < lib.interfaceCount; ++i)
        if (name == QStringView(lib.interfaces[i]->name))
            return lib.interfaces[i];
    return nullptr;
}

const CoclassInfo* FindCoclass(const LibraryInfo& lib, const CLSID& clsid)
{
    for (int i = 0; i < lib.coclassCount; ++i)
        if (lib.coclasses[i].clsid == clsid)
            return &lib.coclasses[i];
    return nullptr;
}

HRESULT GetIDsOfNames(const InterfaceInfo& info, const IID& riid, LPOLESTR* rgszNames, UINT cNames,
                      DISPID* rgDispId)
{
    if (!(riid == IID_NULL))
        return DISP_E_UNKNOWNINTERFACE;
    if (cNames == 0)
        return S_OK;
    if (!rgszNames || !rgDispId)
        return E_POINTER;
    HRESULT hr = S_OK;
    const DISPID member = rgszNames[0] ? info.DispidOfName(QStringView(rgszNames[0])) : DISPID_UNKNOWN;
    rgDispId[0] = member;
    if (member == DISPID_UNKNOWN)
        hr = DISP_E_UNKNOWNNAME;
    const FuncInfo* f = member == DISPID_UNKNOWN ? nullptr : NamingFunc(info, member);
    for (UINT i = 1; i < cNames; ++i) {
        rgDispId[i] = DISPID_UNKNOWN;
        if (f && rgszNames[i])
            for (int k = 0; k < f->paramCount; ++k)
                if (SameNoCase(QStringView(rgszNames[i]), f->params[k].name)) {
                    rgDispId[i] = k;
                    break;
                }
        if (rgDispId[i] == DISPID_UNKNOWN)
            hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT Invoke(const InterfaceInfo& info, void* self, DISPID dispid, const IID& riid, WORD wFlags,
               DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr)
{
    if (!(riid == IID_NULL))
        return DISP_E_UNKNOWNINTERFACE;
    if (!self)
        return E_POINTER;

    const FuncInfo* f = nullptr;
    if (wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        f = info.Find(dispid, FuncKind::PropPut);
    } else {
        if (wFlags & DISPATCH_METHOD)
            f = info.Find(dispid, FuncKind::Method);
        if (!f && (wFlags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)))
            f = info.Find(dispid, FuncKind::PropGet);
    }
    if (!f)
        return DISP_E_MEMBERNOTFOUND;

    DISPPARAMS none{nullptr, nullptr, 0, 0};
    const DISPPARAMS& dp = pDispParams ? *pDispParams : none;
    if ((dp.cArgs && !dp.rgvarg) || dp.cNamedArgs > dp.cArgs || (dp.cNamedArgs && !dp.rgdispidNamedArgs))
        return E_INVALIDARG;
    const int n = f->paramCount;
    if (static_cast<int>(dp.cArgs) != n)
        return DISP_E_BADPARAMCOUNT;

    // Which rgvarg entry feeds each parameter: positional arguments come last
    // in rgvarg, in reverse order; named ones first, by parameter position
    // (DISPID_PROPERTYPUT names a putter's value, its last parameter).
    // Members have few parameters: the per-call arrays live on the stack.
    SmallArray<int> source(n, -1);
    const int positional = static_cast<int>(dp.cArgs - dp.cNamedArgs);
    for (int k = 0; k < positional; ++k)
        source[static_cast<size_t>(k)] = n - 1 - k;
    for (UINT i = 0; i < dp.cNamedArgs; ++i) {
        DISPID target = dp.rgdispidNamedArgs[i];
        if (target == DISPID_PROPERTYPUT && f->kind == FuncKind::PropPut)
            target = n - 1;
        if (target < 0 || target >= n || source[static_cast<size_t>(target)] != -1) {
            if (puArgErr)
                *puArgErr = i;
            return DISP_E_PARAMNOTFOUND;
        }
        source[static_cast<size_t>(target)] = static_cast<int>(i);
    }

    SmallArray<Arg> args(n, Arg{});
    SmallArray<VARIANT> values(n, VARIANT{});
    auto release = [&args]() {
        for (Arg& a : args)
            if (a.owned)
                VariantClear(&a.value);
    };
    for (int k = 0; k < n; ++k) {
        Arg& a = args[static_cast<size_t>(k)];
        std::memset(&a.value, 0, sizeof(VARIANT));
        const int from = source[static_cast<size_t>(k)];
        const HRESULT hr = Coerce(f->params[k], dp.rgvarg[from], a);
        if (FAILED(hr)) {
            if (puArgErr)
                *puArgErr = static_cast<UINT>(from);
            release();
            return hr;
        }
        values[static_cast<size_t>(k)] = a.value;
    }

    VARIANT result;
    std::memset(&result, 0, sizeof(result));
    if (f->retvalType != VT_EMPTY && f->retvalType != VT_VARIANT)
        result.vt = f->retvalType;
    HRESULT hr;
    bool threw = false;
    // Only an error object that this member leaves counts.
    SetErrorInfo(0, nullptr);
    try {
        hr = f->thunk(self, n == 0 ? nullptr : values.data(), &result);
    } catch (const std::exception& e) {
        FillException(pExcepInfo, e.what());
        hr = DISP_E_EXCEPTION;
        threw = true;
    } catch (...) {
        FillException(pExcepInfo, nullptr);
        hr = DISP_E_EXCEPTION;
        threw = true;
    }
    release();
    if (FAILED(hr)) {
        VariantClear(&result);
        return threw ? hr : ReportError(hr, pExcepInfo);
    }
    if (pVarResult)
        *pVarResult = result;
    else
        VariantClear(&result);
    return hr;
}

} // namespace tvcom
