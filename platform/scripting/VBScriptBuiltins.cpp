// The built-in functions and named constants of VBScript.

#include "platform/scripting/VBScriptAst.h"

#include "platform/msgbox/MessageBoxService.h"
#include "platform/scripting/ScriptValues.h"

#include <QDateTime>
#include <QHash>

#include <cmath>
#include <limits>

namespace vbs {

namespace {

using Args = Value*;

QString Str(const Value& v)
{
    return v.IsNull() ? QString() : ToString(v);
}

// The text argument of a string function; true when it is Null (the result is Null then).
bool NullArg(const Value& v, Value& out)
{
    if (v.IsNull()) {
        out.SetNull();
        return true;
    }
    return false;
}

LONG Count(const Value& v)
{
    const LONG n = ToLong(v);
    if (n < 0)
        Raise(ErrInvalidCall);
    return n;
}

bool Given(const Value* args, int count, int i)
{
    return i < count && !(args[i].vt == VT_ERROR && args[i].scode == DISP_E_PARAMNOTFOUND);
}

void MakeArray(const std::vector<Value>& values, Value& out)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, ULONG(values.size()));
    if (!array)
        throw VbError{7, QStringLiteral("Out of memory")};
    for (LONG i = 0; i < LONG(values.size()); ++i)
        SafeArrayPutElement(array, &i, &values[size_t(i)]);
    out.Clear();
    out.vt = VT_ARRAY | VT_VARIANT;
    out.parray = array;
}

SAFEARRAY* ArrayArg(const Value& v)
{
    if (v.vt & VT_ARRAY)
        return (v.vt & VT_BYREF) ? *v.pparray : v.parray;
    Raise(ErrTypeMismatch);
}

// ---- strings ----

void FnLen(Interp&, Args a, int, Value& out)
{
    if (!NullArg(a[0], out))
        out.SetI4(LONG(ToString(a[0]).size()));
}
void FnLeft(Interp&, Args a, int, Value& out)
{
    if (!NullArg(a[0], out))
        out.SetString(ToString(a[0]).left(Count(a[1])));
}
void FnRight(Interp&, Args a, int, Value& out)
{
    if (!NullArg(a[0], out))
        out.SetString(ToString(a[0]).right(Count(a[1])));
}
void FnMid(Interp&, Args a, int n, Value& out)
{
    if (NullArg(a[0], out))
        return;
    const LONG start = ToLong(a[1]);
    if (start < 1)
        Raise(ErrInvalidCall);
    const QString s = ToString(a[0]);
    out.SetString(Given(a, n, 2) ? s.mid(start - 1, Count(a[2])) : s.mid(start - 1));
}
void InStrCommon(Args a, int n, Value& out, bool reverse)
{
    // InStr([start, ]s1, s2[, compare]); InStrRev(s1, s2[, start[, compare]])
    int first = 0;
    LONG start = reverse ? -1 : 1;
    if (!reverse && n >= 3) {
        start = ToLong(a[0]);
        first = 1;
    } else if (reverse && Given(a, n, 2)) {
        start = ToLong(a[2]);
    }
    const int compareAt = reverse ? 3 : 3;
    const bool text = Given(a, n, compareAt) && ToLong(a[compareAt]) == 1;
    if (a[first].IsNull() || a[first + 1].IsNull()) {
        out.SetNull();
        return;
    }
    const QString s = ToString(a[first]);
    const QString find = ToString(a[first + 1]);
    const Qt::CaseSensitivity cs = text ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (!reverse) {
        if (start < 1)
            Raise(ErrInvalidCall);
        if (start > s.size() + 1 && !find.isEmpty()) {
            out.SetI4(0);
            return;
        }
        if (find.isEmpty()) {
            out.SetI4(start > s.size() + 1 ? 0 : start);
            return;
        }
        out.SetI4(LONG(s.indexOf(find, start - 1, cs) + 1));
        return;
    }
    if (start == 0 || start < -1)
        Raise(ErrInvalidCall);
    const qsizetype from = start == -1 ? s.size() : std::min<qsizetype>(start, s.size());
    if (find.isEmpty()) {
        out.SetI4(LONG(from));
        return;
    }
    if (find.size() > from) {
        out.SetI4(0);
        return;
    }
    out.SetI4(LONG(s.lastIndexOf(find, from - find.size(), cs) + 1));
}
void FnInStr(Interp&, Args a, int n, Value& out) { InStrCommon(a, n, out, false); }
void FnInStrRev(Interp&, Args a, int n, Value& out) { InStrCommon(a, n, out, true); }
void FnReplace(Interp&, Args a, int n, Value& out)
{
    // Replace(s, find, with[, start[, count[, compare]]])
    if (NullArg(a[0], out))
        return;
    const QString s = ToString(a[0]);
    const QString find = Str(a[1]);
    const QString with = Str(a[2]);
    const LONG start = Given(a, n, 3) ? ToLong(a[3]) : 1;
    const LONG limit = Given(a, n, 4) ? ToLong(a[4]) : -1;
    const bool text = Given(a, n, 5) && ToLong(a[5]) == 1;
    if (start < 1 || limit < -1)
        Raise(ErrInvalidCall);
    QString rest = s.mid(start - 1);
    if (find.isEmpty() || limit == 0) {
        out.SetString(rest);
        return;
    }
    QString result;
    qsizetype at = 0;
    LONG done = 0;
    const Qt::CaseSensitivity cs = text ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (;;) {
        const qsizetype found = rest.indexOf(find, at, cs);
        if (found < 0 || (limit >= 0 && done >= limit))
            break;
        result += rest.mid(at, found - at) + with;
        at = found + find.size();
        ++done;
    }
    result += rest.mid(at);
    out.SetString(result);
}
void FnUCase(Interp&, Args a, int, Value& out)
{
    if (!NullArg(a[0], out))
        out.SetString(ToString(a[0]).toUpper());
}
void FnLCase(Interp&, Args a, int, Value& out)
{
    if (!NullArg(a[0], out))
        out.SetString(ToString(a[0]).toLower());
}
QString TrimSpaces(const QString& s, bool left, bool right)
{
    qsizetype b = 0, e = s.size();
    if (left)
        while (b < e && s[b] == u' ')
            ++b;
    if (right)
        while (e > b && s[e - 1] == u' ')
            --e;
    return s.mid(b, e - b);
}
void FnTrim(Interp&, Args a, int, Value& out)
{
    if (!NullArg(a[0], out))
        out.SetString(TrimSpaces(ToString(a[0]), true, true));
}
void FnLTrim(Interp&, Args a, int, Value& out)
{
    if (!NullArg(a[0], out))
        out.SetString(TrimSpaces(ToString(a[0]), true, false));
}
void FnRTrim(Interp&, Args a, int, Value& out)
{
    if (!NullArg(a[0], out))
        out.SetString(TrimSpaces(ToString(a[0]), false, true));
}
void FnSpace(Interp&, Args a, int, Value& out)
{
    const LONG n = Count(a[0]);
    if (n > 64 * 1024 * 1024)
        throw VbError{7, QStringLiteral("Out of memory")};
    out.SetString(QString(n, u' '));
}
void FnString(Interp&, Args a, int, Value& out)
{
    const LONG n = Count(a[0]);
    if (n > 64 * 1024 * 1024)
        throw VbError{7, QStringLiteral("Out of memory")};
    QChar c;
    if (a[1].IsString()) {
        const QString s = ToString(a[1]);
        if (s.isEmpty())
            Raise(ErrInvalidCall);
        c = s[0];
    } else {
        c = QChar(ushort(ToLong(a[1]) & 0xFF));
    }
    out.SetString(QString(n, c));
}
void FnStrReverse(Interp&, Args a, int, Value& out)
{
    QString s = ToString(a[0]);
    std::reverse(s.begin(), s.end());
    out.SetString(s);
}
void FnStrComp(Interp&, Args a, int n, Value& out)
{
    if (a[0].IsNull() || a[1].IsNull()) {
        out.SetNull();
        return;
    }
    const bool text = Given(a, n, 2) && ToLong(a[2]) == 1;
    const int c = QString::compare(ToString(a[0]), ToString(a[1]), text ? Qt::CaseInsensitive : Qt::CaseSensitive);
    out.SetI2(SHORT(c < 0 ? -1 : (c > 0 ? 1 : 0)));
}
void FnChr(Interp&, Args a, int, Value& out)
{
    const LONG c = ToLong(a[0]);
    if (c < 0 || c > 255)
        Raise(ErrInvalidCall);
    out.SetString(QString(QChar(ushort(c))));
}
void FnChrW(Interp&, Args a, int, Value& out)
{
    const LONG c = ToLong(a[0]);
    if (c < -32768 || c > 65535)
        Raise(ErrInvalidCall);
    out.SetString(QString(QChar(ushort(c))));
}
void FnAsc(Interp&, Args a, int, Value& out)
{
    const QString s = ToString(a[0]);
    if (s.isEmpty())
        Raise(ErrInvalidCall);
    out.SetI2(SHORT(s[0].unicode() < 256 ? s[0].unicode() : '?'));
}
void FnAscW(Interp&, Args a, int, Value& out)
{
    const QString s = ToString(a[0]);
    if (s.isEmpty())
        Raise(ErrInvalidCall);
    out.SetI2(SHORT(s[0].unicode()));
}
void FnSplit(Interp&, Args a, int n, Value& out)
{
    const QString s = Str(a[0]);
    const QString sep = Given(a, n, 1) ? Str(a[1]) : QStringLiteral(" ");
    const LONG limit = Given(a, n, 2) ? ToLong(a[2]) : -1;
    const bool text = Given(a, n, 3) && ToLong(a[3]) == 1;
    std::vector<Value> parts;
    if (!s.isEmpty()) {
        if (sep.isEmpty()) {
            parts.emplace_back();
            parts.back().SetString(s);
        } else {
            qsizetype at = 0;
            for (;;) {
                if (limit >= 0 && LONG(parts.size()) == limit - 1)
                    break;
                const qsizetype found = s.indexOf(sep, at, text ? Qt::CaseInsensitive : Qt::CaseSensitive);
                if (found < 0)
                    break;
                parts.emplace_back();
                parts.back().SetString(s.mid(at, found - at));
                at = found + sep.size();
            }
            if (limit != 0) {
                parts.emplace_back();
                parts.back().SetString(s.mid(at));
            }
        }
    }
    MakeArray(parts, out);
}
void FnJoin(Interp&, Args a, int n, Value& out)
{
    std::vector<CComVariant> items;
    if (!ArrayElements(ArrayArg(a[0]), items))
        Raise(ErrInvalidCall);
    const QString sep = Given(a, n, 1) ? Str(a[1]) : QStringLiteral(" ");
    QStringList parts;
    for (const CComVariant& item : items)
        parts << (item.vt == VT_NULL ? QString() : ToString(item));
    out.SetString(parts.join(sep));
}

// ---- conversions ----

void FnCStr(Interp&, Args a, int, Value& out) { out.SetString(ToString(a[0])); }
void FnCInt(Interp&, Args a, int, Value& out) { out.SetI2(ToInteger(a[0])); }
void FnCLng(Interp&, Args a, int, Value& out) { out.SetI4(ToLong(a[0])); }
void FnCDbl(Interp&, Args a, int, Value& out) { out.SetR8(ToDouble(a[0])); }
void FnCSng(Interp&, Args a, int, Value& out)
{
    const double d = ToDouble(a[0]);
    if (std::fabs(d) > std::numeric_limits<float>::max())
        Raise(ErrOverflow);
    out.Clear();
    out.vt = VT_R4;
    out.fltVal = float(d);
}
void FnCByte(Interp&, Args a, int, Value& out)
{
    const double d = RoundHalfEven(ToDouble(a[0]));
    if (d < 0 || d > 255)
        Raise(ErrOverflow);
    out.Clear();
    out.vt = VT_UI1;
    out.bVal = BYTE(d);
}
void FnCBool(Interp&, Args a, int, Value& out) { out.SetBool(ToBool(a[0])); }
void FnCDate(Interp&, Args a, int, Value& out)
{
    if (a[0].vt == VT_BSTR) {
        Value d;
        if (ParseDateLiteral(ToString(a[0]), d)) {
            out = d;
            return;
        }
    }
    out.SetDate(ToDouble(a[0]));
}
void FnHex(Interp&, Args a, int, Value& out)
{
    if (NullArg(a[0], out))
        return;
    const LONG v = ToLong(a[0]);
    out.SetString(QString::number(a[0].vt == VT_I2 || (v >= -32768 && v < 0 && a[0].vt != VT_I4) ? quint16(v) : quint32(v), 16).toUpper());
}
void FnOct(Interp&, Args a, int, Value& out)
{
    if (NullArg(a[0], out))
        return;
    const LONG v = ToLong(a[0]);
    out.SetString(QString::number(a[0].vt == VT_I2 ? quint16(v) : quint32(v), 8));
}
// Int and Fix keep the argument's type.
void Truncate(const Value& in, Value& out, bool floorIt)
{
    if (NullArg(in, out))
        return;
    if (in.vt == VT_I2 || in.vt == VT_I4 || in.vt == VT_UI1 || in.vt == VT_BOOL) {
        out.SetInteger(ToLong(in), in.vt == VT_I4);
        return;
    }
    const double d = ToDouble(in);
    const double r = floorIt ? std::floor(d) : std::trunc(d);
    if (in.vt == VT_DATE)
        out.SetDate(r);
    else
        out.SetR8(r);
}
void FnInt(Interp&, Args a, int, Value& out) { Truncate(a[0], out, true); }
void FnFix(Interp&, Args a, int, Value& out) { Truncate(a[0], out, false); }
void FnRound(Interp&, Args a, int n, Value& out)
{
    if (NullArg(a[0], out))
        return;
    const LONG places = Given(a, n, 1) ? ToLong(a[1]) : 0;
    if (places < 0)
        Raise(ErrInvalidCall);
    if ((a[0].vt == VT_I2 || a[0].vt == VT_I4) && places >= 0) {
        out = a[0];
        return;
    }
    const double d = ToDouble(a[0]);
    const double scale = std::pow(10.0, std::min<LONG>(places, 15));
    out.SetR8(RoundHalfEven(d * scale) / scale);
}

// ---- checks ----

void FnIsNumeric(Interp&, Args a, int, Value& out) { out.SetBool(a[0].vt != VT_EMPTY ? IsNumericValue(a[0]) : true); }
void FnIsEmpty(Interp&, Args a, int, Value& out) { out.SetBool(a[0].IsEmpty()); }
void FnIsNull(Interp&, Args a, int, Value& out) { out.SetBool(a[0].IsNull()); }
void FnIsObject(Interp&, Args a, int, Value& out) { out.SetBool(a[0].IsObject()); }
void FnIsArray(Interp&, Args a, int, Value& out) { out.SetBool(a[0].IsArray()); }
void FnIsDate(Interp&, Args a, int, Value& out)
{
    Value d;
    out.SetBool(a[0].vt == VT_DATE || (a[0].vt == VT_BSTR && ParseDateLiteral(ToString(a[0]), d)));
}
void FnTypeName(Interp&, Args a, int, Value& out)
{
    QString name;
    const Value& v = a[0];
    if (v.IsArray())
        name = QStringLiteral("Variant()");
    else {
        switch (v.vt) {
        case VT_EMPTY: name = QStringLiteral("Empty"); break;
        case VT_NULL: name = QStringLiteral("Null"); break;
        case VT_I2: name = QStringLiteral("Integer"); break;
        case VT_I4: name = QStringLiteral("Long"); break;
        case VT_R4: name = QStringLiteral("Single"); break;
        case VT_R8: name = QStringLiteral("Double"); break;
        case VT_CY: name = QStringLiteral("Currency"); break;
        case VT_DATE: name = QStringLiteral("Date"); break;
        case VT_BSTR: name = QStringLiteral("String"); break;
        case VT_BOOL: name = QStringLiteral("Boolean"); break;
        case VT_UI1: name = QStringLiteral("Byte"); break;
        case VT_ERROR: name = QStringLiteral("Error"); break;
        case VT_DISPATCH:
        case VT_UNKNOWN:
            name = QStringLiteral("Nothing");
            if (v.punkVal) {
                name = QStringLiteral("Object");
                CComPtr<IDispatch> d;
                if (SUCCEEDED(v.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d))) && d) {
                    CComPtr<ITypeInfo> info;
                    UINT count = 0;
                    if (SUCCEEDED(d->GetTypeInfoCount(&count)) && count && SUCCEEDED(d->GetTypeInfo(0, 0, &info)) && info) {
                        BSTR typeName = nullptr;
                        if (SUCCEEDED(info->GetDocumentation(MEMBERID_NIL, &typeName, nullptr, nullptr, nullptr))
                            && SysStringLen(typeName))
                            name = QStringFromBstr(typeName);
                        SysFreeString(typeName);
                    }
                }
            }
            break;
        default: name = QStringLiteral("Unknown"); break;
        }
    }
    out.SetString(name);
}
void FnVarType(Interp&, Args a, int, Value& out)
{
    VARTYPE t = a[0].vt;
    if (t == VT_UNKNOWN && a[0].punkVal) {
        CComPtr<IDispatch> d;
        if (SUCCEEDED(a[0].punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d))))
            t = VT_DISPATCH;
    }
    out.SetI2(SHORT(t & ~VT_BYREF));
}

// ---- math ----

void FnAbs(Interp&, Args a, int, Value& out)
{
    if (NullArg(a[0], out))
        return;
    if (a[0].vt == VT_I2 || a[0].vt == VT_I4 || a[0].vt == VT_EMPTY || a[0].vt == VT_BOOL || a[0].vt == VT_UI1) {
        out.SetInteger(std::llabs(ToLong(a[0])), a[0].vt == VT_I4);
        return;
    }
    out.SetR8(std::fabs(ToDouble(a[0])));
}
void FnSgn(Interp&, Args a, int, Value& out)
{
    const double d = ToDouble(a[0]);
    out.SetI2(SHORT(d > 0 ? 1 : (d < 0 ? -1 : 0)));
}
void FnSqr(Interp&, Args a, int, Value& out)
{
    const double d = ToDouble(a[0]);
    if (d < 0)
        Raise(ErrInvalidCall);
    out.SetR8(std::sqrt(d));
}
void FnExp(Interp&, Args a, int, Value& out)
{
    const double r = std::exp(ToDouble(a[0]));
    if (!std::isfinite(r))
        Raise(ErrOverflow);
    out.SetR8(r);
}
void FnLog(Interp&, Args a, int, Value& out)
{
    const double d = ToDouble(a[0]);
    if (d <= 0)
        Raise(ErrInvalidCall);
    out.SetR8(std::log(d));
}
void FnSin(Interp&, Args a, int, Value& out) { out.SetR8(std::sin(ToDouble(a[0]))); }
void FnCos(Interp&, Args a, int, Value& out) { out.SetR8(std::cos(ToDouble(a[0]))); }
void FnTan(Interp&, Args a, int, Value& out) { out.SetR8(std::tan(ToDouble(a[0]))); }
void FnAtn(Interp&, Args a, int, Value& out) { out.SetR8(std::atan(ToDouble(a[0]))); }
void FnRnd(Interp& in, Args a, int n, Value& out)
{
    const double arg = Given(a, n, 0) ? ToDouble(a[0]) : 1;
    if (arg != 0)
        in.randomSeed = (in.randomSeed * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFFu;
    Value single;
    single.vt = VT_R4;
    single.fltVal = float(double(in.randomSeed) / double(0x1000000));
    out = single;
}
void FnRandomize(Interp& in, Args a, int n, Value& out)
{
    in.randomSeed = Given(a, n, 0) ? unsigned(ToLong(a[0])) & 0xFFFFFFu
                                   : unsigned(QDateTime::currentMSecsSinceEpoch()) & 0xFFFFFFu;
    out.Clear();
}

// ---- dates ----

double NowDate()
{
    const QDateTime now = QDateTime::currentDateTime();
    return DateFromParts(now.date().year(), now.date().month(), now.date().day(), now.time().hour(),
                         now.time().minute(), now.time().second());
}
void FnNow(Interp&, Args, int, Value& out) { out.SetDate(NowDate()); }
void FnDate(Interp&, Args, int, Value& out) { out.SetDate(std::floor(NowDate())); }
void FnTime(Interp&, Args, int, Value& out) { out.SetDate(NowDate() - std::floor(NowDate())); }
void FnTimer(Interp&, Args, int, Value& out)
{
    const QTime t = QTime::currentTime();
    Value single;
    single.vt = VT_R4;
    single.fltVal = float(t.msecsSinceStartOfDay() / 1000.0);
    out = single;
}
double DateArg(const Value& v)
{
    if (v.vt == VT_BSTR) {
        Value d;
        if (ParseDateLiteral(ToString(v), d))
            return d.date;
    }
    return ToDouble(v);
}
QDateTime Parts(const Value& v)
{
    const double d = DateArg(v);
    const double days = std::floor(d);
    const qint64 seconds = qint64(std::llround(std::fabs(d - days) * 86400.0));
    return QDateTime(QDate(1899, 12, 30).addDays(qint64(days)), QTime(0, 0).addSecs(int(std::min<qint64>(seconds, 86399))));
}
void FnYear(Interp&, Args a, int, Value& out) { out.SetI2(SHORT(Parts(a[0]).date().year())); }
void FnMonth(Interp&, Args a, int, Value& out) { out.SetI2(SHORT(Parts(a[0]).date().month())); }
void FnDay(Interp&, Args a, int, Value& out) { out.SetI2(SHORT(Parts(a[0]).date().day())); }
void FnHour(Interp&, Args a, int, Value& out) { out.SetI2(SHORT(Parts(a[0]).time().hour())); }
void FnMinute(Interp&, Args a, int, Value& out) { out.SetI2(SHORT(Parts(a[0]).time().minute())); }
void FnSecond(Interp&, Args a, int, Value& out) { out.SetI2(SHORT(Parts(a[0]).time().second())); }
void FnWeekday(Interp&, Args a, int n, Value& out)
{
    const int first = Given(a, n, 1) ? ToLong(a[1]) : 1;  // 1 = Sunday
    const int day = Parts(a[0]).date().dayOfWeek() % 7 + 1;  // Sunday = 1
    out.SetI2(SHORT((day - (first < 1 ? 1 : first) + 7) % 7 + 1));
}
void FnDateSerial(Interp&, Args a, int, Value& out)
{
    out.SetDate(DateFromParts(ToLong(a[0]), ToLong(a[1]), ToLong(a[2])));
}
void FnTimeSerial(Interp&, Args a, int, Value& out)
{
    const double t = (ToLong(a[0]) * 3600.0 + ToLong(a[1]) * 60.0 + ToLong(a[2])) / 86400.0;
    out.SetDate(t);
}

// ---- arrays ----

void FnArray(Interp&, Args a, int n, Value& out)
{
    std::vector<Value> values(a, a + n);
    MakeArray(values, out);
}
void Bound(Args a, int n, Value& out, bool upper)
{
    SAFEARRAY* array = ArrayArg(a[0]);
    const LONG dim = Given(a, n, 1) ? ToLong(a[1]) : 1;
    if (dim < 1 || UINT(dim) > SafeArrayGetDim(array))
        Raise(ErrSubscript);
    LONG v = 0;
    if (upper)
        SafeArrayGetUBound(array, UINT(dim), &v);
    else
        SafeArrayGetLBound(array, UINT(dim), &v);
    out.SetI4(v);
}
void FnUBound(Interp&, Args a, int n, Value& out) { Bound(a, n, out, true); }
void FnLBound(Interp&, Args a, int n, Value& out) { Bound(a, n, out, false); }

// ---- objects and the user ----

void FnCreateObject(Interp&, Args a, int, Value& out)
{
    const QString progId = ToString(a[0]);
    IDispatch* object = nullptr;
    if (FAILED(CreateObjectByProgID(progId, &object)) || !object)
        Raise(ErrCantCreate, progId);
    out.SetObject(object);
}
void FnMsgBox(Interp&, Args a, int n, Value& out)
{
    const QString text = Str(a[0]);
    const unsigned flags = Given(a, n, 1) ? unsigned(ToLong(a[1])) : 0u;
    const QString title = Given(a, n, 2) ? Str(a[2]) : MessageBoxCaption();
    out.SetI2(SHORT(MessageBox(text, title, flags)));
}

const Builtin kBuiltins[] = {
    {u"abs", 1, 1, FnAbs},           {u"array", 0, -1, FnArray},        {u"asc", 1, 1, FnAsc},
    {u"ascw", 1, 1, FnAscW},         {u"atn", 1, 1, FnAtn},             {u"cbool", 1, 1, FnCBool},
    {u"cbyte", 1, 1, FnCByte},       {u"cdate", 1, 1, FnCDate},         {u"cdbl", 1, 1, FnCDbl},
    {u"chr", 1, 1, FnChr},           {u"chrw", 1, 1, FnChrW},           {u"cint", 1, 1, FnCInt},
    {u"clng", 1, 1, FnCLng},         {u"cos", 1, 1, FnCos},             {u"createobject", 1, 2, FnCreateObject},
    {u"csng", 1, 1, FnCSng},         {u"cstr", 1, 1, FnCStr},           {u"date", 0, 0, FnDate},
    {u"dateserial", 3, 3, FnDateSerial}, {u"day", 1, 1, FnDay},         {u"exp", 1, 1, FnExp},
    {u"fix", 1, 1, FnFix},           {u"hex", 1, 1, FnHex},             {u"hour", 1, 1, FnHour},
    {u"instr", 2, 4, FnInStr},       {u"instrrev", 2, 4, FnInStrRev},   {u"int", 1, 1, FnInt},
    {u"isarray", 1, 1, FnIsArray},   {u"isdate", 1, 1, FnIsDate},       {u"isempty", 1, 1, FnIsEmpty},
    {u"isnull", 1, 1, FnIsNull},     {u"isnumeric", 1, 1, FnIsNumeric}, {u"isobject", 1, 1, FnIsObject},
    {u"join", 1, 2, FnJoin},         {u"lbound", 1, 2, FnLBound},       {u"lcase", 1, 1, FnLCase},
    {u"left", 2, 2, FnLeft},         {u"len", 1, 1, FnLen},             {u"log", 1, 1, FnLog},
    {u"ltrim", 1, 1, FnLTrim},       {u"mid", 2, 3, FnMid},             {u"minute", 1, 1, FnMinute},
    {u"month", 1, 1, FnMonth},       {u"msgbox", 1, 3, FnMsgBox},       {u"now", 0, 0, FnNow},
    {u"oct", 1, 1, FnOct},           {u"randomize", 0, 1, FnRandomize}, {u"replace", 3, 6, FnReplace},
    {u"right", 2, 2, FnRight},       {u"rnd", 0, 1, FnRnd},             {u"round", 1, 2, FnRound},
    {u"rtrim", 1, 1, FnRTrim},       {u"second", 1, 1, FnSecond},       {u"sgn", 1, 1, FnSgn},
    {u"sin", 1, 1, FnSin},           {u"space", 1, 1, FnSpace},         {u"split", 1, 4, FnSplit},
    {u"sqr", 1, 1, FnSqr},           {u"strcomp", 2, 3, FnStrComp},     {u"string", 2, 2, FnString},
    {u"strreverse", 1, 1, FnStrReverse}, {u"tan", 1, 1, FnTan},         {u"time", 0, 0, FnTime},
    {u"timer", 0, 0, FnTimer},       {u"timeserial", 3, 3, FnTimeSerial}, {u"trim", 1, 1, FnTrim},
    {u"typename", 1, 1, FnTypeName}, {u"ubound", 1, 2, FnUBound},       {u"ucase", 1, 1, FnUCase},
    {u"vartype", 1, 1, FnVarType},   {u"weekday", 1, 2, FnWeekday},     {u"year", 1, 1, FnYear},
};

} // namespace

const Builtin* FindBuiltin(const QString& lowerName)
{
    static const QHash<QString, const Builtin*> table = [] {
        QHash<QString, const Builtin*> t;
        for (const Builtin& b : kBuiltins)
            t.insert(QString::fromUtf16(b.name), &b);
        return t;
    }();
    return table.value(lowerName);
}

bool FindConstant(const QString& lowerName, Value& out)
{
    static const QHash<QString, int> numbers = {
        {QStringLiteral("vbokonly"), 0},       {QStringLiteral("vbokcancel"), 1},   {QStringLiteral("vbabortretryignore"), 2},
        {QStringLiteral("vbyesnocancel"), 3},  {QStringLiteral("vbyesno"), 4},      {QStringLiteral("vbretrycancel"), 5},
        {QStringLiteral("vbcritical"), 16},    {QStringLiteral("vbquestion"), 32},  {QStringLiteral("vbexclamation"), 48},
        {QStringLiteral("vbinformation"), 64}, {QStringLiteral("vbok"), 1},         {QStringLiteral("vbcancel"), 2},
        {QStringLiteral("vbabort"), 3},        {QStringLiteral("vbretry"), 4},      {QStringLiteral("vbignore"), 5},
        {QStringLiteral("vbyes"), 6},          {QStringLiteral("vbno"), 7},         {QStringLiteral("vbbinarycompare"), 0},
        {QStringLiteral("vbtextcompare"), 1},  {QStringLiteral("vbsunday"), 1},     {QStringLiteral("vbmonday"), 2},
        {QStringLiteral("vbtuesday"), 3},      {QStringLiteral("vbwednesday"), 4},  {QStringLiteral("vbthursday"), 5},
        {QStringLiteral("vbfriday"), 6},       {QStringLiteral("vbsaturday"), 7},   {QStringLiteral("vbempty"), 0},
        {QStringLiteral("vbnull"), 1},         {QStringLiteral("vbinteger"), 2},    {QStringLiteral("vblong"), 3},
        {QStringLiteral("vbsingle"), 4},       {QStringLiteral("vbdouble"), 5},     {QStringLiteral("vbcurrency"), 6},
        {QStringLiteral("vbdate"), 7},         {QStringLiteral("vbstring"), 8},     {QStringLiteral("vbobject"), 9},
        {QStringLiteral("vberror"), 10},       {QStringLiteral("vbboolean"), 11},   {QStringLiteral("vbvariant"), 12},
        {QStringLiteral("vbbyte"), 17},        {QStringLiteral("vbarray"), 8192},   {QStringLiteral("vbusedefault"), -2},
        {QStringLiteral("vbtrue"), -1},        {QStringLiteral("vbfalse"), 0},      {QStringLiteral("vbobjecterror"), int(0x80040000)},
    };
    static const QHash<QString, QString> texts = {
        {QStringLiteral("vbcrlf"), QStringLiteral("\r\n")}, {QStringLiteral("vbnewline"), QStringLiteral("\r\n")},
        {QStringLiteral("vbcr"), QStringLiteral("\r")},     {QStringLiteral("vblf"), QStringLiteral("\n")},
        {QStringLiteral("vbtab"), QStringLiteral("\t")},    {QStringLiteral("vbnullstring"), QString()},
        {QStringLiteral("vbnullchar"), QString(QChar(0))}, {QStringLiteral("vbformfeed"), QStringLiteral("\f")},
        {QStringLiteral("vbverticaltab"), QStringLiteral("\v")},
    };
    if (auto it = numbers.find(lowerName); it != numbers.end()) {
        out.SetInteger(it.value(), lowerName == u"vbobjecterror");
        return true;
    }
    if (auto it = texts.find(lowerName); it != texts.end()) {
        out.SetString(it.value());
        return true;
    }
    return false;
}

} // namespace vbs
