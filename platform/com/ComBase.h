/*
 * Gives the COM headers their shared vocabulary. Status codes are 32-bit bit patterns stored as
 * signed HRESULTs, so FAILED and SUCCEEDED only test the sign. GUIDs are plain 16-byte values that
 * compare field by field, can be written as literals checked at compile time, and convert to and
 * from the braced text that registry key names use. uuidof ties each interface type to its IID
 * through a ComIid specialization, which typed QueryInterface helpers rely on. CoTaskMemAlloc and
 * CoTaskMemFree form the pair through which ownership of strings and blocks passes between caller
 * and callee.
 */
#pragma once
// COM's binary conventions as the program, its add-ins and its scripts rely on
// them: fixed-width integer types (COM's "long" is 32-bit everywhere), HRESULT
// and its codes, GUIDs with their "{...}" text form, and the calling macros the
// interface headers use. On x86-64 Linux there is a single calling convention,
// so the calling-convention macros are empty.

#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include <QString>
#include <QStringView>

using BYTE = std::uint8_t;
using CHAR = char;
using WORD = std::uint16_t;
using USHORT = std::uint16_t;
using SHORT = std::int16_t;
using DWORD = std::uint32_t;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using INT = std::int32_t;
using UINT = std::uint32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using BOOL = std::int32_t;
using FLOAT = float;
using DOUBLE = double;
using SCODE = std::int32_t;
using HRESULT = std::int32_t;
using LCID = DWORD;
using DISPID = LONG;
using MEMBERID = DISPID;
using HREFTYPE = DWORD;
using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
using DATE = double;
using OLE_COLOR = DWORD;
using PVOID = void*;
using LPVOID = void*;

// Wide characters of COM are UTF-16 code units; QString's storage is the same.
using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using WCHAR = char16_t;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;

// Currency: a 64-bit integer scaled by 10,000.
struct CY {
    // Scaled by 10,000: 1.5 is stored as 15000.
    LONGLONG int64;
};

#ifndef TRUE
// Guarded so that a header which already defines TRUE does not cause a redefinition.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// VARIANT_TRUE has all 16 bits set, so a VARIANT_BOOL holding TRUE (1) does not compare equal to
// it.
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// Interface declaration helpers (one ABI on this platform).
#define STDMETHODCALLTYPE
// STDMETHOD(Foo)(args) becomes virtual HRESULT Foo(args); the declaration adds override or = 0
// itself.
#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHOD_(type, method) virtual type STDMETHODCALLTYPE method
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE
#define STDAPI extern "C" HRESULT STDMETHODCALLTYPE

// ---- HRESULT ----------------------------------------------------------------

constexpr HRESULT MakeHResult(std::uint32_t bits) { return static_cast<HRESULT>(bits); }
// Only the sign counts: S_FALSE (1) also succeeds, so code that must tell it apart from S_OK
// compares with S_OK.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
// Zero and values that already read as negative pass through unchanged; others keep their low 16
// bits under 0x80070000, e.g. 5 becomes 0x80070005, the value of E_ACCESSDENIED.
constexpr HRESULT HRESULT_FROM_WIN32(std::uint32_t err)
{
    return err == 0 || static_cast<HRESULT>(err) < 0 ? static_cast<HRESULT>(err)
                                                     : MakeHResult((err & 0xFFFFu) | 0x80070000u);
}

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
// MakeHResult converts the unsigned pattern to int32 by two's complement, so a code with the top
// bit set, like 0x80004001, is negative and FAILED.
constexpr HRESULT E_NOTIMPL = MakeHResult(0x80004001u);
constexpr HRESULT E_NOINTERFACE = MakeHResult(0x80004002u);
constexpr HRESULT E_POINTER = MakeHResult(0x80004003u);
constexpr HRESULT E_ABORT = MakeHResult(0x80004004u);
constexpr HRESULT E_FAIL = MakeHResult(0x80004005u);
constexpr HRESULT E_UNEXPECTED = MakeHResult(0x8000FFFFu);
constexpr HRESULT E_ACCESSDENIED = MakeHResult(0x80070005u);
constexpr HRESULT E_HANDLE = MakeHResult(0x80070006u);
constexpr HRESULT E_OUTOFMEMORY = MakeHResult(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = MakeHResult(0x80070057u);

constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHResult(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHResult(0x80040111u);
constexpr HRESULT REGDB_E_READREGDB = MakeHResult(0x80040150u);
constexpr HRESULT REGDB_E_WRITEREGDB = MakeHResult(0x80040151u);
constexpr HRESULT REGDB_E_KEYMISSING = MakeHResult(0x80040152u);
constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHResult(0x80040154u);
constexpr HRESULT CO_E_NOTINITIALIZED = MakeHResult(0x800401F0u);
constexpr HRESULT CO_E_CLASSSTRING = MakeHResult(0x800401F3u);
constexpr HRESULT CO_E_DLLNOTFOUND = MakeHResult(0x800401F8u);
constexpr HRESULT CO_E_ERRORINDLL = MakeHResult(0x800401F9u);
constexpr HRESULT CO_E_OBJNOTREG = MakeHResult(0x800401FBu);
constexpr HRESULT CO_E_SERVER_EXEC_FAILURE = MakeHResult(0x80080005u);

constexpr HRESULT DISP_E_UNKNOWNINTERFACE = MakeHResult(0x80020001u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeHResult(0x80020003u);
constexpr HRESULT DISP_E_PARAMNOTFOUND = MakeHResult(0x80020004u);
constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHResult(0x80020005u);
constexpr HRESULT DISP_E_UNKNOWNNAME = MakeHResult(0x80020006u);
constexpr HRESULT DISP_E_NONAMEDARGS = MakeHResult(0x80020007u);
constexpr HRESULT DISP_E_BADVARTYPE = MakeHResult(0x80020008u);
constexpr HRESULT DISP_E_EXCEPTION = MakeHResult(0x80020009u);
constexpr HRESULT DISP_E_OVERFLOW = MakeHResult(0x8002000Au);
constexpr HRESULT DISP_E_BADINDEX = MakeHResult(0x8002000Bu);
constexpr HRESULT DISP_E_UNKNOWNLCID = MakeHResult(0x8002000Cu);
constexpr HRESULT DISP_E_ARRAYISLOCKED = MakeHResult(0x8002000Du);
constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeHResult(0x8002000Eu);
constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = MakeHResult(0x8002000Fu);
constexpr HRESULT DISP_E_BADCALLEE = MakeHResult(0x80020010u);
constexpr HRESULT DISP_E_NOTACOLLECTION = MakeHResult(0x80020011u);
constexpr HRESULT DISP_E_DIVBYZERO = MakeHResult(0x80020012u);
constexpr HRESULT CAT_E_CATIDNOEXIST = MakeHResult(0x80040160u);
constexpr HRESULT CAT_E_NODESCRIPTION = MakeHResult(0x80040161u);
constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = MakeHResult(0x8002802Bu);

// ---- GUID -------------------------------------------------------------------

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];

    friend constexpr bool operator==(const GUID& a, const GUID& b)
    {
        if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
            return false;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i])
                return false;
        return true;
    }
    // Orders by Data1, Data2, Data3, then the Data4 bytes; GuidToString prints the same fields in
    // that order as fixed-width upper-case hex, so this order matches comparing the text forms.
    friend constexpr bool operator<(const GUID& a, const GUID& b)
    {
        if (a.Data1 != b.Data1)
            return a.Data1 < b.Data1;
        if (a.Data2 != b.Data2)
            return a.Data2 < b.Data2;
        if (a.Data3 != b.Data3)
            return a.Data3 < b.Data3;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i])
                return a.Data4[i] < b.Data4[i];
        return false;
    }
};
// Four plus two plus two plus eight bytes with no padding, so the struct has exactly the fields'
// layout.
static_assert(sizeof(GUID) == 16);

using IID = GUID;
using CLSID = GUID;
using CATID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using REFCATID = const CATID&;

// IID_NULL and CLSID_NULL are references to this one object, not copies.
inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr const GUID& IID_NULL = GUID_NULL;
inline constexpr const GUID& CLSID_NULL = GUID_NULL;

namespace tvcom_detail {
constexpr int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
// Reads exactly n characters; a NUL or any other non-hex character among them throws, which in a
// constant-expression context stops compilation instead of producing a GUID.
constexpr std::uint64_t Hex(const char* s, int n)
{
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) {
        const int d = HexDigit(s[i]);
        if (d < 0)
            throw std::invalid_argument("bad GUID literal");
        v = v * 16 + static_cast<std::uint64_t>(d);
    }
    return v;
}
} // namespace tvcom_detail

// A GUID from its text "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", with or without
// braces, at compile time: `inline constexpr CLSID CLSID_X = GuidLiteral("...");`
constexpr GUID GuidLiteral(const char* s)
{
    // The opening brace is skipped, after which the dashes must sit at offsets 8, 13, 18 and 23
    // and the hex runs are 8, 4, 4, 2+2 and 6x2 digits.
    if (s[0] == '{')
        ++s;
    if (s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-')
        throw std::invalid_argument("bad GUID literal");
    GUID g{};
    g.Data1 = static_cast<std::uint32_t>(tvcom_detail::Hex(s, 8));
    g.Data2 = static_cast<std::uint16_t>(tvcom_detail::Hex(s + 9, 4));
    g.Data3 = static_cast<std::uint16_t>(tvcom_detail::Hex(s + 14, 4));
    g.Data4[0] = static_cast<std::uint8_t>(tvcom_detail::Hex(s + 19, 2));
    g.Data4[1] = static_cast<std::uint8_t>(tvcom_detail::Hex(s + 21, 2));
    for (int i = 0; i < 6; ++i)
        g.Data4[2 + i] = static_cast<std::uint8_t>(tvcom_detail::Hex(s + 24 + 2 * i, 2));
    return g;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hex, as COM writes it.
QString GuidToString(const GUID& guid);
// Accepts exactly the braced form (either case); false leaves `out` unchanged.
bool GuidFromString(QStringView text, GUID& out);

// The IID of an interface type, for typed QueryInterface helpers. Every
// interface header states it next to the interface with TV_COM_DECLARE_IID,
// at global scope.
template <class T>
struct ComIid;
// ComIid has no primary definition, so uuidof on an interface whose header lacks
// TV_COM_DECLARE_IID fails to compile rather than returning a wrong IID.
template <class T>
inline const IID& uuidof()
{
    return ComIid<T>::get();
}
// Expands to an explicit specialization, which C++ requires in the primary template's namespace;
// that is why it must be used at global scope.
#define TV_COM_DECLARE_IID(Interface, iidVariable)                                                 \
    template <>                                                                                    \
    struct ComIid<Interface> {                                                                     \
        static const IID& get() { return iidVariable; }                                            \
    };

// Task memory: strings and blocks that COM hands over for the receiver to free.
LPVOID CoTaskMemAlloc(std::size_t cb);
// Takes back blocks from CoTaskMemAlloc; it forwards to std::free, so a null pointer is accepted.
void CoTaskMemFree(LPVOID pv);
