// GUID text, BSTR, VARIANT (layout, copies, conversions, the text rule) and SAFEARRAY.
#include "platform/com/Com.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

TEST(Guid, TextRoundTripAndRejects)
{
    const GUID g = GuidLiteral("{38379857-2986-4cd5-b26f-c2fed468d342}");
    // Formatting always writes uppercase hex digits inside braces, whatever the case used in the
    // literal.
    EXPECT_EQ(GuidToString(g), QStringLiteral("{38379857-2986-4CD5-B26F-C2FED468D342}"));
    GUID parsed{};
    // Parsing ignores case: this input mixes lowercase and uppercase groups and still parses.
    ASSERT_TRUE(GuidFromString(u"{38379857-2986-4cd5-B26F-C2FED468D342}", parsed));
    EXPECT_EQ(parsed, g);

    // The rejected inputs are, in order: no braces, a last group one digit short, a non-hex digit,
    // a wrong separator, and empty text.
    for (const char16_t* bad : {u"38379857-2986-4CD5-B26F-C2FED468D342", u"{38379857-2986-4CD5-B26F-C2FED468D34}",
                                u"{38379857-2986-4CD5-B26F-C2FED468D3G2}", u"{38379857+2986-4CD5-B26F-C2FED468D342}",
                                u""}) {
        GUID out = GUID_NULL;
        EXPECT_FALSE(GuidFromString(QStringView(bad), out)) << QString::fromUtf16(bad).toStdString();
        // After each failure out is still GUID_NULL, so no partly parsed value is left behind.
        EXPECT_EQ(out, GUID_NULL);
    }
}

TEST(Bstr, LengthsEmbeddedZerosAndNull)
{
    // Live string counts are checked against this baseline, so strings held elsewhere do not
    // matter.
    const long live = SysLiveStringCount();
    const OLECHAR raw[] = {u'a', 0, u'b', 0, u'c'};
    BSTR s = SysAllocStringLen(raw, 5);
    ASSERT_NE(s, nullptr);
    // The length is stored, not found by scanning, so embedded zeros count: 5 characters, 10
    // bytes.
    EXPECT_EQ(SysStringLen(s), 5u);
    EXPECT_EQ(SysStringByteLen(s), 10u);
    // A terminator is still written after the stated length, at index 5.
    EXPECT_EQ(s[5], 0) << "a zero character ends the text";
    const QString q = QStringFromBstr(s);
    EXPECT_EQ(q.size(), 5);
    EXPECT_EQ(q.at(1), QChar(0));
    EXPECT_EQ(SysLiveStringCount(), live + 1);
    SysFreeString(s);

    // A null BSTR behaves as empty text: length 0, converts to an empty QString, and freeing it
    // does nothing.
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_TRUE(QStringFromBstr(nullptr).isEmpty());
    SysFreeString(nullptr);

    BSTR e = SysAllocString(u"");
    ASSERT_NE(e, nullptr) << "the empty text is a real BSTR, not null";
    EXPECT_EQ(SysStringLen(e), 0u);
    SysFreeString(e);

    BSTR b = BstrFromQString(QStringLiteral("Größe \U0001F600"));
    // "Größe " is 6 UTF-16 units and the emoji is a surrogate pair, so the total is 8.
    EXPECT_EQ(SysStringLen(b), 8u) << "UTF-16 units, the emoji takes two";
    EXPECT_EQ(QStringFromBstr(b), QStringLiteral("Größe \U0001F600"));
    SysFreeString(b);

    BSTR bytes = SysAllocStringByteLen("abc", 3);
    EXPECT_EQ(SysStringByteLen(bytes), 3u);
    // The byte length is odd, 3, so the character length is 3 / 2 rounded down, which is 1.
    EXPECT_EQ(SysStringLen(bytes), 1u);
    SysFreeString(bytes);
    // Every string allocated in this test has been freed, so the live count is back at the
    // baseline.
    EXPECT_EQ(SysLiveStringCount(), live);
}

TEST(Variant, LayoutKeepsTheEightByteValueField)
{
    // The value field starts at byte 8, so a 64-bit value fits in it whole.
    EXPECT_EQ(sizeof(VARIANT), 24u);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BYREF; // a window handle travels whole in the value field
    v.llVal = 0x1122334455667788LL;
    unsigned char bytes[24];
    std::memcpy(bytes, &v, sizeof v);
    // The type tag sits in bytes 0 and 1, little-endian, and 0x4000 is VT_BYREF.
    EXPECT_EQ(bytes[0] | (bytes[1] << 8), 0x4000);
    // The value is stored little-endian from byte 8: the low byte 0x88 comes first and the high
    // byte 0x11 lands at byte 15.
    EXPECT_EQ(bytes[8], 0x88);
    EXPECT_EQ(bytes[15], 0x11);
    EXPECT_EQ(VariantClear(&v), S_OK) << "a by-reference value owns nothing";
    EXPECT_EQ(v.vt, VT_EMPTY);

    v.vt = 0x0FFF;
    // VariantClear rejects a type tag it does not know with DISP_E_BADVARTYPE.
    EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE);
}

struct TextCase {
    const char* label;
    CComVariant value;
    const char* text;
};

// Writes the raw bits into llVal under any type tag. On little-endian storage a VT_UI1 reads the
// low byte, so 255 reads as 255.
CComVariant Typed(VARTYPE vt, long long bits)
{
    CComVariant v;
    v.vt = vt;
    v.llVal = bits;
    return v;
}

// Stores a true single-precision value, so the text rule is checked with float digits rather than
// double digits.
CComVariant Float(float f)
{
    CComVariant v;
    v.vt = VT_R4;
    v.fltVal = f;
    return v;
}

TEST(Variant, TextRule)
{
    CComVariant cy;
    cy.vt = VT_CY;
    // Currency is an integer scaled by 10000, so 12345 stands for 1.2345.
    cy.cyVal.int64 = 12345;
    // Numbers between 0.0001 and just below 10^15 print in fixed form with up to 15 significant
    // digits. Numbers outside that range print as mantissa, E, a sign and at least two exponent
    // digits. For example, 999999999999999.9 rounds to 10^15 and so prints as 1E+15.
    const TextCase cases[] = {
        {"integral double", CComVariant(700.0), "700"},
        {"below 0.0001", CComVariant(1e-05), "1E-05"},
        {"0.0001 stays fixed", CComVariant(0.0001), "0.0001"},
        {"just below 0.0001", CComVariant(0.000099), "9.9E-05"},
        {"10^15", CComVariant(1e15), "1E+15"},
        {"15 digits stay fixed", CComVariant(999999999999999.0), "999999999999999"},
        {"rounding to 15 digits reaches 10^15", CComVariant(999999999999999.9), "1E+15"},
        {"16 digits", CComVariant(1234567890123456.0), "1.23456789012346E+15"},
        {"no trailing zeros", CComVariant(2.5), "2.5"},
        {"binary noise rounded away", CComVariant(0.1 + 0.2), "0.3"},
        {"a third", CComVariant(1.0 / 3.0), "0.333333333333333"},
        {"negative exponent form", CComVariant(-2.5e-7), "-2.5E-07"},
        {"three-digit exponent", CComVariant(1.5e300), "1.5E+300"},
        {"negative fixed", CComVariant(-123.456), "-123.456"},
        {"zero", CComVariant(0.0), "0"},
        {"float digits", Float(0.1f), "0.1"},
        {"true", CComVariant(true), "-1"},
        {"false", CComVariant(false), "0"},
        {"integer", CComVariant(-42), "-42"},
        {"unsigned byte", Typed(VT_UI1, 255), "255"},
        {"64-bit", CComVariant(static_cast<LONGLONG>(9007199254740993LL)), "9007199254740993"},
        {"text unchanged", CComVariant(QStringLiteral(" 1.50 E ")), " 1.50 E "},
        {"empty", CComVariant(), ""},
        {"currency", cy, "1.2345"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(VariantToText(c.value), QString::fromUtf8(c.text)) << c.label;

    QString text = QStringLiteral("x");
    CComVariant null;
    null.vt = VT_NULL;
    // VT_NULL has no text: the call returns false and empties the output string.
    EXPECT_FALSE(VariantToText(null, text));
    EXPECT_TRUE(text.isEmpty());
}

TEST(Variant, ChangeTypeRules)
{
    struct Case {
        const char* label;
        CComVariant from;
        VARTYPE to;
        HRESULT hr;
        long long expected; // for integer results
    };
    // Conversions to integers round halves to even, so 3.5 becomes 4, 2.5 becomes 2 and -2.5
    // becomes -2. Text may carry blanks and thousands separators, and "&H" marks hex.
    const Case cases[] = {
        {"text to long, halves to even", CComVariant(QStringLiteral("3.5")), VT_I4, S_OK, 4},
        {"2.5 to even", CComVariant(2.5), VT_I4, S_OK, 2},
        {"-2.5 to even", CComVariant(-2.5), VT_I4, S_OK, -2},
        {"thousands and blanks", CComVariant(QStringLiteral(" 1,234 ")), VT_I4, S_OK, 1234},
        {"hex text", CComVariant(QStringLiteral("&HFF")), VT_I4, S_OK, 255},
        {"short overflow", CComVariant(70000), VT_I2, DISP_E_OVERFLOW, 0},
        {"byte from negative", CComVariant(-1), VT_UI1, DISP_E_OVERFLOW, 0},
        {"long overflow from double", CComVariant(3e9), VT_I4, DISP_E_OVERFLOW, 0},
        {"not a number", CComVariant(QStringLiteral("abc")), VT_I4, DISP_E_TYPEMISMATCH, 0},
        {"empty text is no number", CComVariant(QStringLiteral("")), VT_R8, DISP_E_TYPEMISMATCH, 0},
        {"empty variant is 0", CComVariant(), VT_I4, S_OK, 0},
        {"bool to long", CComVariant(true), VT_I4, S_OK, -1},
        {"text True to bool", CComVariant(QStringLiteral("True")), VT_BOOL, S_OK, -1},
        {"number text to bool", CComVariant(QStringLiteral("0")), VT_BOOL, S_OK, 0},
    };
    for (const Case& c : cases) {
        CComVariant out;
        EXPECT_EQ(VariantChangeType(&out, &c.from, 0, c.to), c.hr) << c.label;
        if (c.hr == S_OK) {
            EXPECT_EQ(out.vt, c.to) << c.label;
            // Each result is read from the union field of its target type: iVal for VT_I2, boolVal
            // for VT_BOOL, and lVal otherwise.
            const long long got = c.to == VT_I2 ? out.iVal : c.to == VT_BOOL ? out.boolVal : out.lVal;
            EXPECT_EQ(got, c.expected) << c.label;
        } else {
            EXPECT_EQ(out.vt, VT_EMPTY) << c.label << ": a failed conversion leaves the destination alone";
        }
    }

    CComVariant null;
    null.vt = VT_NULL;
    CComVariant out;
    // VT_NULL cannot become a number, unlike VT_EMPTY, which converts to 0.
    EXPECT_EQ(VariantChangeType(&out, &null, 0, VT_I4), DISP_E_TYPEMISMATCH);

    CComVariant b(true);
    // VARIANT_ALPHABOOL writes booleans as "True" or "False" instead of "-1" or "0".
    EXPECT_EQ(VariantChangeType(&out, &b, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
    EXPECT_EQ(QStringFromBstr(out.bstrVal), QStringLiteral("True"));

    CComVariant inPlace(QStringLiteral("12.75"));
    // The source and destination may be the same variant: the BSTR is replaced by the double.
    EXPECT_EQ(VariantChangeType(&inPlace, &inPlace, 0, VT_R8), S_OK);
    EXPECT_EQ(inPlace.vt, VT_R8);
    EXPECT_DOUBLE_EQ(inPlace.dblVal, 12.75);

    LONG target = 7;
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_I4 | VT_BYREF;
    ref.plVal = &target;
    // The VT_BYREF flag is followed to the LONG it points to, so the text shows target's value.
    EXPECT_EQ(VariantChangeType(&out, &ref, 0, VT_BSTR), S_OK) << "a by-reference source is read through";
    EXPECT_EQ(QStringFromBstr(out.bstrVal), QStringLiteral("7"));
}

TEST(Variant, CopyAndClearOwnTheirData)
{
    const long live = SysLiveStringCount();
    {
        CComVariant a(QStringLiteral("text"));
        CComVariant b(a);
        // Copying a variant allocates a new BSTR instead of sharing the pointer.
        EXPECT_NE(a.bstrVal, b.bstrVal) << "a copy gets its own BSTR";
        EXPECT_EQ(QStringFromBstr(b.bstrVal), QStringLiteral("text"));

        // A vector with lower bound 0 and two elements. Element 0 stays a null BSTR.
        SAFEARRAY* psa = SafeArrayCreateVector(VT_BSTR, 0, 2);
        SafeArrayPutElement(psa, std::array<LONG, 1>{1}.data(), a.bstrVal);
        CComVariant arr;
        arr.vt = VT_ARRAY | VT_BSTR;
        arr.parray = psa;
        // Copying the variant copies the whole array into a new SAFEARRAY.
        CComVariant arrCopy(arr);
        EXPECT_NE(arrCopy.parray, arr.parray);
        BSTR got = nullptr;
        ASSERT_EQ(SafeArrayGetElement(arrCopy.parray, std::array<LONG, 1>{1}.data(), &got), S_OK);
        EXPECT_EQ(QStringFromBstr(got), QStringLiteral("text"));
        // SafeArrayGetElement hands back a BSTR the caller must free.
        SysFreeString(got);
    }
    // The live count also covers strings held inside the arrays, so it returns to the baseline
    // only if the arrays freed them as well.
    EXPECT_EQ(SysLiveStringCount(), live) << "every BSTR of variants and arrays is freed";
}

TEST(SafeArray, ElementSizeOfEachType)
{
    // One rule for every array user: interface and string elements are pointers, VT_VARIANT
    // elements whole 24-byte VARIANTs; types no array holds have no size and make no array.
    struct SizeCase {
        VARTYPE vt;
        ULONG size;
    };
    for (const SizeCase& c :
         {SizeCase{VT_I1, 1}, SizeCase{VT_UI1, 1}, SizeCase{VT_I2, 2}, SizeCase{VT_UI2, 2}, SizeCase{VT_BOOL, 2},
          SizeCase{VT_I4, 4}, SizeCase{VT_UI4, 4}, SizeCase{VT_INT, 4}, SizeCase{VT_UINT, 4}, SizeCase{VT_R4, 4},
          SizeCase{VT_ERROR, 4}, SizeCase{VT_I8, 8}, SizeCase{VT_UI8, 8}, SizeCase{VT_R8, 8}, SizeCase{VT_CY, 8},
          SizeCase{VT_DATE, 8}, SizeCase{VT_BSTR, sizeof(BSTR)}, SizeCase{VT_DISPATCH, sizeof(IDispatch*)},
          SizeCase{VT_UNKNOWN, sizeof(IUnknown*)}, SizeCase{VT_VARIANT, 24}, SizeCase{VT_RECORD, 0},
          SizeCase{VT_DECIMAL, 0}, SizeCase{VT_EMPTY, 0}, SizeCase{VT_NULL, 0}}) {
        EXPECT_EQ(SafeArrayElementSize(c.vt), c.size) << c.vt;
        // Types with size 0 cannot form an array, so creation returns null for them.
        SAFEARRAY* psa = SafeArrayCreateVector(c.vt, 0, 2);
        if (c.size == 0) {
            EXPECT_EQ(psa, nullptr) << c.vt;
            continue;
        }
        ASSERT_NE(psa, nullptr) << c.vt;
        EXPECT_EQ(SafeArrayGetElemsize(psa), c.size) << c.vt;
        void* first = nullptr;
        void* second = nullptr;
        const LONG i0 = 0, i1 = 1;
        ASSERT_EQ(SafeArrayPtrOfIndex(psa, &i0, &first), S_OK);
        ASSERT_EQ(SafeArrayPtrOfIndex(psa, &i1, &second), S_OK);
        // Elements are packed with no gaps: the stride between neighbours equals the element size.
        EXPECT_EQ(static_cast<char*>(second) - static_cast<char*>(first), std::ptrdiff_t(c.size)) << c.vt;
        SafeArrayDestroy(psa);
    }
}

TEST(SafeArray, TwoDimensionsWithLowerBoundOne)
{
    // 3 points (dimension 1) by 2 columns (dimension 2), both from 1: the chart-data shape.
    const SAFEARRAYBOUND bounds[2] = {{3, 1}, {2, 1}};
    // Every element is an 8-byte double and the array has 6 of them.
    SAFEARRAY* psa = SafeArrayCreate(VT_R8, 2, bounds);
    ASSERT_NE(psa, nullptr);
    EXPECT_EQ(SafeArrayGetDim(psa), 2u);
    EXPECT_EQ(SafeArrayGetElemsize(psa), 8u);

    struct BoundCase {
        UINT dim;
        HRESULT hr;
        LONG lo, hi;
    };
    // Dimensions are numbered from 1, so dimension 0 and dimension 3 both give DISP_E_BADINDEX.
    for (const BoundCase& c : {BoundCase{1, S_OK, 1, 3}, BoundCase{2, S_OK, 1, 2}, BoundCase{0, DISP_E_BADINDEX, 0, 0},
                               BoundCase{3, DISP_E_BADINDEX, 0, 0}}) {
        LONG lo = 0, hi = 0;
        EXPECT_EQ(SafeArrayGetLBound(psa, c.dim, &lo), c.hr) << c.dim;
        EXPECT_EQ(SafeArrayGetUBound(psa, c.dim, &hi), c.hr) << c.dim;
        if (c.hr == S_OK) {
            EXPECT_EQ(lo, c.lo);
            EXPECT_EQ(hi, c.hi);
        }
    }
    // rgsabound[0] holds the last dimension, the 2 columns, not the 3 points.
    EXPECT_EQ(psa->rgsabound[0].cElements, 2u) << "bounds are stored right to left";

    for (LONG row = 1; row <= 3; ++row)
        for (LONG col = 1; col <= 2; ++col) {
            const LONG idx[2] = {row, col};
            // Each value encodes its position: point 3, column 2 stores 32.
            const double v = row * 10 + col;
            ASSERT_EQ(SafeArrayPutElement(psa, idx, &v), S_OK);
        }
    double* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(psa, reinterpret_cast<void**>(&data)), S_OK);
    EXPECT_EQ(data[0], 11);
    EXPECT_EQ(data[1], 21) << "dimension 1 varies fastest";
    // The offset is (row-1) + (col-1)*3, so point 1, column 2 sits at 0 + 1*3 = 3 and holds 12.
    EXPECT_EQ(data[3], 12);
    // SafeArrayAccessData locks the array, and a locked array cannot be destroyed until
    // SafeArrayUnaccessData is called.
    EXPECT_EQ(SafeArrayDestroy(psa), DISP_E_ARRAYISLOCKED);
    ASSERT_EQ(SafeArrayUnaccessData(psa), S_OK);

    // Each index is outside its bounds once: point 0, point 4, and column 3.
    for (const auto& bad : {std::array<LONG, 2>{0, 1}, std::array<LONG, 2>{4, 1}, std::array<LONG, 2>{1, 3}}) {
        double v = 0;
        EXPECT_EQ(SafeArrayGetElement(psa, bad.data(), &v), DISP_E_BADINDEX);
    }
    const LONG last[2] = {3, 2};
    double v = 0;
    ASSERT_EQ(SafeArrayGetElement(psa, last, &v), S_OK);
    EXPECT_EQ(v, 32);
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}

TEST(SafeArray, VariantElementsAndCopies)
{
    const long live = SysLiveStringCount();
    // The lower bound is -1 with three elements, so the valid indices are -1, 0 and 1.
    SAFEARRAY* psa = SafeArrayCreateVector(VT_VARIANT, -1, 3);
    ASSERT_NE(psa, nullptr);
    VARTYPE vt = 0;
    SafeArrayGetVartype(psa, &vt);
    EXPECT_EQ(vt, VT_VARIANT);
    CComVariant text(QStringLiteral("abc"));
    const LONG first = -1;
    ASSERT_EQ(SafeArrayPutElement(psa, &first, &text), S_OK);
    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(psa, &copy), S_OK);
    // The original is destroyed before the copy is read, which proves the copy has its own
    // elements.
    ASSERT_EQ(SafeArrayDestroy(psa), S_OK);
    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(SafeArrayGetElement(copy, &first, &out), S_OK);
    EXPECT_EQ(VariantToText(out), QStringLiteral("abc"));
    VariantClear(&out);
    const LONG empty = 1;
    ASSERT_EQ(SafeArrayGetElement(copy, &empty, &out), S_OK);
    EXPECT_EQ(out.vt, VT_EMPTY) << "new elements are empty";
    EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
    // The variant still holds its own "abc", so it must be cleared before the live count can match
    // the baseline.
    text.Clear();
    EXPECT_EQ(SysLiveStringCount(), live);

    const SAFEARRAYBOUND none{1, 0};
    // VT_EMPTY has no element size, so no array can be made of it.
    EXPECT_EQ(SafeArrayCreate(VT_EMPTY, 1, &none), nullptr);
    // Zero dimensions are rejected even though a valid bound is passed.
    EXPECT_EQ(SafeArrayCreate(VT_R8, 0, &none), nullptr);
}

} // namespace
