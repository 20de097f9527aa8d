#include "platform/scripting/VBScriptValue.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <pthread.h>

#include <cmath>
#include <limits>

namespace vbs {

QString ErrorText(int number)
{
    switch (number) {
    case ErrInvalidCall: return QStringLiteral("Invalid procedure call or argument");
    case ErrOverflow: return QStringLiteral("Overflow");
    case ErrSubscript: return QStringLiteral("Subscript out of range");
    case ErrFixedArray: return QStringLiteral("This array is fixed or temporarily locked");
    case ErrDivByZero: return QStringLiteral("Division by zero");
    case ErrTypeMismatch: return QStringLiteral("Type mismatch");
    case ErrOutOfStack: return QStringLiteral("Out of stack space");
    case ErrObjectNotSet: return QStringLiteral("Object variable not set");
    case ErrInvalidNull: return QStringLiteral("Invalid use of Null");
    case ErrObjectRequired: return QStringLiteral("Object required");
    case ErrCantCreate: return QStringLiteral("ActiveX component can't create object");
    case ErrNoMember: return QStringLiteral("Object doesn't support this property or method");
    case ErrArgCount: return QStringLiteral("Wrong number of arguments or invalid property assignment");
    case ErrUndefined: return QStringLiteral("Variable is undefined");
    case ErrIllegalAssign: return QStringLiteral("Illegal assignment");
    case ErrNotCollection: return QStringLiteral("Object not a collection");
    default: return {};
    }
}

SAFEARRAY* NewUnsizedArray()
{
    return SafeArrayCreateVector(VT_VARIANT, 1, 0);
}

bool IsUnsized(const SAFEARRAY* array)
{
    return array && array->cDims == 1 && array->rgsabound[0].cElements == 0 && array->rgsabound[0].lLbound == 1;
}

bool StackNearlyFull()
{
    constexpr size_t kMargin = 1024 * 1024;
    thread_local char* const limit = [] {
        pthread_attr_t attributes;
        void* low = nullptr;
        size_t size = 0;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
            pthread_attr_getstack(&attributes, &low, &size);
            pthread_attr_destroy(&attributes);
        }
        return low && size > 2 * kMargin ? static_cast<char*>(low) + kMargin : nullptr;
    }();
    char* const here = static_cast<char*>(__builtin_frame_address(0));
    return limit && here < limit;
}

void Raise(int number, const QString& detail)
{
    QString text = ErrorText(number);
    if (!detail.isEmpty())
        text += QStringLiteral(": '") + detail + u'\'';
    throw VbError{number, text};
}

void Value::SetInteger(long long v, bool atLeastLong)
{
    if (!atLeastLong && v >= std::numeric_limits<SHORT>::min() && v <= std::numeric_limits<SHORT>::max())
        SetI2(SHORT(v));
    else if (v >= std::numeric_limits<LONG>::min() && v <= std::numeric_limits<LONG>::max())
        SetI4(LONG(v));
    else
        SetR8(double(v));
}

Value Deref(const VARIANT& v)
{
    Value out;
    if (v.vt == (VT_BYREF | VT_VARIANT)) {
        if (v.pvarVal)
            out.Assign(*v.pvarVal);
        return out;
    }
    if (v.vt & VT_BYREF) {
        VARIANT copy;
        VariantInit(&copy);
        if (SUCCEEDED(VariantCopyInd(&copy, &v))) {
            out.Assign(copy);
            VariantClear(&copy);
        }
        return out;
    }
    out.Assign(v);
    return out;
}

double RoundHalfEven(double v)
{
    return std::nearbyint(v); // the default rounding mode rounds halves to even
}

namespace {

bool AsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A number as English (United States) formatting writes it, reduced to
// "[-]digits[.digits][e[+|-]digits]": blanks around, a sign before or after
// it, the currency symbol before it, parentheses for a negative amount and
// thousands separators between the whole number's digits.
bool PlainNumber(const QString& t, QString& plain)
{
    const qsizetype n = t.size();
    qsizetype i = 0;
    bool negative = false, sign = false, currency = false, parens = false;
    auto blanks = [&] {
        while (i < n && t[i].isSpace())
            ++i;
    };
    for (blanks(); i < n; blanks()) {
        if (!sign && (t[i] == u'+' || t[i] == u'-')) {
            sign = true;
            negative = t[i] == u'-';
        } else if (!currency && t[i] == u'$') {
            currency = true;
        } else if (!parens && !sign && t[i] == u'(') {
            parens = true;
        } else {
            break;
        }
        ++i;
    }
    plain.clear();
    bool digits = false;
    while (i < n && (AsciiDigit(t[i]) || (t[i] == u',' && digits))) {
        if (t[i] != u',')
            plain += t[i];
        digits = true;
        ++i;
    }
    if (i < n && t[i] == u'.') {
        plain += u'.';
        ++i;
        while (i < n && AsciiDigit(t[i])) {
            plain += t[i++];
            digits = true;
        }
    }
    if (!digits)
        return false;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        plain += u'e';
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-'))
            plain += t[i++];
        bool expDigits = false;
        while (i < n && AsciiDigit(t[i])) {
            plain += t[i++];
            expDigits = true;
        }
        if (!expDigits)
            return false;
    }
    for (blanks(); i < n; blanks()) {
        if (!sign && !parens && (t[i] == u'+' || t[i] == u'-')) {
            sign = true;
            negative = t[i] == u'-';
        } else if (parens && t[i] == u')') {
            parens = false;
            negative = true;
        } else {
            return false;
        }
        ++i;
    }
    if (parens)
        return false;  // "(" without ")"
    if (negative)
        plain.prepend(u'-');
    return true;
}

} // namespace

bool ParseNumber(const QString& text, double& out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    if (t.size() > 2 && t[0] == u'&' && (t[1] == u'H' || t[1] == u'h' || t[1] == u'O' || t[1] == u'o')) {
        bool ok = false;
        const qulonglong v = t.mid(2).toULongLong(&ok, (t[1] == u'H' || t[1] == u'h') ? 16 : 8);
        if (!ok || v > 0xFFFFFFFFull)
            return false;
        out = v <= 0xFFFF ? double(SHORT(v)) : double(LONG(quint32(v)));
        return true;
    }
    QString plain;
    if (!PlainNumber(t, plain))
        return false;
    bool ok = false;
    out = plain.toDouble(&ok);
    return ok && std::isfinite(out);
}

bool ParseCurrency(const QString& text, LONGLONG& out)
{
    QString plain;
    if (!PlainNumber(text.trimmed(), plain) || plain.contains(u'e')) {
        // Hexadecimal, octal and exponent forms go through the number they give.
        double d = 0;
        if (!ParseNumber(text, d))
            return false;
        Value cy;
        SetCurrency(d, cy);
        out = cy.cyVal.int64;
        return true;
    }
    const bool negative = plain.startsWith(u'-');
    const qsizetype point = plain.indexOf(u'.');
    const QString whole = plain.mid(negative ? 1 : 0, point < 0 ? -1 : point - (negative ? 1 : 0));
    const QString fraction = point < 0 ? QString() : plain.mid(point + 1);
    // Ten-thousandths, rounded half to even by the digits after the fourth.
    __int128 units = 0;
    for (QChar c : whole) {
        units = units * 10 + (c.unicode() - u'0');
        if (units > (__int128(1) << 64))
            Raise(ErrOverflow);
    }
    for (int k = 0; k < 4; ++k)
        units = units * 10 + (k < fraction.size() ? fraction[k].unicode() - u'0' : 0);
    if (fraction.size() > 4) {
        const int next = fraction[4].unicode() - u'0';
        bool rest = false;
        for (qsizetype k = 5; k < fraction.size() && !rest; ++k)
            rest = fraction[k] != u'0';
        if (next > 5 || (next == 5 && (rest || (units & 1))))
            ++units;
    }
    if (negative)
        units = -units;
    if (units < std::numeric_limits<LONGLONG>::min() || units > std::numeric_limits<LONGLONG>::max())
        Raise(ErrOverflow);
    out = LONGLONG(units);
    return true;
}

bool IsNumericValue(const VARIANT& v)
{
    switch (v.vt) {
    case VT_EMPTY:
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4: case VT_I8: case VT_UI8:
    case VT_INT: case VT_UINT: case VT_R4: case VT_R8: case VT_CY: case VT_BOOL: case VT_DECIMAL:
        return true;
    case VT_BSTR: {
        double d = 0;
        return ParseNumber(QStringFromBstr(v.bstrVal), d);
    }
    default:
        return false;
    }
}

namespace {

// The value of an object's default property.
Value DefaultValue(const VARIANT& v)
{
    IDispatch* object = v.vt == VT_DISPATCH ? v.pdispVal : nullptr;
    if (!object)
        Raise(v.vt == VT_DISPATCH ? ErrObjectNotSet : ErrTypeMismatch);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    Value out;
    if (FAILED(object->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_PROPERTYGET | DISPATCH_METHOD, &none, &out,
                              nullptr, nullptr)))
        Raise(ErrNoMember);
    if (out.IsObject())
        Raise(ErrTypeMismatch);
    return Deref(out);
}

} // namespace

double ToDouble(const VARIANT& v)
{
    switch (v.vt) {
    case VT_EMPTY: return 0;
    case VT_I2: return v.iVal;
    case VT_I4: return v.lVal;
    case VT_R8: case VT_DATE: return v.dblVal;
    case VT_R4: return v.fltVal;
    case VT_BOOL: return v.boolVal ? -1 : 0;
    case VT_UI1: return v.bVal;
    case VT_NULL: Raise(ErrInvalidNull);
    case VT_BSTR: {
        double d = 0;
        if (!ParseNumber(QStringFromBstr(v.bstrVal), d))
            Raise(ErrTypeMismatch);
        return d;
    }
    case VT_DISPATCH: return ToDouble(DefaultValue(v));
    default: {
        if (v.vt & VT_BYREF)
            return ToDouble(Deref(v));
        VARIANT d;
        VariantInit(&d);
        if (FAILED(VariantChangeType(&d, &v, 0, VT_R8)))
            Raise(ErrTypeMismatch);
        return d.dblVal;
    }
    }
}

LONGLONG ToCurrencyUnits(const VARIANT& v)
{
    switch (v.vt) {
    case VT_CY: return v.cyVal.int64;
    case VT_I2: return LONGLONG(v.iVal) * 10000;
    case VT_I4: return LONGLONG(v.lVal) * 10000;
    case VT_UI1: return LONGLONG(v.bVal) * 10000;
    case VT_BOOL: return v.boolVal ? -10000 : 0;
    case VT_EMPTY: return 0;
    case VT_BSTR: {
        LONGLONG units = 0;
        if (!ParseCurrency(QStringFromBstr(v.bstrVal), units))
            Raise(ErrTypeMismatch);
        return units;
    }
    default: {
        if (v.vt == VT_DISPATCH || (v.vt & VT_BYREF))
            return ToCurrencyUnits(v.vt == VT_DISPATCH ? DefaultValue(v) : Deref(v));
        Value cy;
        SetCurrency(ToDouble(v), cy);
        return cy.cyVal.int64;
    }
    }
}

LONG ToLong(const VARIANT& v)
{
    if (v.vt == VT_I4)
        return v.lVal;
    if (v.vt == VT_I2)
        return v.iVal;
    const double d = RoundHalfEven(ToDouble(v));
    if (!(d >= std::numeric_limits<LONG>::min() && d <= std::numeric_limits<LONG>::max()))
        Raise(ErrOverflow);
    return LONG(d);
}

SHORT ToInteger(const VARIANT& v)
{
    const double d = RoundHalfEven(ToDouble(v));
    if (!(d >= std::numeric_limits<SHORT>::min() && d <= std::numeric_limits<SHORT>::max()))
        Raise(ErrOverflow);
    return SHORT(d);
}

bool ToBool(const VARIANT& v)
{
    switch (v.vt) {
    case VT_BOOL: return v.boolVal != 0;
    case VT_EMPTY: return false;
    case VT_NULL: Raise(ErrInvalidNull);
    case VT_BSTR: {
        const QString s = QStringFromBstr(v.bstrVal).trimmed();
        if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
        double d = 0;
        if (!ParseNumber(s, d))
            Raise(ErrTypeMismatch);
        return d != 0;
    }
    default: return ToDouble(v) != 0;
    }
}

bool IsTrue(const VARIANT& v)
{
    if (v.vt == VT_NULL || v.vt == VT_EMPTY)
        return false;
    return ToBool(v);
}

QString DateToString(double value)
{
    // The whole days count from 12/30/1899 and the fraction is the time of
    // day on both sides of it (-1.25 is 12/29/1899 6:00 AM). A value with no
    // date part shows as a time, midnight included.
    const double days = std::trunc(value);
    double fraction = std::fabs(value - days);
    const QDate date = QDate(1899, 12, 30).addDays(qint64(days));
    qint64 seconds = qint64(std::llround(fraction * 86400.0));
    if (seconds >= 86400)
        seconds = 86399;
    const QTime time = QTime(0, 0).addSecs(int(seconds));
    QString text;
    if (days != 0)
        text = QStringLiteral("%1/%2/%3").arg(date.month()).arg(date.day()).arg(date.year());
    if (seconds != 0 || days == 0) {
        const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
        const QString part = QStringLiteral("%1:%2:%3 %4")
                                 .arg(hour)
                                 .arg(time.minute(), 2, 10, QLatin1Char('0'))
                                 .arg(time.second(), 2, 10, QLatin1Char('0'))
                                 .arg(time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
        text = text.isEmpty() ? part : text + u' ' + part;
    }
    return text;
}

double DateFromParts(int year, int month, int day, int hour, int minute, int second)
{
    const QDate base(1899, 12, 30);
    // Months and days out of range roll over, as DateSerial does.
    QDate date(year, 1, 1);
    date = date.addMonths(month - 1).addDays(day - 1);
    const double days = double(base.daysTo(date));
    const double time = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    return days >= 0 ? days + time : days - time;
}

namespace {

// "December 14, 2026", "Dec 14 2026", "14 December 2026", "14-Dec-2026", each with an optional time.
bool ParseNamedMonth(const QString& text, Value& out)
{
    static const QRegularExpression form(QStringLiteral(
        R"(^\s*(?:([A-Za-z]+)\.?\s+(\d{1,2}),?\s+(\d{2,4})|(\d{1,2})[\s-]+([A-Za-z]+)\.?[\s-]+(\d{2,4}))(?:\s+(.*))?$)"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return false;
    const QString name = (m.capturedLength(1) ? m.captured(1) : m.captured(5)).toLower();
    static const char* const months[] = {"january", "february", "march",     "april",   "may",      "june",
                                         "july",    "august",   "september", "october", "november", "december"};
    int month = 0;
    for (int i = 0; i < 12 && !month; ++i) {
        const QString full = QString::fromLatin1(months[i]);
        if (name == full || (name.size() >= 3 && full.startsWith(name)))
            month = i + 1;
    }
    if (!month)
        return false;
    const int day = (m.capturedLength(2) ? m.captured(2) : m.captured(4)).toInt();
    int year = (m.capturedLength(3) ? m.captured(3) : m.captured(6)).toInt();
    if (year < 100)
        year += year < 30 ? 2000 : 1900;
    if (!QDate::isValid(year, month, day))
        return false;
    double time = 0;
    if (m.capturedLength(7)) {
        Value t;
        if (!ParseDateLiteral(m.captured(7), t) || t.date < 0 || t.date >= 1)
            return false;
        time = t.date;
    }
    const int secs = int(std::llround(time * 86400.0));
    out.SetDate(DateFromParts(year, month, day, secs / 3600, secs / 60 % 60, secs % 60));
    return true;
}

} // namespace

bool ParseDateLiteral(const QString& text, Value& out)
{
    if (ParseNamedMonth(text, out))
        return true;
    static const QRegularExpression form(QStringLiteral(
        R"(^\s*(?:(\d{1,2})/(\d{1,2})/(\d{2,4})|(\d{4})-(\d{1,2})-(\d{1,2}))?\s*(?:(\d{1,2}):(\d{2})(?::(\d{2}))?\s*([AaPp][Mm])?)?\s*$)"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch() || text.trimmed().isEmpty())
        return false;
    int year = 1899, month = 12, day = 30;
    if (m.capturedLength(1)) {
        month = m.captured(1).toInt();
        day = m.captured(2).toInt();
        year = m.captured(3).toInt();
        if (year < 100)
            year += year < 30 ? 2000 : 1900;
    } else if (m.capturedLength(4)) {
        year = m.captured(4).toInt();
        month = m.captured(5).toInt();
        day = m.captured(6).toInt();
    }
    if (!QDate::isValid(year, month, day))
        return false;
    int hour = m.capturedLength(7) ? m.captured(7).toInt() : 0;
    const int minute = m.capturedLength(8) ? m.captured(8).toInt() : 0;
    const int second = m.capturedLength(9) ? m.captured(9).toInt() : 0;
    if (m.capturedLength(10)) {
        const bool pm = m.captured(10).startsWith(u'p', Qt::CaseInsensitive);
        if (hour < 1 || hour > 12)
            return false;
        hour = hour % 12 + (pm ? 12 : 0);
    }
    if (hour > 23 || minute > 59 || second > 59)
        return false;
    out.SetDate(DateFromParts(year, month, day, hour, minute, second));
    return true;
}

QString ToString(const VARIANT& v)
{
    switch (v.vt) {
    case VT_BSTR: return QStringFromBstr(v.bstrVal);
    case VT_EMPTY: return {};
    case VT_NULL: Raise(ErrInvalidNull);
    case VT_BOOL: return v.boolVal ? QStringLiteral("True") : QStringLiteral("False");
    case VT_I2: return QString::number(v.iVal);
    case VT_I4: return QString::number(v.lVal);
    case VT_R8: return DoubleToText(v.dblVal);
    case VT_R4: return FloatToText(v.fltVal);
    case VT_DATE: return DateToString(v.date);
    case VT_DISPATCH: return ToString(DefaultValue(v));
    default: {
        if (v.vt & VT_BYREF)
            return ToString(Deref(v));
        if (v.vt & VT_ARRAY)
            Raise(ErrTypeMismatch);
        QString text;
        if (!VariantToText(v, text))
            Raise(ErrTypeMismatch);
        return text;
    }
    }
}

void SetCurrencyUnits(LONGLONG units, Value& out)
{
    out.Clear();
    out.vt = VT_CY;
    out.cyVal.int64 = units;
}

void SetCurrency(double v, Value& out)
{
    const double scaled = RoundHalfEven(v * 10000.0);
    if (!(scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0))
        Raise(ErrOverflow);
    out.Clear();
    out.vt = VT_CY;
    out.cyVal.int64 = LONGLONG(scaled);
}

namespace {

bool IsIntegral(VARTYPE t)
{
    return t == VT_I2 || t == VT_I4 || t == VT_BOOL || t == VT_EMPTY || t == VT_UI1;
}

long long AsInt(const VARIANT& v)
{
    switch (v.vt) {
    case VT_I2: return v.iVal;
    case VT_I4: return v.lVal;
    case VT_BOOL: return v.boolVal ? -1 : 0;
    case VT_UI1: return v.bVal;
    default: return 0;
    }
}

// Operands as the operators see them: an object gives its default value.
Value Plain(const Value& v)
{
    if (v.vt == VT_DISPATCH)
        return DefaultValue(v);
    if (v.vt & VT_BYREF)
        return Deref(v);
    if (v.IsArray())
        Raise(ErrTypeMismatch);
    return v;
}

// Currency with Currency or an integer: Currency arithmetic and comparison.
bool CurrencyPair(const VARIANT& x, const VARIANT& y)
{
    return (x.vt == VT_CY || y.vt == VT_CY) && (x.vt == VT_CY || IsIntegral(x.vt)) && (y.vt == VT_CY || IsIntegral(y.vt));
}

void Arithmetic(BinOp op, const Value& x, const Value& y, Value& out)
{
    if (x.IsNull() || y.IsNull()) {
        out.SetNull();
        return;
    }
    if (IsIntegral(x.vt) && IsIntegral(y.vt) && op != BinOp::Div && op != BinOp::Pow) {
        const long long a = AsInt(x);
        const long long b = AsInt(y);
        const bool isLong = x.vt == VT_I4 || y.vt == VT_I4;
        switch (op) {
        case BinOp::Add: out.SetInteger(a + b, isLong); return;
        case BinOp::Sub: out.SetInteger(a - b, isLong); return;
        case BinOp::Mul: out.SetInteger(a * b, isLong); return;
        default: break;
        }
    }
    // Currency with Currency or an integer stays Currency, exact to the ten-thousandth.
    if (CurrencyPair(x, y) && (op == BinOp::Add || op == BinOp::Sub || op == BinOp::Mul)) {
        const LONGLONG a = ToCurrencyUnits(x);
        const LONGLONG b = ToCurrencyUnits(y);
        LONGLONG r = 0;
        if (op == BinOp::Mul) {
            const __int128 product = __int128(a) * b;
            __int128 q = product / 10000;
            const __int128 rest = product % 10000;  // sign of the product
            const __int128 twice = (rest < 0 ? -rest : rest) * 2;
            if (twice > 10000 || (twice == 10000 && (q & 1)))
                q += product < 0 ? -1 : 1;
            if (q < std::numeric_limits<LONGLONG>::min() || q > std::numeric_limits<LONGLONG>::max())
                Raise(ErrOverflow);
            r = LONGLONG(q);
        } else if (op == BinOp::Add ? __builtin_add_overflow(a, b, &r) : __builtin_sub_overflow(a, b, &r)) {
            Raise(ErrOverflow);
        }
        SetCurrencyUnits(r, out);
        return;
    }
    const bool date = (x.vt == VT_DATE || y.vt == VT_DATE) && (op == BinOp::Add || op == BinOp::Sub);
    const double a = ToDouble(x);
    const double b = ToDouble(y);
    double r = 0;
    switch (op) {
    case BinOp::Add: r = a + b; break;
    case BinOp::Sub: r = a - b; break;
    case BinOp::Mul: r = a * b; break;
    case BinOp::Div:
        if (b == 0)
            Raise(a == 0 ? ErrOverflow : ErrDivByZero);
        r = a / b;
        break;
    case BinOp::Pow:
        r = std::pow(a, b);
        if (std::isnan(r))
            Raise(ErrInvalidCall);
        break;
    default: break;
    }
    if (!std::isfinite(r))
        Raise(ErrOverflow);
    if (date && !(x.vt == VT_DATE && y.vt == VT_DATE && op == BinOp::Sub))
        out.SetDate(r);
    else
        out.SetR8(r);
}

void IntegerOp(BinOp op, const Value& x, const Value& y, Value& out)
{
    if (x.IsNull() || y.IsNull()) {
        out.SetNull();
        return;
    }
    const bool isLong = !(IsIntegral(x.vt) && x.vt != VT_I4 && IsIntegral(y.vt) && y.vt != VT_I4);
    const long long a = ToLong(x);
    const long long b = ToLong(y);
    if (b == 0)
        Raise(ErrDivByZero);
    out.SetInteger(op == BinOp::IntDiv ? a / b : a % b, isLong);
}

// Both Boolean: Boolean result; else bitwise on integers.
void Logical(BinOp op, const Value& x, const Value& y, Value& out)
{
    if (x.IsNull() || y.IsNull()) {
        const Value& other = x.IsNull() ? y : x;
        if (!other.IsNull()) {
            const long long o = ToLong(other);
            if (op == BinOp::And && o == 0) {
                out.SetInteger(0);
                if (other.vt == VT_BOOL)
                    out.SetBool(false);
                return;
            }
            if (op == BinOp::Or && o == -1) {
                out = other;
                return;
            }
        }
        out.SetNull();
        return;
    }
    const long long a = x.vt == VT_BOOL ? AsInt(x) : ToLong(x);
    const long long b = y.vt == VT_BOOL ? AsInt(y) : ToLong(y);
    long long r = 0;
    switch (op) {
    case BinOp::And: r = a & b; break;
    case BinOp::Or: r = a | b; break;
    case BinOp::Xor: r = a ^ b; break;
    case BinOp::Eqv: r = ~(a ^ b); break;
    case BinOp::Imp: r = ~a | b; break;
    default: break;
    }
    if (x.vt == VT_BOOL && y.vt == VT_BOOL)
        out.SetBool(r != 0);
    else
        out.SetInteger(r, x.vt == VT_I4 || y.vt == VT_I4 || !IsIntegral(x.vt) || !IsIntegral(y.vt));
}

bool IsNumberType(VARTYPE t)
{
    return IsIntegral(t) || t == VT_R4 || t == VT_R8 || t == VT_DATE || t == VT_CY;
}

} // namespace

bool Compare(const Value& xIn, const Value& yIn, int& result)
{
    if (BothSmallInts(xIn, yIn)) {
        const long long a = IntOf(xIn);
        const long long b = IntOf(yIn);
        result = a < b ? -1 : (a > b ? 1 : 0);
        return true;
    }
    const Value x = Plain(xIn);
    const Value y = Plain(yIn);
    if (x.IsNull() || y.IsNull())
        return false;
    const bool xs = x.vt == VT_BSTR;
    const bool ys = y.vt == VT_BSTR;
    if (xs && ys) {
        const int c = QString::compare(QStringFromBstr(x.bstrVal), QStringFromBstr(y.bstrVal), Qt::CaseSensitive);
        result = c < 0 ? -1 : (c > 0 ? 1 : 0);
        return true;
    }
    if (xs || ys) {
        const Value& s = xs ? x : y;
        const Value& o = xs ? y : x;
        if (o.IsEmpty()) {
            // Empty compares as the empty text.
            const bool empty = SysStringLen(s.bstrVal) == 0;
            result = empty ? 0 : (xs ? 1 : -1);
            return true;
        }
        if (IsNumberType(o.vt)) {
            // A number is less than any text.
            result = xs ? 1 : -1;
            return true;
        }
    }
    if (CurrencyPair(x, y)) {
        const LONGLONG a = ToCurrencyUnits(x);
        const LONGLONG b = ToCurrencyUnits(y);
        result = a < b ? -1 : (a > b ? 1 : 0);
        return true;
    }
    const double a = ToDouble(x);
    const double b = ToDouble(y);
    result = a < b ? -1 : (a > b ? 1 : 0);
    return true;
}

void Binary(BinOp op, const Value& xIn, const Value& yIn, Value& out)
{
    // Integer fast paths for the common loop arithmetic and comparisons.
    if (BothSmallInts(xIn, yIn)) {
        const long long a = IntOf(xIn);
        const long long b = IntOf(yIn);
        const bool isLong = xIn.vt == VT_I4 || yIn.vt == VT_I4;
        switch (op) {
        case BinOp::Add: out.SetInteger(a + b, isLong); return;
        case BinOp::Sub: out.SetInteger(a - b, isLong); return;
        case BinOp::Mul: out.SetInteger(a * b, isLong); return;
        case BinOp::Eq: out.SetBool(a == b); return;
        case BinOp::Ne: out.SetBool(a != b); return;
        case BinOp::Lt: out.SetBool(a < b); return;
        case BinOp::Gt: out.SetBool(a > b); return;
        case BinOp::Le: out.SetBool(a <= b); return;
        case BinOp::Ge: out.SetBool(a >= b); return;
        case BinOp::Mod:
        case BinOp::IntDiv:
            if (b == 0)
                Raise(ErrDivByZero);
            out.SetInteger(op == BinOp::Mod ? a % b : a / b, isLong);
            return;
        default: break;
        }
    }
    if (op == BinOp::Is) {
        if (!xIn.IsObject() || !yIn.IsObject())
            Raise(ErrObjectRequired);
        auto identity = [](const Value& v) -> IUnknown* {
            if (!v.punkVal)
                return nullptr;
            IUnknown* unk = nullptr;
            v.punkVal->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unk));
            if (unk)
                unk->Release();
            return unk;
        };
        out.SetBool(identity(xIn) == identity(yIn));
        return;
    }
    if (op == BinOp::Concat) {
        const Value x = Plain(xIn);
        const Value y = Plain(yIn);
        if (x.IsNull() && y.IsNull()) {
            out.SetNull();
            return;
        }
        out.SetString((x.IsNull() ? QString() : ToString(x)) + (y.IsNull() ? QString() : ToString(y)));
        return;
    }
    const Value x = Plain(xIn);
    const Value y = Plain(yIn);
    switch (op) {
    case BinOp::Add:
        if (x.vt == VT_BSTR && y.vt == VT_BSTR) {
            out.SetString(QStringFromBstr(x.bstrVal) + QStringFromBstr(y.bstrVal));
            return;
        }
        if ((x.vt == VT_BSTR && y.IsEmpty()) || (y.vt == VT_BSTR && x.IsEmpty())) {
            out = x.vt == VT_BSTR ? x : y;
            return;
        }
        Arithmetic(op, x, y, out);
        return;
    case BinOp::Sub:
    case BinOp::Mul:
    case BinOp::Div:
    case BinOp::Pow:
        Arithmetic(op, x, y, out);
        return;
    case BinOp::IntDiv:
    case BinOp::Mod:
        IntegerOp(op, x, y, out);
        return;
    case BinOp::And:
    case BinOp::Or:
    case BinOp::Xor:
    case BinOp::Eqv:
    case BinOp::Imp:
        Logical(op, x, y, out);
        return;
    default: {
        int c = 0;
        if (!Compare(x, y, c)) {
            out.SetNull();
            return;
        }
        bool r = false;
        switch (op) {
        case BinOp::Eq: r = c == 0; break;
        case BinOp::Ne: r = c != 0; break;
        case BinOp::Lt: r = c < 0; break;
        case BinOp::Gt: r = c > 0; break;
        case BinOp::Le: r = c <= 0; break;
        case BinOp::Ge: r = c >= 0; break;
        default: break;
        }
        out.SetBool(r);
        return;
    }
    }
}

void Unary(UnOp op, const Value& in, Value& out)
{
    const Value x = Plain(in);
    if (x.IsNull()) {
        out.SetNull();
        return;
    }
    if (op == UnOp::Plus) {
        out = x;
        return;
    }
    if (op == UnOp::Neg) {
        if (IsIntegral(x.vt)) {
            out.SetInteger(-AsInt(x), x.vt == VT_I4);
            return;
        }
        if (x.vt == VT_DATE) {
            out.SetDate(-x.date);
            return;
        }
        if (x.vt == VT_CY) {
            if (x.cyVal.int64 == std::numeric_limits<LONGLONG>::min())
                Raise(ErrOverflow);
            SetCurrencyUnits(-x.cyVal.int64, out);
            return;
        }
        out.SetR8(-ToDouble(x));
        return;
    }
    // Not
    if (x.vt == VT_BOOL) {
        out.SetBool(x.boolVal == 0);
        return;
    }
    if (x.vt == VT_I2 || x.vt == VT_EMPTY || x.vt == VT_UI1) {
        out.SetI2(SHORT(~AsInt(x)));
        return;
    }
    out.SetI4(~ToLong(x));
}

} // namespace vbs
