#pragma once
// VARIANT: the 24-byte tagged value of automation. The type word `vt` is
// followed by three reserved words and a value field whose first 8 bytes hold
// every scalar, string and pointer kind (callers rely on that: a window handle
// travels whole in the value field). The value union is 16 bytes wide, as on
// 64-bit Windows, so the struct is 24 bytes.

#include "platform/com/BStr.h"
#include "platform/com/SafeArray.h"

#include <QString>

struct IUnknown;
struct IDispatch;

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_PTR = 26,
    VT_SAFEARRAY = 27,
    VT_CARRAY = 28,
    VT_USERDEFINED = 29,
    VT_LPSTR = 30,
    VT_LPWSTR = 31,
    VT_RECORD = 36,
    VT_INT_PTR = 37,
    VT_UINT_PTR = 38,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

struct VARIANT;
using VARIANTARG = VARIANT;

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        CY cyVal;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        LONGLONG* pllVal;
        FLOAT* pfltVal;
        DOUBLE* pdblVal;
        VARIANT_BOOL* pboolVal;
        SCODE* pscode;
        CY* pcyVal;
        DATE* pdate;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        SAFEARRAY** pparray;
        VARIANT* pvarVal;
        PVOID byref;
        CHAR cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
        CHAR* pcVal;
        USHORT* puiVal;
        ULONG* pulVal;
        ULONGLONG* pullVal;
        INT* pintVal;
        UINT* puintVal;
        struct {
            PVOID pvRecord;
            PVOID pRecInfo;
        } brecVal;
    };
};
static_assert(sizeof(VARIANT) == 24, "VARIANT must keep its 24-byte layout");
static_assert(offsetof(VARIANT, llVal) == 8, "the value field starts at byte 8");

// Flags of VariantChangeType.
enum : USHORT {
    VARIANT_NOVALUEPROP = 0x01,
    VARIANT_ALPHABOOL = 0x02,   // booleans to text as "True"/"False" instead of -1/0
    VARIANT_NOUSEROVERRIDE = 0x04,
    VARIANT_LOCALBOOL = 0x10,
};

void VariantInit(VARIANTARG* pvarg);
// Frees what the variant owns (BSTR, array, interface reference) and makes it
// VT_EMPTY. By-reference variants own nothing. DISP_E_BADVARTYPE for an unknown type.
HRESULT VariantClear(VARIANTARG* pvarg);
// Deep copy: a new BSTR, a copied array, an added interface reference.
HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc);
// Like VariantCopy, but a by-reference source gives the value it points to.
HRESULT VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc);
// Converts with COM's rules in locale 0x409 ("." decimal point): numbers
// between each other (DISP_E_OVERFLOW when out of range, rounding half to
// even into integers), to and from text (see VariantToText), booleans as -1/0,
// VT_EMPTY as 0 or "", an object through its value property (DISPID 0).
// DISP_E_TYPEMISMATCH where no conversion exists. pvargDest may equal pvarSrc.
HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt);
HRESULT VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID lcid, USHORT wFlags,
                            VARTYPE vt);

// The standard variant-to-text form: a double with at most 15 significant
// digits and no trailing zeros, in exponent form ("1E-05", "1.5E+20") below
// 0.0001 and from 10^15 up; a float with 7 digits; an integer in decimal; a
// boolean as -1 or 0; a text unchanged; VT_EMPTY as "". Values without a text
// form (objects without a value, arrays, VT_NULL) give an empty text and false.
bool VariantToText(const VARIANT& value, QString& text);
QString VariantToText(const VARIANT& value);
// The double and float rules alone.
QString DoubleToText(double value);
QString FloatToText(float value);

// Owns one VARIANT (the class library's CComVariant).
class CComVariant : public VARIANT {
public:
    CComVariant() { VariantInit(this); }
    CComVariant(const VARIANT& other)
    {
        VariantInit(this);
        VariantCopy(this, &other);
    }
    CComVariant(const CComVariant& other) : CComVariant(static_cast<const VARIANT&>(other)) {}
    CComVariant(CComVariant&& other) noexcept
    {
        *static_cast<VARIANT*>(this) = other;
        VariantInit(&other);
    }
    explicit CComVariant(bool b)
    {
        VariantInit(this);
        vt = VT_BOOL;
        boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
    }
    CComVariant(int v)
    {
        VariantInit(this);
        vt = VT_I4;
        lVal = v;
    }
    CComVariant(LONGLONG v)
    {
        VariantInit(this);
        vt = VT_I8;
        llVal = v;
    }
    CComVariant(double v)
    {
        VariantInit(this);
        vt = VT_R8;
        dblVal = v;
    }
    CComVariant(const QString& s)
    {
        VariantInit(this);
        vt = VT_BSTR;
        bstrVal = BstrFromQString(s);
    }
    CComVariant(const OLECHAR* s)
    {
        VariantInit(this);
        vt = VT_BSTR;
        bstrVal = SysAllocString(s);
    }
    CComVariant(IDispatch* p); // adds a reference
    CComVariant(IUnknown* p);  // adds a reference
    ~CComVariant() { VariantClear(this); }
    CComVariant& operator=(const CComVariant& other)
    {
        if (this != &other)
            VariantCopy(this, &other);
        return *this;
    }
    CComVariant& operator=(CComVariant&& other) noexcept
    {
        if (this != &other) {
            VariantClear(this);
            *static_cast<VARIANT*>(this) = other;
            VariantInit(&other);
        }
        return *this;
    }
    HRESULT Clear() { return VariantClear(this); }
    HRESULT ChangeType(VARTYPE type, const VARIANT* src = nullptr)
    {
        return VariantChangeType(this, src ? src : this, 0, type);
    }
    HRESULT Detach(VARIANT* dest)
    {
        HRESULT hr = VariantClear(dest);
        if (SUCCEEDED(hr)) {
            *dest = *this;
            VariantInit(this);
        }
        return hr;
    }
    QString ToText() const { return VariantToText(*this); }
};
