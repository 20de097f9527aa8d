// Late-bound calls: arguments of any type, by value, by reference to a
// variable, by reference to a value or as an array, coerced to the declared
// parameter types of a member; and every scalar conversion the library's
// parameter types need. No crash, no leak, no use of freed memory.

#include "resources/typelib/DispatchImpl.h"

#include "platform/com/Com.h"
#include "tests/support/FakeDocument.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstring>
#include <set>
#include <vector>

namespace {

class CReader {
public:
    CReader(const uint8_t* data, size_t size) : m_p(data), m_n(size) {}
    bool Empty() const { return m_n == 0; }
    template <class T>
    T Get()
    {
        T v{};
        const size_t k = std::min(sizeof(T), m_n);
        std::memcpy(&v, m_p, k);
        m_p += k;
        m_n -= k;
        return v;
    }
    QString Text()
    {
        const size_t len = std::min<size_t>(Get<uint8_t>(), m_n / 2);
        QString s(qsizetype(len), Qt::Uninitialized);
        std::memcpy(s.data(), m_p, len * 2);
        m_p += len * 2;
        m_n -= len * 2;
        return s;
    }

private:
    const uint8_t* m_p;
    size_t m_n;
};

// The variants a caller hands in and the storage their references point to.
struct CallerValues {
    std::vector<VARIANT> args;                 // DISPPARAMS order
    std::vector<std::unique_ptr<VARIANT>> vars; // script variables passed by reference
    std::vector<std::unique_ptr<LONGLONG>> cells;
    std::vector<std::unique_ptr<BSTR>> texts;

    ~CallerValues()
    {
        for (VARIANT& v : args)
            VariantClear(&v);
        for (auto& v : vars)
            VariantClear(v.get());
        for (auto& t : texts)
            SysFreeString(*t);
    }
};

constexpr VARTYPE kScalars[] = {VT_EMPTY, VT_NULL, VT_I2,  VT_I4,  VT_R4,  VT_R8,  VT_CY,  VT_DATE,
                                VT_BSTR,  VT_ERROR, VT_BOOL, VT_I1, VT_UI1, VT_UI2, VT_UI4, VT_I8,
                                VT_UI8,   VT_INT,  VT_UINT};

VARIANT Scalar(CReader& r, VARTYPE vt)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    if (vt == VT_BSTR)
        v.bstrVal = BstrFromQString(r.Text());
    else if (vt != VT_EMPTY && vt != VT_NULL)
        v.llVal = r.Get<LONGLONG>();
    if (vt == VT_BOOL)
        v.llVal = (v.llVal & 1) ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

VARIANT MakeArg(CReader& r, CallerValues& caller, int depth = 0)
{
    const uint8_t kind = r.Get<uint8_t>();
    const VARTYPE scalar = kScalars[(kind >> 3) % std::size(kScalars)];
    VARIANT v;
    VariantInit(&v);
    switch (kind & 7) {
    case 0:
    case 1:
    case 2:
        return Scalar(r, scalar);
    case 3: // a variable by reference
        if (depth == 0) {
            caller.vars.push_back(std::make_unique<VARIANT>(MakeArg(r, caller, depth + 1)));
            v.vt = VT_BYREF | VT_VARIANT;
            v.pvarVal = caller.vars.back().get();
            return v;
        }
        return Scalar(r, scalar);
    case 4: // a value by reference
        if (scalar == VT_BSTR) {
            caller.texts.push_back(std::make_unique<BSTR>(BstrFromQString(r.Text())));
            v.pbstrVal = caller.texts.back().get();
        } else {
            caller.cells.push_back(std::make_unique<LONGLONG>(r.Get<LONGLONG>()));
            v.byref = caller.cells.back().get();
        }
        v.vt = VARTYPE(VT_BYREF | scalar);
        return v;
    case 5: { // an array
        const VARTYPE element = scalar == VT_EMPTY || scalar == VT_NULL ? VT_I4 : scalar;
        const ULONG count = r.Get<uint8_t>() % 8;
        v.vt = VARTYPE(VT_ARRAY | element);
        v.parray = SafeArrayCreateVector(element, 0, count);
        for (LONG i = 0; v.parray && i < LONG(count); ++i) {
            VARIANT item = Scalar(r, element);
            SafeArrayPutElement(v.parray, &i, element == VT_BSTR ? static_cast<const void*>(item.bstrVal)
                                                                  : static_cast<const void*>(&item.llVal));
            VariantClear(&item);
        }
        if (!v.parray)
            v.vt = VT_EMPTY;
        return v;
    }
    case 6:
        v.vt = VT_DISPATCH;
        v.pdispVal = nullptr;
        return v;
    default:
        return Scalar(r, VT_BSTR);
    }
}

std::vector<VARTYPE> LibraryParamTypes()
{
    std::set<VARTYPE> types;
    const tvtypelib::LibraryInfo& lib = tvtypelib::Library();
    for (int i = 0; i < lib.interfaceCount; ++i) {
        const tvtypelib::InterfaceInfo& info = *lib.interfaces[i];
        for (int f = 0; f < info.funcCount; ++f)
            for (int p = 0; p < info.funcs[f].paramCount; ++p) {
                const VARTYPE vt = VARTYPE(info.funcs[f].params[p].vt & ~VT_BYREF);
                if (vt != VT_DISPATCH && vt != VT_VARIANT)
                    types.insert(vt);
            }
    }
    return {types.begin(), types.end()};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvfuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<VARTYPE> targets = LibraryParamTypes();
    CReader r(data, size);
    const DISPID dispid = DISPID(r.Get<uint8_t>() % 15);
    const uint8_t how = r.Get<uint8_t>();
    const WORD flags = (how & 1) ? DISPATCH_PROPERTYPUT : WORD(DISPATCH_METHOD | DISPATCH_PROPERTYGET);
    const UINT count = (how >> 1) % 5;

    CallerValues caller;
    for (UINT i = 0; i < count; ++i)
        caller.args.push_back(MakeArg(r, caller));
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{caller.args.empty() ? nullptr : caller.args.data(), &named, count,
                      (flags & DISPATCH_PROPERTYPUT) && count ? 1u : 0u};

    CFakeDocument doc;
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO info;
    std::memset(&info, 0, sizeof(info));
    UINT argErr = 0;
    doc.Invoke(dispid, IID_NULL, 0, flags, &params, &result, &info, &argErr);
    VariantClear(&result);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);

    // Every argument converted to every parameter type the library declares.
    for (const VARIANT& arg : caller.args)
        for (VARTYPE vt : targets) {
            VARIANT out;
            VariantInit(&out);
            VARIANT plain;
            VariantInit(&plain);
            if (SUCCEEDED(VariantCopyInd(&plain, &arg)))
                VariantChangeType(&out, &plain, 0, vt);
            VariantClear(&plain);
            VariantClear(&out);
        }
    return 0;
}
