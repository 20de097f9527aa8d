// The built-in functions and named constants of VBScript.

#include "platform/scripting/VBScriptAst.h"

#include "platform/msgbox/MessageBoxService.h"
#include "platform/scripting/ScriptValues.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QRegularExpression>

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
// The one-character case mapping of a character. QChar leaves U+0130 alone
// for lower case, its full mapping being two characters; its own is "i".
char32_t SimpleCase(char32_t c, bool upper)
{
    if (upper)
        return QChar::toUpper(c);
    return c == 0x130 ? char32_t(u'i') : QChar::toLower(c);
}

// Each character maps to one character ("\u00DF" stays, U+0130 becomes "i"),
// so the text keeps its length; a surrogate pair maps as the one character it is.
QString MapCase(const QString& text, bool upper)
{
    QString mapped = text;
    for (qsizetype i = 0; i < mapped.size(); ++i) {
        const QChar c = mapped[i];
        if (c.isHighSurrogate() && i + 1 < mapped.size() && mapped[i + 1].isLowSurrogate()) {
            const char32_t to = SimpleCase(QChar::surrogateToUcs4(c, mapped[i + 1]), upper);
            if (QChar::requiresSurrogates(to)) {
                mapped[i] = QChar(QChar::highSurrogate(to));
                mapped[i + 1] = QChar(QChar::lowSurrogate(to));
            }
            ++i;
            continue;
        }
        const char32_t to = SimpleCase(c.unicode(), upper);
        if (!QChar::requiresSurrogates(to))
            mapped[i] = QChar(char16_t(to));
    }
    return mapped;
}
void FnUCase(Interp&, Args a, int, Value& out)
{
    if (!NullArg(a[0], out))
        out.SetString(MapCase(ToString(a[0]), true));
}
void FnLCase(Interp&, Args a, int, Value& out)
{
    if (!NullArg(a[0], out))
        out.SetString(MapCase(ToString(a[0]), false));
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
                CComPtr<INamedObject> own;
                if (SUCCEEDED(v.punkVal->QueryInterface(IID_INamedObject, reinterpret_cast<void**>(&own))) && own) {
                    name = own->TypeName();
                    break;
                }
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
    const double days = std::trunc(d);  // the time of day counts away from 12/30/1899 on both sides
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
    LONG year = ToLong(a[0]);
    if (year >= 0 && year <= 99)
        year += 1900;  // the years 0 to 99 are 1900 to 1999
    out.SetDate(DateFromParts(year, ToLong(a[1]), ToLong(a[2])));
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
    if (IsUnsized(array) || dim < 1 || UINT(dim) > SafeArrayGetDim(array))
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

// ---- more conversions and byte strings ----

void FnCCur(Interp&, Args a, int, Value& out)
{
    SetCurrencyUnits(ToCurrencyUnits(a[0]), out);
}
// Byte strings: the text's UTF-16 code units as little-endian bytes.
QByteArray Bytes(const QString& s)
{
    QByteArray b;
    b.reserve(s.size() * 2);
    for (QChar c : s) {
        b.append(char(c.unicode() & 0xFF));
        b.append(char(c.unicode() >> 8));
    }
    return b;
}
QString FromBytes(const QByteArray& b)
{
    QString s;
    for (qsizetype i = 0; i < b.size(); i += 2) {
        const ushort lo = uchar(b[i]);
        const ushort hi = i + 1 < b.size() ? uchar(b[i + 1]) : 0;
        s += QChar(ushort(lo | (hi << 8)));
    }
    return s;
}
void FnLenB(Interp&, Args a, int, Value& out)
{
    if (!NullArg(a[0], out))
        out.SetI4(LONG(ToString(a[0]).size() * 2));
}
void FnAscB(Interp&, Args a, int, Value& out)
{
    const QString s = ToString(a[0]);
    if (s.isEmpty())
        Raise(ErrInvalidCall);
    out.SetI2(SHORT(s[0].unicode() & 0xFF));
}
void FnChrB(Interp&, Args a, int, Value& out)
{
    const LONG c = ToLong(a[0]);
    if (c < 0 || c > 255)
        Raise(ErrInvalidCall);
    out.SetString(QString(QChar(ushort(c))));
}
void FnLeftB(Interp&, Args a, int, Value& out)
{
    if (!NullArg(a[0], out))
        out.SetString(FromBytes(Bytes(ToString(a[0])).left(Count(a[1]))));
}
void FnRightB(Interp&, Args a, int, Value& out)
{
    if (!NullArg(a[0], out))
        out.SetString(FromBytes(Bytes(ToString(a[0])).right(Count(a[1]))));
}
void FnMidB(Interp&, Args a, int n, Value& out)
{
    if (NullArg(a[0], out))
        return;
    const LONG start = ToLong(a[1]);
    if (start < 1)
        Raise(ErrInvalidCall);
    const QByteArray b = Bytes(ToString(a[0]));
    out.SetString(FromBytes(Given(a, n, 2) ? b.mid(start - 1, Count(a[2])) : b.mid(start - 1)));
}
void FnInStrB(Interp&, Args a, int n, Value& out)
{
    int first = 0;
    LONG start = 1;
    if (n >= 3) {
        start = ToLong(a[0]);
        first = 1;
    }
    if (a[first].IsNull() || a[first + 1].IsNull()) {
        out.SetNull();
        return;
    }
    if (start < 1)
        Raise(ErrInvalidCall);
    const QByteArray s = Bytes(ToString(a[first]));
    const QByteArray find = Bytes(ToString(a[first + 1]));
    if (find.isEmpty()) {
        out.SetI4(start > s.size() + 1 ? 0 : start);
        return;
    }
    out.SetI4(LONG(s.indexOf(find, start - 1) + 1));
}

// ---- formatting (the conventions of English (United States)) ----

// Tristate arguments: -2 (vbUseDefault) takes the default.
bool Tristate(const Value* a, int n, int i, bool fallback)
{
    if (!Given(a, n, i))
        return fallback;
    const LONG v = ToLong(a[i]);
    if (v == -2)
        return fallback;
    if (v != -1 && v != 0)
        Raise(ErrInvalidCall);
    return v == -1;
}

// |v| rounded half away from zero to digits decimals, from its 15 significant
// digits: the integer digits and the decimals.
void RoundedDigits(double v, int digits, QString& whole, QString& fraction)
{
    const QString e = QString::number(std::fabs(v), 'e', 14);  // d.dddddddddddddde+XX
    QString mantissa = e.left(1) + e.mid(2, 14);
    int exponent = e.mid(e.indexOf(u'e') + 1).toInt();
    if (std::fabs(v) == 0)
        exponent = 0, mantissa = QString(15, u'0');
    // The number is 0.mantissa * 10^(exponent + 1); keep exponent + 1 + digits digits.
    const int keep = exponent + 1 + digits;
    if (keep < 0) {
        mantissa = QStringLiteral("0");
        exponent = 0;
    } else if (keep < mantissa.size()) {
        const bool up = mantissa[keep] >= u'5';
        mantissa.truncate(keep);
        if (up) {
            int i = keep - 1;
            for (; i >= 0; --i) {
                if (mantissa[i] == u'9') {
                    mantissa[i] = u'0';
                } else {
                    mantissa[i] = QChar(mantissa[i].unicode() + 1);
                    break;
                }
            }
            if (i < 0) {
                mantissa.prepend(u'1');
                ++exponent;
            }
        }
        if (mantissa.isEmpty()) {
            mantissa = QStringLiteral("0");
            exponent = digits > 0 ? -digits - 1 : 0;
        }
    }
    // Place the decimal point.
    const int point = exponent + 1;  // digits before the point
    QString all = mantissa;
    if (point <= 0) {
        all = QString(-point, u'0') + all;
        whole = QStringLiteral("0");
        fraction = all;
    } else {
        if (all.size() < point)
            all += QString(point - all.size(), u'0');
        whole = all.left(point);
        fraction = all.mid(point);
    }
    while (whole.size() > 1 && whole[0] == u'0')
        whole.remove(0, 1);
    if (fraction.size() < digits)
        fraction += QString(digits - fraction.size(), u'0');
    fraction.truncate(digits);
}

// FormatNumber, FormatCurrency and FormatPercent:
// (expression, digits, leading digit, parentheses, grouping).
QString FormatFixed(double v, const Value* a, int n, const QString& prefix, const QString& suffix, bool parensDefault)
{
    LONG digits = Given(a, n, 1) ? ToLong(a[1]) : -1;
    if (digits == -1)
        digits = 2;
    if (digits < 0 || digits > 255)
        Raise(ErrInvalidCall);
    const bool leading = Tristate(a, n, 2, true);
    const bool parens = Tristate(a, n, 3, parensDefault);
    const bool group = Tristate(a, n, 4, true);
    QString whole, fraction;
    RoundedDigits(v, int(digits), whole, fraction);
    if (group) {
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, u',');
    }
    if (whole == u"0" && !leading)
        whole.clear();
    QString body = prefix + whole + (digits > 0 ? u'.' + fraction : QString()) + suffix;
    const bool zero = (whole.isEmpty() || whole == u"0") && !fraction.contains(QRegularExpression(QStringLiteral("[1-9]")));
    if (v < 0 && !zero)
        body = parens ? u'(' + body + u')' : u'-' + body;
    return body;
}
void FnFormatNumber(Interp&, Args a, int n, Value& out)
{
    out.SetString(FormatFixed(ToDouble(a[0]), a, n, QString(), QString(), false));
}
void FnFormatCurrency(Interp&, Args a, int n, Value& out)
{
    out.SetString(FormatFixed(ToDouble(a[0]), a, n, QStringLiteral("$"), QString(), true));
}
void FnFormatPercent(Interp&, Args a, int n, Value& out)
{
    out.SetString(FormatFixed(ToDouble(a[0]) * 100.0, a, n, QString(), QStringLiteral("%"), false));
}

// ---- dates: an OLE date counts days from 12/30/1899, its fraction the time
// of day whatever the sign of the days ----

// A date as seconds on a straight line (so that differences work across 1899).
qint64 LinearSeconds(double date)
{
    const double days = std::trunc(date);
    const double time = std::fabs(date - days);
    return qint64(days) * 86400 + qint64(std::llround(time * 86400.0));
}
double FromLinearSeconds(qint64 seconds)
{
    qint64 days = seconds / 86400;
    qint64 rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    const double time = double(rest) / 86400.0;
    return days >= 0 ? double(days) + time : double(days) - time;
}
QDate DateOf(double date)
{
    qint64 seconds = LinearSeconds(date);
    qint64 days = seconds / 86400;
    if (seconds % 86400 < 0)
        --days;
    return QDate(1899, 12, 30).addDays(days);
}
int SecondsOfDay(double date)
{
    const qint64 s = LinearSeconds(date) % 86400;
    return int(s < 0 ? s + 86400 : s);
}
void CheckDateRange(double date)
{
    if (!(date >= -657434.0 && date < 2958466.0))
        Raise(ErrInvalidCall);
}
double DateValueOf(const Value& v)
{
    if (v.IsNull())
        Raise(ErrInvalidNull);
    if (v.vt == VT_BSTR) {
        Value d;
        if (!ParseDateLiteral(ToString(v), d))
            Raise(ErrTypeMismatch);
        return d.date;
    }
    if (v.vt == VT_DATE)
        return v.date;
    return ToDouble(v);
}
double Serial(const QDate& date, int secondsOfDay)
{
    return FromLinearSeconds(qint64(QDate(1899, 12, 30).daysTo(date)) * 86400 + secondsOfDay);
}
int FirstDayArg(const Value* a, int n, int i)
{
    const LONG d = Given(a, n, i) ? ToLong(a[i]) : 1;
    if (d < 0 || d > 7)
        Raise(ErrInvalidCall);
    return d == 0 ? 1 : int(d);
}
// 1 = the first day of the week.
int WeekdayFrom(const QDate& date, int firstDay)
{
    const int sundayBased = date.dayOfWeek() % 7 + 1;  // Sunday = 1
    return (sundayBased - firstDay + 7) % 7 + 1;
}
int WeekOfYear(const QDate& date, int firstDay, int firstWeek)
{
    const QDate jan1(date.year(), 1, 1);
    const int offset = WeekdayFrom(jan1, firstDay) - 1;  // days of the week before Jan 1
    QDate start = jan1.addDays(-offset);                 // vbFirstJan1
    if (firstWeek == 3 && offset != 0)                   // vbFirstFullWeek
        start = start.addDays(7);
    if (firstWeek == 2 && offset > 3)                    // vbFirstFourDays
        start = start.addDays(7);
    if (date < start)
        return WeekOfYear(QDate(date.year() - 1, 12, 31), firstDay, firstWeek);
    return int(start.daysTo(date) / 7 + 1);
}
int IntervalOf(const Value& v)
{
    const QString s = ToString(v).toLower();
    static const char16_t* const names[] = {u"yyyy", u"q", u"m", u"y", u"d", u"w", u"ww", u"h", u"n", u"s"};
    for (int i = 0; i < 10; ++i)
        if (s == QStringView(names[i]))
            return i;
    Raise(ErrInvalidCall);
}
enum { IYear, IQuarter, IMonth, IDayOfYear, IDay, IWeekday, IWeek, IHour, IMinute, ISecond };

void FnDateAdd(Interp&, Args a, int, Value& out)
{
    if (a[1].IsNull() || a[2].IsNull())
        Raise(ErrInvalidNull);
    const int interval = IntervalOf(a[0]);
    const double number = std::trunc(ToDouble(a[1]));
    const double date = DateValueOf(a[2]);
    if (std::fabs(number) > 1e9)
        Raise(ErrInvalidCall);
    const qint64 k = qint64(number);
    double result = 0;
    switch (interval) {
    case IYear:
    case IQuarter:
    case IMonth: {
        const qint64 months = interval == IYear ? k * 12 : interval == IQuarter ? k * 3 : k;
        result = Serial(DateOf(date).addMonths(int(months)), SecondsOfDay(date));
        break;
    }
    case IDayOfYear:
    case IDay:
    case IWeekday:
    case IWeek: {
        const qint64 days = interval == IWeek ? k * 7 : k;
        result = FromLinearSeconds(LinearSeconds(date) + days * 86400);
        break;
    }
    default: {
        const qint64 unit = interval == IHour ? 3600 : interval == IMinute ? 60 : 1;
        result = FromLinearSeconds(LinearSeconds(date) + k * unit);
        break;
    }
    }
    CheckDateRange(result);
    out.SetDate(result);
}

qint64 FloorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

void FnDateDiff(Interp&, Args a, int n, Value& out)
{
    if (a[1].IsNull() || a[2].IsNull()) {
        out.SetNull();
        return;
    }
    const int interval = IntervalOf(a[0]);
    const double d1 = DateValueOf(a[1]);
    const double d2 = DateValueOf(a[2]);
    const int firstDay = FirstDayArg(a, n, 3);
    const QDate x = DateOf(d1), y = DateOf(d2);
    const qint64 s1 = LinearSeconds(d1), s2 = LinearSeconds(d2);
    long long r = 0;
    switch (interval) {
    case IYear: r = y.year() - x.year(); break;
    case IQuarter: r = (y.year() * 4 + (y.month() - 1) / 3) - (x.year() * 4 + (x.month() - 1) / 3); break;
    case IMonth: r = (y.year() * 12 + y.month()) - (x.year() * 12 + x.month()); break;
    case IDayOfYear:
    case IDay: r = x.daysTo(y); break;
    case IWeekday: r = x.daysTo(y) / 7; break;
    case IWeek: {
        const QDate wx = x.addDays(-(WeekdayFrom(x, firstDay) - 1));
        const QDate wy = y.addDays(-(WeekdayFrom(y, firstDay) - 1));
        r = wx.daysTo(wy) / 7;
        break;
    }
    case IHour: r = FloorDiv(s2, 3600) - FloorDiv(s1, 3600); break;
    case IMinute: r = FloorDiv(s2, 60) - FloorDiv(s1, 60); break;
    default: r = s2 - s1; break;
    }
    out.SetInteger(r, true);
}

void FnDatePart(Interp&, Args a, int n, Value& out)
{
    if (a[1].IsNull()) {
        out.SetNull();
        return;
    }
    const int interval = IntervalOf(a[0]);
    const double date = DateValueOf(a[1]);
    const int firstDay = FirstDayArg(a, n, 2);
    LONG firstWeek = Given(a, n, 3) ? ToLong(a[3]) : 1;
    if (firstWeek < 0 || firstWeek > 3)
        Raise(ErrInvalidCall);
    if (firstWeek == 0)
        firstWeek = 1;
    const QDate d = DateOf(date);
    const int secs = SecondsOfDay(date);
    int r = 0;
    switch (interval) {
    case IYear: r = d.year(); break;
    case IQuarter: r = (d.month() - 1) / 3 + 1; break;
    case IMonth: r = d.month(); break;
    case IDayOfYear: r = d.dayOfYear(); break;
    case IDay: r = d.day(); break;
    case IWeekday: r = WeekdayFrom(d, firstDay); break;
    case IWeek: r = WeekOfYear(d, firstDay, int(firstWeek)); break;
    case IHour: r = secs / 3600; break;
    case IMinute: r = secs / 60 % 60; break;
    default: r = secs % 60; break;
    }
    out.SetI2(SHORT(r));
}

void FnDateValue(Interp&, Args a, int, Value& out)
{
    if (NullArg(a[0], out))
        return;
    const double date = DateValueOf(a[0]);
    out.SetDate(Serial(DateOf(date), 0));
}
void FnTimeValue(Interp&, Args a, int, Value& out)
{
    if (NullArg(a[0], out))
        return;
    out.SetDate(SecondsOfDay(DateValueOf(a[0])) / 86400.0);
}

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

void FnMonthName(Interp&, Args a, int n, Value& out)
{
    const LONG m = ToLong(a[0]);
    if (m < 1 || m > 12)
        Raise(ErrInvalidCall);
    const QString name = QString::fromLatin1(kMonths[m - 1]);
    out.SetString(Given(a, n, 1) && ToBool(a[1]) ? name.left(3) : name);
}
void FnWeekdayName(Interp&, Args a, int n, Value& out)
{
    const LONG w = ToLong(a[0]);
    if (w < 1 || w > 7)
        Raise(ErrInvalidCall);
    const int firstDay = FirstDayArg(a, n, 2);
    const QString name = QString::fromLatin1(kDays[(w - 1 + firstDay - 1) % 7]);
    out.SetString(Given(a, n, 1) && ToBool(a[1]) ? name.left(3) : name);
}

QString TimeText(int secs, bool seconds)
{
    const int hour = secs / 3600, minute = secs / 60 % 60, second = secs % 60;
    const int h12 = hour % 12 == 0 ? 12 : hour % 12;
    QString text = QString::number(h12) + u':' + QStringLiteral("%1").arg(minute, 2, 10, QLatin1Char('0'));
    if (seconds)
        text += u':' + QStringLiteral("%1").arg(second, 2, 10, QLatin1Char('0'));
    return text + (hour < 12 ? QStringLiteral(" AM") : QStringLiteral(" PM"));
}
void FnFormatDateTime(Interp&, Args a, int n, Value& out)
{
    if (a[0].IsNull())
        Raise(ErrInvalidNull);
    const double date = DateValueOf(a[0]);
    const LONG format = Given(a, n, 1) ? ToLong(a[1]) : 0;
    const QDate d = DateOf(date);
    const int secs = SecondsOfDay(date);
    switch (format) {
    case 0: out.SetString(DateToString(date)); return;
    case 1:
        out.SetString(QStringLiteral("%1, %2 %3, %4")
                          .arg(QString::fromLatin1(kDays[d.dayOfWeek() % 7]), QString::fromLatin1(kMonths[d.month() - 1]))
                          .arg(d.day())
                          .arg(d.year()));
        return;
    case 2: out.SetString(QStringLiteral("%1/%2/%3").arg(d.month()).arg(d.day()).arg(d.year())); return;
    case 3: out.SetString(TimeText(secs, true)); return;
    case 4:
        out.SetString(QStringLiteral("%1:%2").arg(secs / 3600, 2, 10, QLatin1Char('0')).arg(secs / 60 % 60, 2, 10, QLatin1Char('0')));
        return;
    default: Raise(ErrInvalidCall);
    }
}

// ---- the rest ----

void FnRGB(Interp&, Args a, int, Value& out)
{
    LONG c[3];
    for (int i = 0; i < 3; ++i) {
        c[i] = ToLong(a[i]);
        if (c[i] < 0)
            Raise(ErrInvalidCall);
        c[i] = std::min<LONG>(c[i], 255);
    }
    out.SetI4(c[0] + c[1] * 256 + c[2] * 65536);
}

void FnFilter(Interp&, Args a, int n, Value& out)
{
    std::vector<CComVariant> items;
    if (!ArrayElements(ArrayArg(a[0]), items))
        Raise(ErrTypeMismatch);
    if (a[1].IsNull())
        Raise(ErrInvalidNull);
    const QString find = ToString(a[1]);
    const bool include = !Given(a, n, 2) || ToBool(a[2]);
    const bool text = Given(a, n, 3) && ToLong(a[3]) == 1;
    std::vector<Value> kept;
    for (const CComVariant& item : items) {
        if (item.vt == VT_NULL)
            Raise(ErrInvalidNull);
        const QString s = ToString(item);
        if (s.contains(find, text ? Qt::CaseInsensitive : Qt::CaseSensitive) == include) {
            kept.emplace_back();
            kept.back().SetString(s);
        }
    }
    MakeArray(kept, out);
}

void FnGetRef(Interp& in, Args a, int, Value& out)
{
    Proc* proc = in.env.procs.value(ToString(a[0]).toLower());
    if (!proc)
        Raise(ErrInvalidCall);
    out.SetObject(NewProcRef(in, *proc));
}

void FnScriptEngine(Interp&, Args, int, Value& out) { out.SetString(QStringLiteral("VBScript")); }
void FnScriptEngineMajorVersion(Interp&, Args, int, Value& out) { out.SetI4(5); }
void FnScriptEngineMinorVersion(Interp&, Args, int, Value& out) { out.SetI4(8); }
void FnScriptEngineBuildVersion(Interp&, Args, int, Value& out) { out.SetI4(1); }

bool Unreserved(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')
           || QStringView(u"@*_+-./").contains(c);
}
void FnEscape(Interp&, Args a, int, Value& out)
{
    if (NullArg(a[0], out))
        return;
    QString r;
    for (QChar c : ToString(a[0])) {
        if (Unreserved(c))
            r += c;
        else if (c.unicode() < 256)
            r += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            r += QStringLiteral("%u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper().replace(QStringLiteral("%U"), QStringLiteral("%u"));
    }
    out.SetString(r);
}
void FnUnescape(Interp&, Args a, int, Value& out)
{
    if (NullArg(a[0], out))
        return;
    const QString s = ToString(a[0]);
    QString r;
    auto hex = [&](qsizetype at, int count, ushort& v) {
        if (at + count > s.size())
            return false;
        bool ok = false;
        v = s.mid(at, count).toUShort(&ok, 16);
        for (qsizetype k = at; k < at + count; ++k)
            ok = ok && QStringView(u"0123456789abcdefABCDEF").contains(s[k]);
        return ok;
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        ushort v = 0;
        if (s[i] == u'%' && i + 1 < s.size() && s[i + 1] == u'u' && hex(i + 2, 4, v)) {
            r += QChar(v);
            i += 5;
        } else if (s[i] == u'%' && hex(i + 1, 2, v)) {
            r += QChar(v);
            i += 2;
        } else {
            r += s[i];
        }
    }
    out.SetString(r);
}

void FnInputBox(Interp&, Args a, int n, Value& out)
{
    const QString prompt = Str(a[0]);
    const QString title = Given(a, n, 1) ? Str(a[1]) : MessageBoxCaption();
    QString text = Given(a, n, 2) ? Str(a[2]) : QString();
    if (GetMessageBoxService()->Input(prompt, title, text) != IDOK)
        text.clear();  // Cancel gives the empty text
    out.SetString(text);
}

void FnEval(Interp& in, Args a, int, Value& out)
{
    in.RunText(Str(a[0]), false, true, &out);
}

void FnGetLocale(Interp&, Args, int, Value& out) { out.SetI4(1033); }
void FnSetLocale(Interp&, Args a, int n, Value& out)
{
    // Dates, numbers and texts follow English (United States) only.
    if (Given(a, n, 0)) {
        const Value& v = a[0];
        const QString name = v.vt == VT_BSTR ? ToString(v).toLower() : QString();
        const bool ok = v.vt == VT_BSTR ? (name.isEmpty() || name == u"en-us") : (ToLong(v) == 0 || ToLong(v) == 1033);
        if (!ok)
            Raise(ErrInvalidCall);
    }
    out.SetI4(1033);
}
void FnGetObject(Interp&, Args a, int n, Value& out)
{
    // No files or running objects to bind to: an empty path with a class makes a new object.
    const QString path = Given(a, n, 0) ? Str(a[0]) : QString();
    if (!path.isEmpty() || !Given(a, n, 1))
        Raise(ErrCantCreate, path);
    const QString progId = Str(a[1]);
    IDispatch* object = nullptr;
    if (FAILED(CreateObjectByProgID(progId, &object)) || !object)
        Raise(ErrCantCreate, progId);
    out.SetObject(object);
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
    {u"ascb", 1, 1, FnAscB},         {u"ccur", 1, 1, FnCCur},           {u"chrb", 1, 1, FnChrB},
    {u"dateadd", 3, 3, FnDateAdd},   {u"datediff", 3, 5, FnDateDiff},   {u"datepart", 2, 4, FnDatePart},
    {u"datevalue", 1, 1, FnDateValue}, {u"escape", 1, 1, FnEscape},     {u"eval", 1, 1, FnEval},
    {u"filter", 2, 4, FnFilter},     {u"formatcurrency", 1, 5, FnFormatCurrency},
    {u"formatdatetime", 1, 2, FnFormatDateTime}, {u"formatnumber", 1, 5, FnFormatNumber},
    {u"formatpercent", 1, 5, FnFormatPercent}, {u"getlocale", 0, 0, FnGetLocale},
    {u"getobject", 0, 2, FnGetObject}, {u"getref", 1, 1, FnGetRef},     {u"inputbox", 1, 7, FnInputBox},
    {u"instrb", 2, 4, FnInStrB},     {u"leftb", 2, 2, FnLeftB},         {u"lenb", 1, 1, FnLenB},
    {u"midb", 2, 3, FnMidB},         {u"monthname", 1, 2, FnMonthName}, {u"rgb", 3, 3, FnRGB},
    {u"rightb", 2, 2, FnRightB},     {u"scriptengine", 0, 0, FnScriptEngine},
    {u"scriptenginebuildversion", 0, 0, FnScriptEngineBuildVersion},
    {u"scriptenginemajorversion", 0, 0, FnScriptEngineMajorVersion},
    {u"scriptengineminorversion", 0, 0, FnScriptEngineMinorVersion},
    {u"setlocale", 0, 1, FnSetLocale}, {u"timevalue", 1, 1, FnTimeValue}, {u"unescape", 1, 1, FnUnescape},
    {u"weekdayname", 1, 3, FnWeekdayName},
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
        {QStringLiteral("vbdataobject"), 13},  {QStringLiteral("vbdecimal"), 14},   {QStringLiteral("vbusesystemdayofweek"), 0},
        {QStringLiteral("vbusesystem"), 0},    {QStringLiteral("vbfirstjan1"), 1},  {QStringLiteral("vbfirstfourdays"), 2},
        {QStringLiteral("vbfirstfullweek"), 3}, {QStringLiteral("vbgeneraldate"), 0}, {QStringLiteral("vblongdate"), 1},
        {QStringLiteral("vbshortdate"), 2},    {QStringLiteral("vblongtime"), 3},   {QStringLiteral("vbshorttime"), 4},
        {QStringLiteral("vbblack"), 0},        {QStringLiteral("vbred"), 0xFF},     {QStringLiteral("vbgreen"), 0xFF00},
        {QStringLiteral("vbyellow"), 0xFFFF},  {QStringLiteral("vbblue"), 0xFF0000}, {QStringLiteral("vbmagenta"), 0xFF00FF},
        {QStringLiteral("vbcyan"), 0xFFFF00},  {QStringLiteral("vbwhite"), 0xFFFFFF}, {QStringLiteral("vbdefaultbutton1"), 0},
        {QStringLiteral("vbdefaultbutton2"), 256}, {QStringLiteral("vbdefaultbutton3"), 512}, {QStringLiteral("vbdefaultbutton4"), 768},
        {QStringLiteral("vbapplicationmodal"), 0}, {QStringLiteral("vbsystemmodal"), 4096}, {QStringLiteral("vbmsgboxhelpbutton"), 16384},
        {QStringLiteral("vbmsgboxsetforeground"), 65536}, {QStringLiteral("vbmsgboxright"), 524288},
        {QStringLiteral("vbmsgboxrtlreading"), 1048576},
    };
    static const QHash<QString, QString> texts = {
        {QStringLiteral("vbcrlf"), QStringLiteral("\r\n")}, {QStringLiteral("vbnewline"), QStringLiteral("\r\n")},
        {QStringLiteral("vbcr"), QStringLiteral("\r")},     {QStringLiteral("vblf"), QStringLiteral("\n")},
        {QStringLiteral("vbtab"), QStringLiteral("\t")},    {QStringLiteral("vbnullstring"), QString()},
        {QStringLiteral("vbnullchar"), QString(QChar(0))}, {QStringLiteral("vbformfeed"), QStringLiteral("\f")},
        {QStringLiteral("vbverticaltab"), QStringLiteral("\v")},
    };
    if (auto it = numbers.find(lowerName); it != numbers.end()) {
        // Colours and the larger message-box flags are Long, as the language declares them.
        static const QSet<QString> longs = {QStringLiteral("vbobjecterror"), QStringLiteral("vbblack"), QStringLiteral("vbred"),
                                            QStringLiteral("vbgreen"),       QStringLiteral("vbyellow"), QStringLiteral("vbblue"),
                                            QStringLiteral("vbmagenta"),     QStringLiteral("vbcyan"),   QStringLiteral("vbwhite")};
        out.SetInteger(it.value(), it.value() > 32767 || longs.contains(lowerName));
        return true;
    }
    if (auto it = texts.find(lowerName); it != texts.end()) {
        out.SetString(it.value());
        return true;
    }
    return false;
}

} // namespace vbs
