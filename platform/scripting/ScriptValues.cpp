#include "platform/scripting/ScriptValues.h"

#include "platform/scripting/ScriptRun.h"

#include <algorithm>
#include <cstring>
#include <memory>

CComVariant ArrayElementValue(VARTYPE vt, UINT size, const void* element)
{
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
    return value;
}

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
        out.push_back(ArrayElementValue(vt, size, element));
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

namespace {

MemberKind MemberKindOnHost(IDispatch* object, DISPID dispid)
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

} // namespace

MemberKind DispatchMemberKind(IDispatch* object, DISPID dispid)
{
    MemberKind kind = MemberKind::Unknown;
    scriptrun::OnHost([&] { kind = MemberKindOnHost(object, dispid); });
    return kind;
}

HRESULT CreateObjectByProgID(const QString& progId, IDispatch** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    HRESULT hr = S_OK;
    scriptrun::OnHost([&] {
        CLSID clsid{};
        hr = progId.startsWith(u'{') ? CLSIDFromString(progId, &clsid) : CLSIDFromProgID(progId, &clsid);
        if (SUCCEEDED(hr))
            hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(out));
    });
    return hr;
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
                     QString* error, HRESULT* code)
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
    HRESULT hr = S_OK;
    scriptrun::OnHost([&] { hr = object->Invoke(dispid, IID_NULL, 0, flags, &params, result, &info, &argErr); });
    QString description;
    if (code)
        *code = hr == DISP_E_EXCEPTION && FAILED(info.scode) ? info.scode : hr;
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

namespace {

// Bytes per element of a number that a pointer parameter points to; 0 for other types.
size_t NumberSize(VARTYPE vt)
{
    const bool held = vt == VT_BSTR || vt == VT_VARIANT || vt == VT_DISPATCH || vt == VT_UNKNOWN;
    return held ? 0 : SafeArrayElementSize(vt);
}

// VT_BYREF | type for a pointer parameter this code can give storage to, else the type itself.
VARTYPE ParamType(const TYPEDESC& t)
{
    if (t.vt != VT_PTR || !t.lptdesc)
        return t.vt;
    const VARTYPE to = t.lptdesc->vt;
    if (NumberSize(to) || to == VT_BSTR || to == VT_VARIANT || to == VT_DISPATCH || to == VT_UNKNOWN)
        return VARTYPE(VT_BYREF | to);
    return t.vt;
}

constexpr size_t kMinPointerElements = 4096;

// The storage of one pointer parameter for one call.
class PointerSlot {
public:
    explicit PointerSlot(VARTYPE base) : m_Base(base)
    {
        VariantInit(&m_Variant);
        VariantInit(&m_VariantBefore);
    }
    ~PointerSlot()
    {
        // Members hand back a new string, VARIANT or object by writing over
        // the caller's; the caller frees both.
        if (m_TextBefore != m_Text)
            SysFreeString(m_TextBefore);
        SysFreeString(m_Text);
        if (std::memcmp(&m_VariantBefore, &m_Variant, sizeof(VARIANT)) != 0)
            VariantClear(&m_VariantBefore);
        VariantClear(&m_Variant);
        if (m_ObjectBefore && m_ObjectBefore != m_Object)
            m_ObjectBefore->Release();
        if (m_Object)
            m_Object->Release();
    }
    PointerSlot(const PointerSlot&) = delete;
    PointerSlot& operator=(const PointerSlot&) = delete;

    // Fills the storage from the value given (empty when omitted) and makes arg point to it.
    HRESULT Fill(const VARIANT& given, VARIANT& arg)
    {
        const bool none = given.vt == VT_EMPTY || given.vt == VT_NULL;
        VariantInit(&arg);
        arg.vt = VARTYPE(VT_BYREF | m_Base);
        if (const size_t size = NumberSize(m_Base)) {
            std::vector<CComVariant> values;
            if (given.vt & VT_ARRAY) {
                if (!ArrayElements(given.parray, values))
                    return DISP_E_TYPEMISMATCH;
                m_bArray = true;
            } else if (!none) {
                values.emplace_back(given);
            }
            m_Length = m_bArray ? values.size() : 1;
            m_Buffer.assign(std::max(m_Length, kMinPointerElements) * size, 0);
            for (size_t i = 0; i < values.size(); ++i) {
                CComVariant number;
                if (FAILED(VariantChangeType(&number, &values[i], 0, m_Base)))
                    return DISP_E_TYPEMISMATCH;
                std::memcpy(&m_Buffer[i * size], &number.llVal, size);
            }
            arg.byref = m_Buffer.data();
            return S_OK;
        }
        switch (m_Base) {
        case VT_BSTR:
            if (!none) {
                CComVariant text;
                if (FAILED(VariantChangeType(&text, &given, 0, VT_BSTR)))
                    return DISP_E_TYPEMISMATCH;
                m_Text = m_TextBefore = text.bstrVal;
                text.bstrVal = nullptr;
                text.vt = VT_EMPTY;
            }
            arg.pbstrVal = &m_Text;
            return S_OK;
        case VT_VARIANT:
            VariantCopy(&m_Variant, &given);
            m_VariantBefore = m_Variant;
            arg.pvarVal = &m_Variant;
            return S_OK;
        default: // VT_DISPATCH, VT_UNKNOWN
            if (given.vt == VT_DISPATCH || given.vt == VT_UNKNOWN) {
                m_Object = m_ObjectBefore = given.pdispVal;
                if (m_Object)
                    m_Object->AddRef();
            } else if (!none) {
                return DISP_E_TYPEMISMATCH;
            }
            arg.ppdispVal = &m_Object;
            return S_OK;
        }
    }

    // A text the member wrote over the one it was given, else empty.
    QString WrittenText() const
    {
        return m_Base == VT_BSTR && m_Text != m_TextBefore ? QStringFromBstr(m_Text) : QString();
    }

    // What the member left in the storage.
    CComVariant Value() const
    {
        CComVariant out;
        if (const size_t size = NumberSize(m_Base)) {
            std::vector<CComVariant> values(m_Length);
            for (size_t i = 0; i < m_Length; ++i) {
                values[i].vt = m_Base;
                std::memcpy(&values[i].llVal, &m_Buffer[i * size], size);
            }
            if (!m_bArray)
                return values.front();
            out.parray = ArrayFromValues(values);
            out.vt = out.parray ? VARTYPE(VT_ARRAY | VT_VARIANT) : VARTYPE(VT_EMPTY);
            return out;
        }
        switch (m_Base) {
        case VT_BSTR:
            out.vt = VT_BSTR;
            out.bstrVal = SysAllocStringLen(m_Text, SysStringLen(m_Text));
            return out;
        case VT_VARIANT:
            VariantCopy(&out, &m_Variant);
            return out;
        default:
            out.vt = VT_DISPATCH;
            out.pdispVal = m_Object;
            if (m_Object)
                m_Object->AddRef();
            return out;
        }
    }

private:
    VARTYPE m_Base;
    bool m_bArray = false;
    size_t m_Length = 1;
    std::vector<unsigned char> m_Buffer;
    BSTR m_Text = nullptr;
    BSTR m_TextBefore = nullptr;
    VARIANT m_Variant;
    VARIANT m_VariantBefore;
    IDispatch* m_Object = nullptr;
    IDispatch* m_ObjectBefore = nullptr;
};

} // namespace

bool MemberSignature::HasPointers() const
{
    for (VARTYPE vt : params)
        if (vt & VT_BYREF)
            return true;
    return false;
}

namespace {

MemberSignature MemberSignatureOnHost(IDispatch* object, DISPID dispid)
{
    MemberSignature signature;
    UINT count = 0;
    if (!object || FAILED(object->GetTypeInfoCount(&count)) || count == 0)
        return signature;
    CComPtr<ITypeInfo> info;
    if (FAILED(object->GetTypeInfo(0, 0, &info)) || !info)
        return signature;
    TYPEATTR* attr = nullptr;
    if (FAILED(info->GetTypeAttr(&attr)) || !attr)
        return signature;
    const UINT funcs = attr->cFuncs;
    info->ReleaseTypeAttr(attr);
    bool method = false;
    for (UINT i = 0; i < funcs && !method; ++i) {
        FUNCDESC* desc = nullptr;
        if (FAILED(info->GetFuncDesc(i, &desc)) || !desc)
            continue;
        // A call reaches the method, else the getter (as Invoke looks them up).
        if (desc->memid == dispid && (desc->invkind == INVOKE_FUNC || (desc->invkind == INVOKE_PROPERTYGET && !signature.known))) {
            method = desc->invkind == INVOKE_FUNC;
            signature.known = true;
            signature.returnsValue = desc->elemdescFunc.tdesc.vt != VT_VOID && desc->elemdescFunc.tdesc.vt != VT_HRESULT;
            signature.params.clear();
            for (SHORT k = 0; k < desc->cParams; ++k)
                signature.params.push_back(ParamType(desc->lprgelemdescParam[k].tdesc));
        }
        info->ReleaseFuncDesc(desc);
    }
    return signature;
}

} // namespace

MemberSignature DispatchMemberSignature(IDispatch* object, DISPID dispid)
{
    MemberSignature signature;
    scriptrun::OnHost([&] { signature = MemberSignatureOnHost(object, dispid); });
    return signature;
}

HRESULT InvokeWithPointers(IDispatch* object, DISPID dispid, const MemberSignature& signature,
                           std::vector<CComVariant>& args, VARIANT* result, std::vector<CComVariant>* handedBack,
                           QString* error, HRESULT* code)
{
    const size_t n = signature.params.size();
    bool trailingPointers = args.size() < n;
    for (size_t k = args.size(); k < n; ++k)
        trailingPointers = trailingPointers && (signature.params[k] & VT_BYREF);
    if (trailingPointers)
        args.resize(n);
    std::vector<std::unique_ptr<PointerSlot>> storage;
    std::vector<CComVariant> passed;  // what the member gets: storage for pointer parameters
    passed.reserve(args.size());
    for (size_t k = 0; k < args.size(); ++k) {
        if (k < n && (signature.params[k] & VT_BYREF)) {
            storage.push_back(std::make_unique<PointerSlot>(VARTYPE(signature.params[k] & ~VT_BYREF)));
            VARIANT arg;
            const HRESULT hr = storage.back()->Fill(args[k], arg);
            if (FAILED(hr)) {
                if (error)
                    *error = QStringLiteral("argument %1 can't be handed to a pointer parameter").arg(k + 1);
                return hr;
            }
            passed.emplace_back();
            std::memcpy(static_cast<VARIANT*>(&passed.back()), &arg, sizeof(VARIANT)); // VT_BYREF: nothing owned
        } else {
            passed.push_back(args[k]);
        }
    }
    const HRESULT hr = InvokeMember(object, dispid, DISPATCH_METHOD | DISPATCH_PROPERTYGET, passed, result, error, code);
    if (handedBack) {
        handedBack->clear();
        for (const auto& slot : storage)
            handedBack->push_back(slot->Value());
    }
    if (FAILED(hr) && error && error->isEmpty()) {
        // A member that fails without an error object may still have said
        // why in a text it hands back (the script members do).
        for (const auto& slot : storage) {
            *error = slot->WrittenText();
            if (!error->isEmpty())
                break;
        }
    }
    return hr;
}

namespace {

bool CollectionItemsOnHost(IDispatch* collection, std::vector<CComVariant>& out)
{
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    CComVariant enumValue;
    if (FAILED(collection->Invoke(DISPID_NEWENUM, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none,
                                  &enumValue, nullptr, nullptr))
        || (enumValue.vt != VT_UNKNOWN && enumValue.vt != VT_DISPATCH) || !enumValue.punkVal)
        return false;
    CComPtr<IEnumVARIANT> items;
    if (FAILED(enumValue.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&items))) || !items)
        return false;
    for (;;) {
        CComVariant item;
        ULONG fetched = 0;
        if (items->Next(1, &item, &fetched) != S_OK || fetched != 1)
            break;
        out.push_back(item);
    }
    return true;
}

} // namespace

bool CollectionItems(IDispatch* collection, std::vector<CComVariant>& out)
{
    out.clear();
    if (!collection)
        return false;
    bool done = false;
    scriptrun::OnHost([&] { done = CollectionItemsOnHost(collection, out); });
    return done;
}
