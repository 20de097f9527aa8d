#pragma once
// Values of the VBScript interpreter: VARIANTs with the language's rules for
// arithmetic (integer results widen Integer -> Long -> Double on overflow),
// comparison, concatenation, the logical operators and the conversions
// (banker's rounding into integers, "True"/"False" texts, numeric strings).
// A runtime error is a VbError carrying the language's error number.

#include "platform/com/Com.h"

#include <QString>

#include <cstring>

namespace vbs {

// Error numbers of the language.
enum : int {
    ErrInvalidCall = 5,
    ErrOverflow = 6,
    ErrSubscript = 9,
    ErrFixedArray = 10,
    ErrDivByZero = 11,
    ErrTypeMismatch = 13,
    ErrOutOfStack = 28,
    ErrObjectNotSet = 91,
    ErrInvalidNull = 94,
    ErrObjectRequired = 424,
    ErrCantCreate = 429,
    ErrNoMember = 438,
    ErrArgCount = 450,
    ErrNotCollection = 451,
    ErrUndefined = 500,
    ErrIllegalAssign = 501,
};

struct VbError {
    int number;
    QString description;
    int line = -1;  // 0-based; filled by the statement that raised it
    QString source = {};  // Err.Source; empty for the language's own errors
    bool syntax = false;  // a compilation error (also of a text Execute or Eval runs)
};

// A dynamic array that has no dimensions yet (Dim a(), or one that Erase
// emptied). It is stored as one dimension of no elements with lower bound 1,
// a form no empty array made here has (Array() and Split("") start at 0), so
// the mark survives copies and calls while everything that walks elements
// sees none. UBound and LBound of it fail with "Subscript out of range".
SAFEARRAY* NewUnsizedArray();
bool IsUnsized(const SAFEARRAY* array);

// The standard text of an error number (empty when the number has none).
QString ErrorText(int number);
[[noreturn]] void Raise(int number, const QString& detail = {});
// True within a margin of the end of the thread's stack: reading and running
// stop there rather than overflow it.
bool StackNearlyFull();

// A VARIANT owned by the interpreter; copies of plain numbers avoid the COM runtime.
struct Value : VARIANT {
    Value()
    {
        vt = VT_EMPTY;
        wReserved1 = wReserved2 = wReserved3 = 0;
        llVal = 0;
        brecVal.pRecInfo = nullptr;
    }
    Value(const Value& other) : Value() { Assign(other); }
    Value(Value&& other) noexcept
    {
        std::memcpy(static_cast<VARIANT*>(this), static_cast<const VARIANT*>(&other), sizeof(VARIANT));
        other.vt = VT_EMPTY;
    }
    ~Value()
    {
        if (Owns(vt))
            VariantClear(this);
    }
    Value& operator=(const Value& other)
    {
        if (this != &other)
            Assign(other);
        return *this;
    }
    // The old value goes after the new one is in place: releasing an object
    // may run script code (Class_Terminate) that reads or writes this variable.
    Value& operator=(Value&& other) noexcept
    {
        if (this != &other) {
            VARIANT old;
            std::memcpy(&old, static_cast<const VARIANT*>(this), sizeof(VARIANT));
            std::memcpy(static_cast<VARIANT*>(this), static_cast<const VARIANT*>(&other), sizeof(VARIANT));
            other.vt = VT_EMPTY;
            if (Owns(old.vt))
                VariantClear(&old);
        }
        return *this;
    }

    static bool Owns(VARTYPE t)
    {
        return !(t & VT_BYREF) && (t == VT_BSTR || t == VT_DISPATCH || t == VT_UNKNOWN || (t & VT_ARRAY));
    }
    void Assign(const VARIANT& other)
    {
        if (!Owns(vt) && !Owns(other.vt)) {
            std::memcpy(static_cast<VARIANT*>(this), &other, sizeof(VARIANT));
            return;
        }
        VARIANT old;
        std::memcpy(&old, static_cast<const VARIANT*>(this), sizeof(VARIANT));
        if (Owns(other.vt)) {
            VARIANT copy;
            VariantInit(&copy);
            if (FAILED(VariantCopy(&copy, &other)))
                Raise(ErrOverflow);
            std::memcpy(static_cast<VARIANT*>(this), &copy, sizeof(VARIANT));
        } else {
            std::memcpy(static_cast<VARIANT*>(this), &other, sizeof(VARIANT));
        }
        if (Owns(old.vt))
            VariantClear(&old);
    }
    void Clear()
    {
        if (Owns(vt)) {
            VARIANT old;
            std::memcpy(&old, static_cast<const VARIANT*>(this), sizeof(VARIANT));
            vt = VT_EMPTY;
            VariantClear(&old);
        }
        vt = VT_EMPTY;
    }
    void SetI2(SHORT v) { Clear(); vt = VT_I2; iVal = v; }
    void SetI4(LONG v) { Clear(); vt = VT_I4; lVal = v; }
    void SetR8(double v) { Clear(); vt = VT_R8; dblVal = v; }
    void SetBool(bool v) { Clear(); vt = VT_BOOL; boolVal = v ? VARIANT_TRUE : VARIANT_FALSE; }
    void SetDate(double v) { Clear(); vt = VT_DATE; date = v; }
    void SetNull() { Clear(); vt = VT_NULL; }
    void SetString(const QString& s)
    {
        Clear();
        bstrVal = BstrFromQString(s);
        vt = VT_BSTR;
    }
    // Takes ownership of the object reference.
    void SetObject(IDispatch* object)
    {
        Clear();
        vt = VT_DISPATCH;
        pdispVal = object;
    }
    // Integer of the smallest of Integer and Long that holds v, else Double.
    void SetInteger(long long v, bool atLeastLong = false);

    bool IsNull() const { return vt == VT_NULL; }
    bool IsEmpty() const { return vt == VT_EMPTY; }
    bool IsObject() const { return vt == VT_DISPATCH || vt == VT_UNKNOWN; }
    bool IsArray() const { return (vt & VT_ARRAY) != 0; }
    bool IsString() const { return vt == VT_BSTR; }
};

// The value a by-reference VARIANT points to, as a Value.
Value Deref(const VARIANT& v);

// Conversions (errors: type mismatch, overflow, invalid use of Null).
bool IsNumericValue(const VARIANT& v);
double ToDouble(const VARIANT& v);
LONG ToLong(const VARIANT& v);     // banker's rounding
SHORT ToInteger(const VARIANT& v); // banker's rounding
bool ToBool(const VARIANT& v);
QString ToString(const VARIANT& v);
// A condition of If, While, Do: Null and Empty are false.
bool IsTrue(const VARIANT& v);
// Parses a numeric text as the language reads it (blanks around, sign,
// decimals, exponent, &H/&O) and as English (United States) formatting
// writes it ("$1,234.50", "(5.00)", "5-"). False when the text is not a number.
bool ParseNumber(const QString& text, double& out);
double RoundHalfEven(double v);
// v as Currency (four decimals, rounded half to even); Overflow out of its range.
void SetCurrency(double v, Value& out);
// Currency in ten-thousandths.
void SetCurrencyUnits(LONGLONG units, Value& out);
// A value as Currency in ten-thousandths, exact for Currency, integers and
// texts (rounded half to even after the fourth decimal); errors as ToDouble,
// Overflow out of range.
LONGLONG ToCurrencyUnits(const VARIANT& v);
// A numeric text (as ParseNumber reads it) as Currency; false when the text is
// not a number, Overflow out of range.
bool ParseCurrency(const QString& text, LONGLONG& out);

// An OLE date as text ("12/14/2026 1:05:09 PM"; the date or the time alone when the other is 0).
QString DateToString(double date);
double DateFromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
// "#...#" literals and date texts: "M/D/YYYY", "YYYY-MM-DD", each with an optional "h:mm[:ss] [AM|PM]".
bool ParseDateLiteral(const QString& text, Value& out);

enum class BinOp { Add, Sub, Mul, Div, IntDiv, Mod, Pow, Concat, Eq, Ne, Lt, Gt, Le, Ge, Is, And, Or, Xor, Eqv, Imp };
enum class UnOp { Neg, Plus, Not };

void Binary(BinOp op, const Value& a, const Value& b, Value& out);
void Unary(UnOp op, const Value& a, Value& out);
// -1, 0, 1 for a < b, a = b, a > b; false when either is Null.
bool Compare(const Value& a, const Value& b, int& result);

// Fast paths used by loops: both integers (Integer or Long).
inline bool BothSmallInts(const VARIANT& a, const VARIANT& b)
{
    return (a.vt == VT_I4 || a.vt == VT_I2) && (b.vt == VT_I4 || b.vt == VT_I2);
}
inline long long IntOf(const VARIANT& v)
{
    return v.vt == VT_I4 ? v.lVal : v.iVal;
}

} // namespace vbs
