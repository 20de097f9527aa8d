#include "platform/scripting/ScriptValues.h"

#include <cstring>

bool ArrayElements(SAFEARRAY* array, std::vector<CComVariant>& out)
{
    out.clear();
    if (!array || SafeArrayGetDim(array) != 1)
        return false;
    VARTYPE vt = VT_EMPTY;
    if (FAILED(SafeArrayGetVartype(array, &vt)))
        return false;
    LONG lower = 0;
    LONG upper = -1;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    const UINT size = SafeArrayGetElemsize(array);
    for (LONG i = lower; i <= upper; ++i) {
        void* element = nullptr;
        if (FAILED(SafeArrayPtrOfIndex(array, &i, &element)))
            return false;
        CComVariant value;
        if (vt == VT_VARIANT) {
            VariantCopy(&value, static_cast<const VARIANT*>(element));
        } else {
            VARIANT raw;
            VariantInit(&raw);
            raw.vt = vt;
            std::memcpy(&raw.llVal, element, std::min<size_t>(size, 16));
            VariantCopy(&value, &raw);
        }
        out.push_back(std::move(value));
    }
    return true;
}

SAFEARRAY* ArrayFromValues(const std::vector<CComVariant>& values)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, ULONG(values.size()));
    if (!array)
        return nullptr;
    for (LONG i = 0; i < LONG(values.size()); ++i)
        SafeArrayPutElement(array, &i, &values[size_t(i)]);
    return array;
}

MemberKind DispatchMemberKind(IDispatch* object, DISPID dispid)
{
    UINT count = 0;
    if (!object || FAILED(object->GetTypeInfoCount(&count)) || count == 0)
        return MemberKind::Unknown;
    CComPtr<ITypeInfo> info;
    if (FAILED(object->GetTypeInfo(0, 0, &info)) || !info)
        return MemberKind::Unknown;
    TYPEATTR* attr = nullptr;
    if (FAILED(info->GetTypeAttr(&attr)) || !attr)
        return MemberKind::Unknown;
    const UINT funcs = attr->cFuncs;
    info->ReleaseTypeAttr(attr);
    MemberKind kind = MemberKind::Unknown;
    for (UINT i = 0; i < funcs; ++i) {
        FUNCDESC* desc = nullptr;
        if (FAILED(info->GetFuncDesc(i, &desc)) || !desc)
            continue;
        if (desc->memid == dispid) {
            if (desc->invkind == INVOKE_PROPERTYGET && desc->cParams == 0)
                kind = MemberKind::Property;
            else if (desc->invkind == INVOKE_FUNC && kind == MemberKind::Unknown)
                kind = MemberKind::Method;
            else if (desc->invkind == INVOKE_PROPERTYGET)
                kind = MemberKind::Method;
            else if (kind == MemberKind::Unknown)
                kind = MemberKind::Property; // a put-only property
        }
        info->ReleaseFuncDesc(desc);
    }
    return kind;
}

HRESULT CreateObjectByProgID(const QString& progId, IDispatch** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    CLSID clsid{};
    HRESULT hr = progId.startsWith(u'{') ? CLSIDFromString(progId, &clsid) : CLSIDFromProgID(progId, &clsid);
    if (FAILED(hr))
        return hr;
    return CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(out));
}

QString DescribeFailure(const QString& what, HRESULT hr, const QString& description)
{
    QString text = what + QStringLiteral(" failed");
    if (!description.isEmpty())
        text += QStringLiteral(": ") + description;
    text += QStringLiteral(" (HRESULT 0x%1)").arg(quint32(hr), 8, 16, QLatin1Char('0'));
    return text;
}

HRESULT InvokeMember(IDispatch* object, DISPID dispid, WORD flags, std::vector<CComVariant>& args, VARIANT* result,
                     QString* error)
{
    std::vector<VARIANT> reversed(args.rbegin(), args.rend()); // shallow copies: args keep ownership
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, UINT(reversed.size()), 0};
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        params.rgdispidNamedArgs = &named;
        params.cNamedArgs = 1;
    }
    EXCEPINFO info{};
    UINT argErr = 0;
    const HRESULT hr = object->Invoke(dispid, IID_NULL, 0, flags, &params, result, &info, &argErr);
    QString description;
    if (hr == DISP_E_EXCEPTION) {
        description = QStringFromBstr(info.bstrDescription);
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrHelpFile);
    }
    if (FAILED(hr) && error)
        *error = description;
    return hr;
}
