/*
 * Initialises, clears, copies, dereferences and converts VARIANTs, and formats numbers, currency
 * and dates as text. A conversion runs VariantChangeType, then VariantCopyInd to strip one
 * VT_BYREF level, then Convert. Convert copies the value, unwraps an object's value property and
 * retries, handles interface targets, renders text through TextOf, or reads the source into a
 * Number and narrows it with range checks. Results are built in temporaries and stored only after
 * the destination is cleared, so a failed conversion leaves the destination untouched.
 */
#include "platform/com/Variant.h"

#include "platform/com/Interfaces.h"

#include <QDate>
#include <QTime>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

// These base types may stand alone. VT_VARIANT is absent on purpose: it is valid only under
// VT_BYREF or VT_ARRAY, which IsValidType checks.
bool IsScalarType(VARTYPE t)
{
    switch (t) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_ERROR:
    case VT_BOOL:
    case VT_UNKNOWN:
    case VT_DECIMAL:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
    case VT_RECORD:
        return true;
    default:
        return false;
    }
}

// Only the VT_ARRAY and VT_BYREF modifiers are allowed. For example, VT_ARRAY|VT_BSTR is valid,
// while VT_ARRAY|VT_EMPTY and a bare VT_VARIANT are not. When both bits are set, only the
// by-reference rule on the base applies.
bool IsValidType(VARTYPE vt)
{
    const VARTYPE base = vt & VT_TYPEMASK;
    if (vt & ~(VT_TYPEMASK | VT_ARRAY | VT_BYREF))
        return false;
    if (vt & VT_BYREF)
        return IsScalarType(base) || base == VT_VARIANT;
    if (vt & VT_ARRAY)
        return (IsScalarType(base) && base != VT_EMPTY && base != VT_NULL) || base == VT_VARIANT;
    return IsScalarType(base);
}

// ---- numbers ------------------------------------------------------------------

struct Number {
    // kind says which single field holds the value; the other two stay zero. Integers keep full
    // 64-bit precision instead of passing through double.
    enum Kind { Signed, Unsigned, Real } kind = Signed;
    long long i = 0;
    unsigned long long u = 0;
    double d = 0;

    double AsDouble() const { return kind == Signed ? double(i) : kind == Unsigned ? double(u) : d; }
};

Number FromSigned(long long v)
{
    Number n;
    n.kind = Number::Signed;
    n.i = v;
    return n;
}
Number FromUnsigned(unsigned long long v)
{
    Number n;
    n.kind = Number::Unsigned;
    n.u = v;
    return n;
}
Number FromReal(double v)
{
    Number n;
    n.kind = Number::Real;
    n.d = v;
    return n;
}

// Rounds half to even, as COM does when a real becomes an integer.
double RoundHalfEven(double v)
{
    // For example, 2.5 gives 2 and 3.5 gives 4, as long as the process keeps the default rounding
    // mode.
    return std::nearbyint(v); // the default rounding mode is to nearest, ties to even
}

// An integer in [lo, hi] from the number, or DISP_E_OVERFLOW.
HRESULT ToSigned(const Number& n, long long lo, long long hi, long long& out)
{
    switch (n.kind) {
    case Number::Signed:
        if (n.i < lo || n.i > hi)
            return DISP_E_OVERFLOW;
        out = n.i;
        return S_OK;
    case Number::Unsigned:
        if (n.u > static_cast<unsigned long long>(hi))
            return DISP_E_OVERFLOW;
        out = static_cast<long long>(n.u);
        return S_OK;
    case Number::Real: {
        if (std::isnan(n.d))
            return DISP_E_OVERFLOW;
        const double r = RoundHalfEven(n.d);
        // The range is checked in double before the cast, because converting an out-of-range
        // double to long long is undefined. hi + 1.0 is an exclusive bound: for I2, 32767.4 passes
        // and 32767.5 rounds to 32768 and overflows.
        if (r < static_cast<double>(lo) || r >= static_cast<double>(hi) + 1.0)
            return DISP_E_OVERFLOW;
        out = static_cast<long long>(r);
        if (out < lo || out > hi)
            return DISP_E_OVERFLOW;
        return S_OK;
    }
    }
    return DISP_E_OVERFLOW;
}

HRESULT ToUnsigned(const Number& n, unsigned long long hi, unsigned long long& out)
{
    switch (n.kind) {
    case Number::Signed:
        if (n.i < 0 || static_cast<unsigned long long>(n.i) > hi)
            return DISP_E_OVERFLOW;
        out = static_cast<unsigned long long>(n.i);
        return S_OK;
    case Number::Unsigned:
        if (n.u > hi)
            return DISP_E_OVERFLOW;
        out = n.u;
        return S_OK;
    case Number::Real: {
        if (std::isnan(n.d))
            return DISP_E_OVERFLOW;
        const double r = RoundHalfEven(n.d);
        // -0.5 rounds to -0, which is not below 0 and so gives 0; -0.6 rounds to -1 and overflows.
        if (r < 0 || r >= static_cast<double>(hi) + 1.0)
            return DISP_E_OVERFLOW;
        out = static_cast<unsigned long long>(r);
        if (out > hi)
            return DISP_E_OVERFLOW;
        return S_OK;
    }
    }
    return DISP_E_OVERFLOW;
}

// Stores the number into out when it lies in the range of R (the variant
// type's own range); DISP_E_OVERFLOW leaves out as it was.
template <typename R, typename T>
HRESULT StoreInRange(const Number& n, T& out)
{
    HRESULT hr;
    // R selects the range and T is the union member written, so VT_I1 checks against int8_t but
    // stores into cVal. 200 overflows VT_I1 but fits VT_UI1.
    if constexpr (std::is_signed_v<R>) {
        long long i = 0;
        hr = ToSigned(n, std::numeric_limits<R>::min(), std::numeric_limits<R>::max(), i);
        if (SUCCEEDED(hr))
            out = static_cast<T>(i);
    } else {
        unsigned long long u = 0;
        hr = ToUnsigned(n, std::numeric_limits<R>::max(), u);
        if (SUCCEEDED(hr))
            out = static_cast<T>(u);
    }
    return hr;
}

// Parses a number in the "C" form of locale 0x409: blanks around, a sign,
// digits with optional thousands commas, a decimal point, an exponent; or
// "&H..." hexadecimal and "&O..." octal.
bool ParseNumber(const QString& raw, Number& out)
{
    QString s = raw.trimmed();
    if (s.isEmpty())
        return false;
    // Tried before the decimal scan and parsed as unsigned, so "&HFF" gives 255. A bare "&H" is
    // only two characters, falls through to the scan and fails on '&'.
    if (s.size() > 2 && s[0] == u'&' && (s[1] == u'H' || s[1] == u'h' || s[1] == u'O' || s[1] == u'o')) {
        bool ok = false;
        const int base = (s[1] == u'H' || s[1] == u'h') ? 16 : 8;
        const unsigned long long v = s.mid(2).toULongLong(&ok, base);
        if (!ok)
            return false;
        out = FromUnsigned(v);
        return true;
    }
    QString t;
    t.reserve(s.size());
    bool seenDigit = false, seenPoint = false, seenExp = false;
    // Builds t with commas dropped. A comma is accepted only after a digit and before any point or
    // exponent, and a sign only first or right after the e. For example, "1,234.5e-3" becomes
    // "1234.5e-3".
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // QChar::isDigit also accepts digits from other scripts, so the value is limited to ASCII.
        if (c.isDigit() && c.unicode() < 128) {
            seenDigit = true;
            t += c;
        } else if (c == u',' && !seenPoint && !seenExp && seenDigit) {
            continue;
        } else if (c == u'.' && !seenPoint && !seenExp) {
            seenPoint = true;
            t += c;
        } else if ((c == u'e' || c == u'E') && seenDigit && !seenExp) {
            seenExp = true;
            t += c;
        } else if ((c == u'+' || c == u'-') && (i == 0 || (seenExp && (t.endsWith(u'e') || t.endsWith(u'E'))))) {
            t += c;
        } else {
            return false;
        }
    }
    if (!seenDigit)
        return false;
    // Plain integers try signed first, then unsigned for values above LLONG_MAX, and only then
    // double. "18446744073709551616" fits neither integer type and becomes a Real.
    if (!seenPoint && !seenExp) {
        bool ok = false;
        const long long v = t.toLongLong(&ok);
        if (ok) {
            out = FromSigned(v);
            return true;
        }
        const unsigned long long u = t.toULongLong(&ok);
        if (ok) {
            out = FromUnsigned(u);
            return true;
        }
    }
    bool ok = false;
    const double d = t.toDouble(&ok);
    // Text too large for a double fails instead of yielding infinity.
    if (!ok || std::isinf(d))
        return false;
    out = FromReal(d);
    return true;
}

// Formats with `digits` significant digits, drops trailing zeros and writes exponents as E+dd.
// With 15 digits, 1234.5 gives "1234.5", 1e20 gives "1E+20" and 0.00012 gives "0.00012".
QString RealToText(double v, int digits)
{
    if (std::isnan(v))
        return QStringLiteral("nan");
    if (std::isinf(v))
        return v < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    if (v == 0)
        return QStringLiteral("0");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, std::fabs(v));
    // buf: d.ddddde[+-]xx
    const char* e = std::strchr(buf, 'e');
    // The exponent is read after snprintf has rounded, so a carry such as 9.9999… becoming 1.0e+01
    // already shows up in it.
    const int exponent = std::atoi(e + 1);
    std::string mant;
    for (const char* p = buf; p < e; ++p)
        if (*p != '.')
            mant += *p;
    while (mant.size() > 1 && mant.back() == '0')
        mant.pop_back();
    std::string out;
    if (v < 0)
        out += '-';
    // Scientific form is used when the exponent is below -4 or at least `digits`; for example
    // 0.00001 gives "1E-05".
    if (exponent < -4 || exponent >= digits) {
        out += mant[0];
        if (mant.size() > 1) {
            out += '.';
            out += mant.substr(1);
        }
        char ex[16];
        std::snprintf(ex, sizeof ex, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += ex;
    } else if (exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += mant;
    } else {
        const std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
        if (mant.size() <= intDigits) {
            out += mant;
            out.append(intDigits - mant.size(), '0');
        } else {
            out += mant.substr(0, intDigits);
            out += '.';
            out += mant.substr(intDigits);
        }
    }
    return QString::fromLatin1(out.c_str());
}

QString CurrencyToText(const CY& cy)
{
    const bool neg = cy.int64 < 0;
    // The magnitude is taken in unsigned arithmetic, so the most negative int64 negates without
    // overflow.
    const unsigned long long a = neg ? 0ull - static_cast<unsigned long long>(cy.int64)
                                     : static_cast<unsigned long long>(cy.int64);
    // CY holds the amount times 10000. An int64 of -12500 gives "1" and the fraction 2500, which
    // is trimmed to "25", so the result is "-1.25".
    QString s = QString::number(a / 10000);
    unsigned long long frac = a % 10000;
    if (frac) {
        QString f = QString::number(frac).rightJustified(4, u'0');
        while (f.endsWith(u'0'))
            f.chop(1);
        s += u'.' + f;
    }
    return neg ? u'-' + s : s;
}

// Dates count days from 30 December 1899; the fraction is the time of day
// (taken as a positive fraction also for dates before the base).
QString DateToText(DATE d)
{
    // Returns empty for NaN or for more than 3e6 days either way; TextOf turns that into
    // DISP_E_OVERFLOW.
    if (std::isnan(d) || std::fabs(d) > 3e6)
        return QString();
    const double whole = std::trunc(d);
    // For a negative date the fraction's magnitude is the time of day: -1.25 gives day -1,
    // 12/29/1899, at 6:00:00 AM.
    double frac = std::fabs(d - whole);
    long long secs = std::llround(frac * 86400.0);
    long long days = static_cast<long long>(whole);
    // Rounding can reach a full day, as 0.9999999999 does, so the day moves one step in the
    // direction of the sign.
    if (secs >= 86400) {
        secs -= 86400;
        days += d < 0 ? -1 : 1;
    }
    const QDate date = QDate(1899, 12, 30).addDays(days);
    const QTime time = QTime(0, 0).addSecs(static_cast<int>(secs));
    QString out;
    // The date part is left out only when the whole part is zero and there is a time: 0.5 gives
    // "12:00:00 PM", while 0 gives "12/30/1899".
    if (whole != 0 || secs == 0)
        out = QStringLiteral("%1/%2/%3").arg(date.month()).arg(date.day()).arg(date.year());
    if (secs != 0) {
        if (!out.isEmpty())
            out += u' ';
        const int h = time.hour();
        // Twelve-hour clock: hour 0 shows as 12 AM, hour 12 as 12 PM and hour 13 as 1 PM.
        out += QStringLiteral("%1:%2:%3 %4")
                   .arg(h % 12 == 0 ? 12 : h % 12)
                   .arg(time.minute(), 2, 10, QChar(u'0'))
                   .arg(time.second(), 2, 10, QChar(u'0'))
                   .arg(h < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
    }
    return out;
}

// Reads the value of a non-by-reference variant as a number. DISP_E_TYPEMISMATCH
// when it has none.
HRESULT NumberOf(const VARIANT& v, Number& n)
{
    switch (v.vt) {
    case VT_EMPTY:
        n = FromSigned(0);
        return S_OK;
    case VT_I1:
        n = FromSigned(static_cast<signed char>(v.cVal));
        return S_OK;
    case VT_UI1:
        n = FromUnsigned(v.bVal);
        return S_OK;
    case VT_I2:
        n = FromSigned(v.iVal);
        return S_OK;
    case VT_UI2:
        n = FromUnsigned(v.uiVal);
        return S_OK;
    case VT_I4:
    case VT_INT:
        n = FromSigned(v.lVal);
        return S_OK;
    case VT_UI4:
    case VT_UINT:
        n = FromUnsigned(v.ulVal);
        return S_OK;
    case VT_I8:
        n = FromSigned(v.llVal);
        return S_OK;
    case VT_UI8:
        n = FromUnsigned(v.ullVal);
        return S_OK;
    case VT_R4:
        n = FromReal(v.fltVal);
        return S_OK;
    case VT_R8:
    case VT_DATE:
        n = FromReal(v.dblVal);
        return S_OK;
    case VT_CY:
        // Whole currency amounts stay exact integers, so 50000 gives Signed 5, while 12500 gives
        // Real 1.25.
        if (v.cyVal.int64 % 10000 == 0)
            n = FromSigned(v.cyVal.int64 / 10000);
        else
            n = FromReal(static_cast<double>(v.cyVal.int64) / 10000.0);
        return S_OK;
    case VT_BOOL:
        n = FromSigned(v.boolVal ? -1 : 0);
        return S_OK;
    case VT_BSTR: {
        const QString s = QStringFromBstr(v.bstrVal);
        if (ParseNumber(s, n))
            return S_OK;
        const QString t = s.trimmed();
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
            n = FromSigned(-1);
            return S_OK;
        }
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
            n = FromSigned(0);
            return S_OK;
        }
        return DISP_E_TYPEMISMATCH;
    }
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

// Booleans become "True"/"False" only with VARIANT_ALPHABOOL, otherwise "-1"/"0". Reals keep 15 or
// 7 significant digits. The remaining types reach the default case as integers, so n is never Real
// there.
HRESULT TextOf(const VARIANT& v, USHORT flags, QString& s)
{
    switch (v.vt) {
    case VT_EMPTY:
        s.clear();
        return S_OK;
    case VT_BSTR:
        s = QStringFromBstr(v.bstrVal);
        return S_OK;
    case VT_BOOL:
        if (flags & VARIANT_ALPHABOOL)
            s = v.boolVal ? QStringLiteral("True") : QStringLiteral("False");
        else
            s = v.boolVal ? QStringLiteral("-1") : QStringLiteral("0");
        return S_OK;
    case VT_R8:
        s = RealToText(v.dblVal, 15);
        return S_OK;
    case VT_R4:
        s = RealToText(v.fltVal, 7);
        return S_OK;
    case VT_CY:
        s = CurrencyToText(v.cyVal);
        return S_OK;
    case VT_DATE:
        s = DateToText(v.date);
        // A date outside DateToText's range yields DISP_E_OVERFLOW rather than empty text.
        return s.isEmpty() ? DISP_E_OVERFLOW : S_OK;
    default: {
        Number n;
        const HRESULT hr = NumberOf(v, n);
        if (FAILED(hr))
            return hr;
        s = n.kind == Number::Signed ? QString::number(n.i) : QString::number(n.u);
        return S_OK;
    }
    }
}

// Reads the default member with no arguments, as a property get or a method. A failed call or an
// object result becomes DISP_E_TYPEMISMATCH, so unwrapping never goes deeper than one level. out
// owns a value only on success.
HRESULT ValueProperty(IDispatch* disp, VARIANT& out)
{
    if (!disp)
        return DISP_E_TYPEMISMATCH;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VariantInit(&out);
    const HRESULT hr = disp->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT,
                                    DISPATCH_PROPERTYGET | DISPATCH_METHOD, &none, &out, nullptr, nullptr);
    if (FAILED(hr))
        return DISP_E_TYPEMISMATCH;
    if (out.vt == VT_DISPATCH || out.vt == VT_UNKNOWN) {
        VariantClear(&out);
        return DISP_E_TYPEMISMATCH;
    }
    return S_OK;
}

// Converts a plain (non-by-reference) source into a fresh destination.
HRESULT Convert(VARIANT& dst, const VARIANT& src, USHORT flags, VARTYPE vt)
{
    if (src.vt == vt)
        return VariantCopy(&dst, &src);
    // An array converts only to its own type. An array to VT_VARIANT also fails, because this test
    // comes before the VT_VARIANT case.
    if ((src.vt & VT_ARRAY) || (vt & VT_ARRAY))
        return DISP_E_TYPEMISMATCH;
    // A VT_VARIANT target keeps the source's own type.
    if (vt == VT_VARIANT)
        return VariantCopy(&dst, &src);

    // An object source converts through its value property unless VARIANT_NOVALUEPROP is set. The
    // recursion ends because ValueProperty refuses object results.
    if (src.vt == VT_DISPATCH && vt != VT_UNKNOWN && !(flags & VARIANT_NOVALUEPROP)) {
        VARIANT value;
        HRESULT hr = ValueProperty(src.pdispVal, value);
        if (FAILED(hr))
            return hr;
        hr = Convert(dst, value, flags, vt);
        VariantClear(&value);
        return hr;
    }
    // VT_EMPTY and null pointers both give a null interface. Otherwise QueryInterface supplies the
    // reference the result owns, and a failed query for IDispatch is reported as a type mismatch.
    if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
        if (src.vt == VT_EMPTY) {
            dst.vt = vt;
            dst.punkVal = nullptr;
            return S_OK;
        }
        if (src.vt != VT_UNKNOWN && src.vt != VT_DISPATCH)
            return DISP_E_TYPEMISMATCH;
        if (!src.punkVal) {
            dst.vt = vt;
            dst.punkVal = nullptr;
            return S_OK;
        }
        void* p = nullptr;
        const HRESULT hr = src.punkVal->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &p);
        if (FAILED(hr))
            return vt == VT_DISPATCH ? DISP_E_TYPEMISMATCH : hr;
        dst.vt = vt;
        dst.punkVal = static_cast<IUnknown*>(p);
        return S_OK;
    }
    // These sources have no scalar value here; they convert only to their own type or VT_VARIANT,
    // both handled above.
    if (src.vt == VT_NULL || src.vt == VT_ERROR || src.vt == VT_UNKNOWN || src.vt == VT_DISPATCH
        || src.vt == VT_RECORD || src.vt == VT_DECIMAL)
        return DISP_E_TYPEMISMATCH;

    if (vt == VT_BSTR) {
        QString s;
        const HRESULT hr = TextOf(src, flags, s);
        if (FAILED(hr))
            return hr;
        // dst.vt is set only after the allocation succeeds, so a failed dst stays VT_EMPTY and the
        // caller's VariantClear frees nothing.
        dst.bstrVal = BstrFromQString(s);
        if (!dst.bstrVal)
            return E_OUTOFMEMORY;
        dst.vt = VT_BSTR;
        return S_OK;
    }

    Number n;
    HRESULT hr = NumberOf(src, n);
    if (FAILED(hr))
        return hr;
    // Integer targets round half to even and check the range: "2.5" to VT_I2 gives 2, and 40000 to
    // VT_I2 gives DISP_E_OVERFLOW.
    switch (vt) {
    case VT_I1:
        hr = StoreInRange<int8_t>(n, dst.cVal);
        break;
    case VT_UI1:
        hr = StoreInRange<uint8_t>(n, dst.bVal);
        break;
    case VT_I2:
        hr = StoreInRange<int16_t>(n, dst.iVal);
        break;
    case VT_UI2:
        hr = StoreInRange<uint16_t>(n, dst.uiVal);
        break;
    case VT_I4:
    case VT_INT:
        hr = StoreInRange<int32_t>(n, dst.lVal);
        break;
    case VT_UI4:
    case VT_UINT:
        hr = StoreInRange<uint32_t>(n, dst.ulVal);
        break;
    case VT_I8:
        hr = StoreInRange<int64_t>(n, dst.llVal);
        break;
    case VT_UI8:
        hr = StoreInRange<uint64_t>(n, dst.ullVal);
        break;
    case VT_R4: {
        const double d = n.AsDouble();
        // Only finite values beyond float range overflow; infinities pass through as float
        // infinities.
        if (std::fabs(d) > std::numeric_limits<float>::max() && !std::isinf(d))
            return DISP_E_OVERFLOW;
        dst.fltVal = static_cast<float>(d);
        break;
    }
    case VT_R8:
        dst.dblVal = n.AsDouble();
        break;
    case VT_DATE: {
        const double d = n.AsDouble();
        // Written as !(a && b) so that NaN also fails the check.
        if (!(d >= -657434.0 && d < 2958466.0))
            return DISP_E_OVERFLOW;
        dst.date = d;
        break;
    }
    case VT_CY: {
        // The scaled value must lie in [-2^63, 2^63), which keeps the cast to int64 defined; for
        // example 1.25 stores 12500.
        const double d = RoundHalfEven(n.AsDouble() * 10000.0);
        if (!(d >= -9.2233720368547758e18 && d < 9.2233720368547758e18))
            return DISP_E_OVERFLOW;
        dst.cyVal.int64 = static_cast<LONGLONG>(d);
        break;
    }
    case VT_BOOL:
        // Any nonzero value, such as 0.5 or -3, becomes VARIANT_TRUE.
        dst.boolVal = n.AsDouble() != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case VT_ERROR:
        hr = StoreInRange<int32_t>(n, dst.scode);
        break;
    // Nothing converts into EMPTY or NULL except from the same type, which was handled at the top.
    case VT_EMPTY:
    case VT_NULL:
        return DISP_E_TYPEMISMATCH;
    default:
        return DISP_E_BADVARTYPE;
    }
    // On failure dst.vt stays VT_EMPTY, so the caller's cleanup releases nothing.
    if (FAILED(hr))
        return hr;
    dst.vt = vt;
    return S_OK;
}

} // namespace

void VariantInit(VARIANTARG* pvarg)
{
    if (!pvarg)
        return;
    // The whole union is zeroed, so pointer and integer members all read as zero after init.
    std::memset(static_cast<void*>(pvarg), 0, sizeof(VARIANT));
    pvarg->vt = VT_EMPTY;
}

// Frees what a non-by-reference variant owns: arrays are destroyed, BSTRs freed and interfaces
// released. A by-reference variant owns nothing. An invalid type, or a failing SafeArrayDestroy
// such as on a locked array, returns early and leaves the variant as it was.
HRESULT VariantClear(VARIANTARG* pvarg)
{
    if (!pvarg)
        return E_INVALIDARG;
    const VARTYPE vt = pvarg->vt;
    if (!IsValidType(vt))
        return DISP_E_BADVARTYPE;
    if (!(vt & VT_BYREF)) {
        if (vt & VT_ARRAY) {
            const HRESULT hr = SafeArrayDestroy(pvarg->parray);
            if (FAILED(hr))
                return hr;
        } else if (vt == VT_BSTR) {
            SysFreeString(pvarg->bstrVal);
        } else if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
            if (pvarg->punkVal)
                pvarg->punkVal->Release();
        }
    }
    pvarg->vt = VT_EMPTY;
    // Zeroes the first eight bytes of the union, covering any pointer member.
    pvarg->llVal = 0;
    return S_OK;
}

// Makes a deep copy: arrays are duplicated, BSTRs reallocated and interfaces AddRef'd, while
// by-reference variants copy only the pointer. The copy is made before dst is cleared, so failure
// leaves dst intact. Copying a variant onto itself returns early, because clearing dst would free
// the source.
HRESULT VariantCopy(VARIANTARG* dst, const VARIANTARG* src)
{
    if (!dst || !src)
        return E_INVALIDARG;
    if (dst == src)
        return S_OK;
    if (!IsValidType(src->vt))
        return DISP_E_BADVARTYPE;
    VARIANT copy = *src;
    if (!(src->vt & VT_BYREF)) {
        if (src->vt & VT_ARRAY) {
            const HRESULT hr = SafeArrayCopy(src->parray, &copy.parray);
            if (FAILED(hr))
                return hr;
        } else if (src->vt == VT_BSTR) {
            if (src->bstrVal) {
                // The length comes from SysStringLen, so embedded null characters survive the
                // copy.
                copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
                if (!copy.bstrVal)
                    return E_OUTOFMEMORY;
            }
        } else if (src->vt == VT_DISPATCH || src->vt == VT_UNKNOWN) {
            if (src->punkVal)
                src->punkVal->AddRef();
        }
    }
    const HRESULT hr = VariantClear(dst);
    if (FAILED(hr)) {
        // If dst cannot be cleared, the fresh copy is released so nothing leaks.
        VariantClear(&copy);
        return hr;
    }
    *dst = copy;
    return S_OK;
}

// Removes exactly one level of VT_BYREF. A VT_BYREF|VT_VARIANT pointing at a variant that is
// itself by-reference is refused with E_INVALIDARG.
HRESULT VariantCopyInd(VARIANT* dst, const VARIANTARG* src)
{
    if (!dst || !src)
        return E_INVALIDARG;
    if (!(src->vt & VT_BYREF))
        return VariantCopy(dst, src);
    if (!IsValidType(src->vt))
        return DISP_E_BADVARTYPE;
    if (!src->byref)
        return E_INVALIDARG;
    const VARTYPE base = src->vt & ~VT_BYREF;
    if (base == VT_VARIANT) {
        // A shallow copy of the pointed-to variant, which VariantCopy then deep-copies into dst.
        VARIANT inner = *src->pvarVal;
        if (inner.vt & VT_BYREF)
            return E_INVALIDARG;
        return VariantCopy(dst, &inner);
    }
    VARIANT plain;
    VariantInit(&plain);
    plain.vt = base;
    if (base & VT_ARRAY) {
        plain.parray = *src->pparray;
    } else {
        // Values are moved through a union member of the same width, so VT_R4 travels through lVal
        // and VT_BOOL through iVal, and the bits land in the right member.
        switch (base) {
        case VT_I1:
        case VT_UI1:
            plain.bVal = *src->pbVal;
            break;
        case VT_I2:
        case VT_UI2:
        case VT_BOOL:
            plain.iVal = *src->piVal;
            break;
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_R4:
        case VT_ERROR:
            plain.lVal = *src->plVal;
            break;
        case VT_I8:
        case VT_UI8:
        case VT_R8:
        case VT_CY:
        case VT_DATE:
            plain.llVal = *src->pllVal;
            break;
        case VT_BSTR:
            plain.bstrVal = *src->pbstrVal;
            break;
        case VT_DISPATCH:
        case VT_UNKNOWN:
            plain.punkVal = *src->ppunkVal;
            break;
        default:
            return DISP_E_BADVARTYPE;
        }
    }
    // `plain` borrows the pointed-to value; VariantCopy makes the owned copy.
    return VariantCopy(dst, &plain);
}

HRESULT VariantChangeType(VARIANTARG* dst, const VARIANTARG* src, USHORT flags, VARTYPE vt)
{
    if (!dst || !src)
        return E_INVALIDARG;
    if (!IsValidType(src->vt))
        return DISP_E_BADVARTYPE;
    // A bare VT_VARIANT fails IsValidType, so it is let through here explicitly as a target;
    // by-reference targets are never allowed.
    if ((vt & VT_BYREF) || (!IsValidType(vt) && vt != VT_VARIANT))
        return DISP_E_BADVARTYPE;
    VARIANT plain;
    VariantInit(&plain);
    // plain is an owned copy of src, so converting a variant in place works: clearing dst later
    // does not affect the finished result.
    HRESULT hr = VariantCopyInd(&plain, src);
    if (FAILED(hr))
        return hr;
    VARIANT result;
    VariantInit(&result);
    hr = Convert(result, plain, flags, vt);
    VariantClear(&plain);
    if (FAILED(hr)) {
        VariantClear(&result);
        return hr;
    }
    hr = VariantClear(dst);
    if (FAILED(hr)) {
        VariantClear(&result);
        return hr;
    }
    *dst = result;
    return S_OK;
}

HRESULT VariantChangeTypeEx(VARIANTARG* dst, const VARIANTARG* src, LCID, USHORT flags, VARTYPE vt)
{
    // The LCID is ignored; every locale uses the same text rules.
    return VariantChangeType(dst, src, flags, vt);
}

bool VariantToText(const VARIANT& value, QString& text)
{
    VARIANT out;
    VariantInit(&out);
    // Flags 0, so a boolean comes out as "-1" or "0". On failure text is cleared and false is
    // returned.
    if (FAILED(VariantChangeType(&out, &value, 0, VT_BSTR))) {
        text.clear();
        return false;
    }
    text = QStringFromBstr(out.bstrVal);
    VariantClear(&out);
    return true;
}

QString VariantToText(const VARIANT& value)
{
    QString s;
    // A failed conversion gives an empty string, which cannot be told apart from an empty value.
    VariantToText(value, s);
    return s;
}

QString DoubleToText(double value)
{
    // Uses the same 15 significant digits as VT_R8 text.
    return RealToText(value, 15);
}

QString FloatToText(float value)
{
    // Uses the same 7 significant digits as VT_R4 text.
    return RealToText(value, 7);
}

CComVariant::CComVariant(IDispatch* p)
{
    VariantInit(this);
    vt = VT_DISPATCH;
    pdispVal = p;
    // The variant holds its own reference; a null pointer gives VT_DISPATCH with a null value.
    if (p)
        p->AddRef();
}

CComVariant::CComVariant(IUnknown* p)
{
    VariantInit(this);
    vt = VT_UNKNOWN;
    punkVal = p;
    // Same as the IDispatch form: the variant takes its own reference, and null stays null with
    // type VT_UNKNOWN.
    if (p)
        p->AddRef();
}
