// JScript's own objects for what the object model hands over: Error objects
// for failed calls, VBArray for arrays and Enumerator for collections; and
// the language's error numbers, Error constructor and getYear.

#include "platform/scripting/ActiveScript.h"
#include "platform/scripting/ScriptEngines.h"
#include "platform/scripting/ScriptObject.h"
#include "platform/scripting/ScriptValues.h"
#include "tests/support/ScriptTableObject.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <vector>

namespace {

inline constexpr CLSID CLSID_FakeCollection = GuidLiteral("3E8A1D27-5C4B-4F90-A6E2-7B19C0D4E583");

// A collection of "a", 2 and a document, with no type information; Matrix()
// gives a 2 x 3 array whose first dimension starts at 1.
class FakeCollection : public CComObjectRootEx<CComSingleThreadModel>,
                       public CComCoClass<FakeCollection, &CLSID_FakeCollection>,
                       public IDispatch {
public:
    BEGIN_COM_MAP(FakeCollection)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    STDMETHOD(GetTypeInfoCount)(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override
    {
        const QString name = QString::fromUtf16(names[0]);
        *ids = name == u"Matrix" ? 1 : DISPID_UNKNOWN;
        return *ids == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
    }
    STDMETHOD(Invoke)(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override
    {
        if (dispid == DISPID_NEWENUM) {
            std::vector<CComVariant> items(3);
            items[0] = CComVariant(QStringLiteral("a"));
            items[1] = CComVariant(2);
            CComPtr<IDispatch> document;
            tvtest::TableTestDocument::CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&document));
            items[2] = CComVariant(document.p);
            result->vt = VT_UNKNOWN;
            result->punkVal = new CVariantEnum<CComVariant>(std::move(items));
            return S_OK;
        }
        if (dispid == 1) {
            SAFEARRAYBOUND bounds[2] = {{2, 1}, {3, 0}};
            SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
            for (LONG i = 1; i <= 2; ++i) {
                for (LONG j = 0; j <= 2; ++j) {
                    LONG index[2] = {i, j};
                    CComVariant value(LONG(i * 10 + j));
                    SafeArrayPutElement(array, index, &value);
                }
            }
            result->vt = VT_ARRAY | VT_VARIANT;
            result->parray = array;
            return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    }
};

// A site that names no items and takes every notice.
class QuietSite final : public IActiveScriptSite {
public:
    STDMETHOD(QueryInterface)(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (riid != IID_IActiveScriptSite && riid != IID_IUnknown)
            return E_NOINTERFACE;
        *object = static_cast<IActiveScriptSite*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++m_refs; }
    STDMETHOD_(ULONG, Release)() override
    {
        const ULONG count = --m_refs;
        if (count == 0)
            delete this;
        return count;
    }
    STDMETHOD(GetLCID)(LCID* lcid) override
    {
        if (lcid)
            *lcid = 0;
        return S_OK;
    }
    STDMETHOD(GetItemInfo)(LPCOLESTR, DWORD, IUnknown**, ITypeInfo**) override { return TYPE_E_ELEMENTNOTFOUND; }
    STDMETHOD(GetDocVersionString)(BSTR*) override { return E_NOTIMPL; }
    STDMETHOD(OnScriptTerminate)(const VARIANT*, const EXCEPINFO*) override { return S_OK; }
    STDMETHOD(OnStateChange)(SCRIPTSTATE) override { return S_OK; }
    STDMETHOD(OnScriptError)(IActiveScriptError*) override { return S_OK; }
    STDMETHOD(OnEnterScript)() override { return S_OK; }
    STDMETHOD(OnLeaveScript)() override { return S_OK; }

private:
    ULONG m_refs = 1;
};

// Runs the text with the engine of the ProgID "JScript" and gives the value
// of its last expression as text; the run's failure code when it fails.
HRESULT RunJScript(const QString& text, QString& result)
{
    result.clear();
    RegisterScriptEngineClassObjects();
    CLSID clsid{};
    HRESULT hr = CLSIDFromProgID(QStringLiteral("JScript"), &clsid);
    if (FAILED(hr))
        return hr;
    CComPtr<IActiveScript> engine;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IActiveScript, reinterpret_cast<void**>(&engine));
    if (FAILED(hr))
        return hr;
    auto* site = new QuietSite;
    hr = engine->SetScriptSite(site);
    site->Release();
    if (FAILED(hr))
        return hr;
    CComPtr<IActiveScriptParse> parse;
    hr = engine->QueryInterface(IID_IActiveScriptParse, reinterpret_cast<void**>(&parse));
    if (FAILED(hr))
        return hr;
    hr = parse->InitNew();
    if (FAILED(hr))
        return hr;
    CComBSTR code(text);
    CComVariant value;
    EXCEPINFO exception{};
    hr = parse->ParseScriptText(code.m_str ? code.m_str : u"", nullptr, nullptr, nullptr, 0, 0, 0, &value,
                                &exception);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    CComVariant shown;
    if (SUCCEEDED(VariantChangeType(&shown, &value, 0, VT_BSTR)) && shown.vt == VT_BSTR)
        result = QStringFromBstr(shown.bstrVal);
    return hr;
}

class JScriptObjectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(UpdateScriptEngineRegistry(true), S_OK);
        tvtest::TableTestDocument::Register();
        tvtest::RegisterTestClass<FakeCollection>(QStringLiteral("TarvelinTest.Collection"), CLSID_FakeCollection);
    }
};

TEST_F(JScriptObjectsTest, ObjectsOfTheLanguageServeWhatTheObjectModelHandsOver)
{
    struct Case {
        const char* text;
        const char* result;
    };
    const Case cases[] = {
        // a failed member call: an Error with the member's failure code and text
        {"try { new ActiveXObject('TarvelinTest.Document').CloseActiveDocument(); 'no' } catch (e) {"
         " [e instanceof Error, e.number, e.description === e.message, e.message.indexOf('no document is open') >= 0].join() }",
         "true,-2147467259,true,true"},
        {"try { new ActiveXObject('No.Such.Object') } catch (e) { [e instanceof Error, e.number < 0, typeof e.description].join() }",
         "true,true,string"},
        // VBArray: bounds and items of an array of two dimensions, in storage order
        {"var m = new VBArray(new ActiveXObject('TarvelinTest.Collection').Matrix());"
         " [m.dimensions(), m.lbound(1), m.ubound(1), m.lbound(2), m.ubound(2), m.getItem(2, 1), m.toArray().join(' ')].join()",
         "2,1,2,0,2,21,10 20 11 21 12 22"},
        {"var v = new VBArray([5, 6]); [v.dimensions(), v.ubound(), v.getItem(1), v.toArray().length].join()", "1,1,6,2"},
        {"try { new VBArray([1]).getItem(3) } catch (e) { e.number + ' ' + e.description }", "-2146828279 Subscript out of range"},
        {"try { new VBArray(5) } catch (e) { e.number + ' ' + e.description }", "-2146823275 VBArray expected"},
        // Enumerator: a collection item by item, and an array
        {"var s = ''; for (var e = new Enumerator(new ActiveXObject('TarvelinTest.Collection')); !e.atEnd(); e.moveNext())"
         " s += typeof e.item() + ':'; s",
         "string:number:object:"},
        {"var e = new Enumerator(new ActiveXObject('TarvelinTest.Collection')); e.moveNext(); var x = e.item();"
         " e.moveNext(); e.moveNext(); var end = [e.atEnd(), e.item()]; e.moveFirst(); x + '|' + end.join() + '|' + e.item()",
         "2|true,|a"},
        {"var e = new Enumerator([1, 2]); e.moveNext(); e.item()", "2"},
        {"try { new Enumerator(new ActiveXObject('TarvelinTest.Document')) } catch (e) { e.number }", "-2146827850"},
    };
    for (const Case& c : cases) {
        QString result;
        EXPECT_EQ(RunJScript(QString::fromUtf8(c.text), result), S_OK)
            << c.text << "\n" << result.toStdString();
        EXPECT_EQ(result.toStdString(), std::string(c.result)) << c.text;
    }
}

// Every error a macro catches carries the JScript code in number (facility
// 10, so negative) and JScript's text in description and message alike;
// rows as the language documents them.
TEST_F(JScriptObjectsTest, CaughtErrorsCarryTheLanguagesNumbersAndTexts)
{
    struct Case {
        const char* text; // throws
        int code;         // e.number & 0xFFFF
        const char* description;
    };
    const Case cases[] = {
        {"x = y", 5009, "'y' is undefined"},
        {"var o; o.x", 5007, "Object expected"},
        {"var o = null; o.f()", 5007, "Object expected"},
        {"var o; o.x = 1", 5007, "Object expected"},
        {"var f = 1; f()", 5002, "Function expected"},
        {"var o = {}; o.nf()", 438, "Object doesn't support this property or method"},
        {"new Array(-1)", 5029, "Array length must be a finite positive integer"},
        {"new Array(1.5)", 5029, "Array length must be a finite positive integer"},
        {"(1).toFixed(200)", 5026, "The number of fractional digits is out of range"},
        {"(1).toPrecision(200)", 5027, "The precision is out of range"},
        {"decodeURIComponent('%')", 5025, "The URI to be decoded is not a valid encoding"},
        {"encodeURIComponent('\\uD800')", 5024, "The URI to be encoded contains an invalid character"},
        {"Date.prototype.getYear.call({})", 5006, "Date object expected"},
        {"function f() { f(); } f()", 28, "Out of stack space"},
        {"eval('a b')", 1004, "Expected ';'"},
        {"eval('{')", 1009, "Expected '}'"},
        {"eval('var = ;')", 1010, "Expected identifier"},
        {"eval('return 1')", 1018, "'return' statement outside of function"},
        {"eval('break')", 1019, "Can't have 'break' outside of loop"},
        {"eval('continue')", 1020, "Can't have 'continue' outside of loop"},
        {"eval('x = {a 1}')", 1002, "Syntax error"},
        // seen by a handler in a function, and read before the handler (number first)
        {"(function () { try { undefinedFunction(); } catch (inner) { throw inner; } })()", 5009,
         "'undefinedFunction' is undefined"},
    };
    for (const Case& c : cases) {
        const QString text = QStringLiteral("try { %1; 'no error' } catch (e) {"
                                            " [e.number < 0, e.number >> 16 & 0x1FFF, e.number & 0xFFFF,"
                                            " e.description, e.message === e.description].join('|') }")
                                 .arg(QString::fromUtf8(c.text));
        QString result;
        EXPECT_EQ(RunJScript(text, result), S_OK) << c.text;
        EXPECT_EQ(result, QStringLiteral("true|10|%1|%2|true").arg(c.code).arg(QString::fromUtf8(c.description)))
            << c.text;
    }
    // The text is JScript's whichever of number, description or message is read first.
    for (const char* read : {"e.message", "e.description", "e.number & 0xFFFF", "String(e)"}) {
        QString result;
        EXPECT_EQ(RunJScript(QStringLiteral("var e; try { missing.x } catch (x) { e = x } [%1, e.message].join('|')")
                                 .arg(QString::fromUtf8(read)),
                             result),
                  S_OK);
        EXPECT_TRUE(result.endsWith(QStringLiteral("|'missing' is undefined"))) << read << ": " << result.toStdString();
    }
}

// What a macro writes: new Error(number, description), members the object
// lacks, objects that can't be created, and getYear's two digits for
// 1900-1999 only.
TEST_F(JScriptObjectsTest, ErrorsAndDatesAsAuthorsWriteThem)
{
    struct Case {
        const char* text;
        const char* result;
    };
    const Case cases[] = {
        {"try { throw new Error(42, 'No question'); } catch (e) { [e.number & 0xFFFF, e.description, e.message, String(e)].join('|') }",
         "42|No question|No question|Error: No question"},
        {"var e = new Error(); [e.number, '[' + e.description + ']', e instanceof Error].join()", "0,[],true"},
        {"var e = new Error(7); [e.number, '[' + e.description + ']'].join()", "7,[]"},
        {"var e = new Error(-2146828218, 'Permission denied'); [e.number & 0xFFFF, e.description].join()", "70,Permission denied"},
        {"var e = new Error('text only'); [e.description, e.message, e.constructor === Error].join()", "text only,text only,true"},
        {"try { x = y } catch (e) { [e instanceof ReferenceError, e instanceof Error].join() }", "true,true"},
        // members the object lacks
        {"try { new ActiveXObject('TarvelinTest.Document').NoSuchMember; 'no error' } catch (e) {"
         " [e.number, e.description, e.message].join('|') }",
         "-2146827850|Object doesn't support this property or method|Object doesn't support this property or method"},
        {"try { new ActiveXObject('TarvelinTest.Document').NoSuchMethod(1); 'no error' } catch (e) {"
         " [e.number & 0xFFFF, e.description, e.message, e instanceof TypeError].join() }",
         "438,Object doesn't support this property or method,Object doesn't support this property or method,true"},
        {"try { new ActiveXObject('TarvelinTest.Document').NoSuchMember = 1; 'no error' } catch (e) { e.number & 0xFFFF }", "438"},
        // an object that can't be created
        {"try { new ActiveXObject('No.Such.Object'); 'no error' } catch (e) { [e.number, e.description, e.message].join('|') }",
         "-2146827859|Automation server can't create object|Automation server can't create object"},
        // getYear: 1996 gives 96, 1825 and 2025 as they are
        {"[1996, 1825, 2025, 2000, 1899, 1900, 1999].map(function (y) { return new Date(y, 5, 15).getYear(); }).join()",
         "96,1825,2025,2000,1899,0,99"},
        {"String(new Date(NaN).getYear())", "NaN"},
    };
    for (const Case& c : cases) {
        QString result;
        EXPECT_EQ(RunJScript(QString::fromUtf8(c.text), result), S_OK)
            << c.text << "\n" << result.toStdString();
        EXPECT_EQ(result.toStdString(), std::string(c.result)) << c.text;
    }
}

// Date.parse and new Date(text) read the forms JScript documents, and what
// the engine's own toString, toUTCString and toLocaleString write; each row
// compares with the time the Date constructor or Date.UTC gives.
TEST_F(JScriptObjectsTest, DatesAreReadAsJScriptReadsThem)
{
    struct Case {
        const char* text;
        const char* time; // an expression, NaN for a text that is no date
    };
    const Case cases[] = {
        {"1/2/2000", "new Date(2000, 0, 2)"},
        {"1-2-2000", "new Date(2000, 0, 2)"},
        {"7/20/96", "new Date(1996, 6, 20)"},
        {"1/2/2000 10:11:12 PM", "new Date(2000, 0, 2, 22, 11, 12)"},
        {"1/2/2000 12:05:00 AM", "new Date(2000, 0, 2, 0, 5)"},
        {"12/31/1999 12:30 pm", "new Date(1999, 11, 31, 12, 30)"},
        {"2/29/2000 10:", "new Date(2000, 1, 29, 10)"},
        {"1995 July 10", "new Date(1995, 6, 10)"},
        {"July 10 1995 10:11 PM", "new Date(1995, 6, 10, 22, 11)"},
        {"10 July, 1995", "new Date(1995, 6, 10)"},
        {"July 10, 95", "new Date(1995, 6, 10)"},
        {"5/6/03 7:08 PM", "new Date(2003, 4, 6, 19, 8)"},      // years below 70 are this century's
        {"Jan 5, 1996 08:47:00", "new Date(1996, 0, 5, 8, 47)"},
        {"November 1, 1997 10:15 AM", "new Date(1997, 10, 1, 10, 15)"},
        {"Tuesday November 9 1996", "new Date(1996, 10, 9)"},  // the weekday is wrong and ignored
        {"Ju 4 1990", "new Date(1990, 6, 4)"},                  // an unclear pair of letters: the later month
        {"Mar 1 2000 (a comment (nested)) 7:30", "new Date(2000, 2, 1, 7, 30)"},
        {"Sat, 1 Jan 2000 10:00:00 UTC", "Date.UTC(2000, 0, 1, 10)"},
        {"Sat Jan 1 10:00:00 GMT+0130 2000", "Date.UTC(2000, 0, 1, 8, 30)"},
        {"Jan 1 2000 10:00 -0800", "Date.UTC(2000, 0, 1, 18)"},
        {"Jan 1 2000 10:00 EST", "Date.UTC(2000, 0, 1, 15)"},
        {"1/2/2000 23:15 PM", "NaN"},
        {"1/2/2000 3/4/2000", "NaN"},  // two dates
        {"July June 10 1995", "NaN"},  // two months
        {"July 10 1995 (unclosed", "NaN"},
        {"no date", "NaN"},
        {"", "NaN"},
        {"2000-01-02T03:04:05Z", "Date.UTC(2000, 0, 2, 3, 4, 5)"},  // the engine's own ISO form
    };
    for (const Case& c : cases) {
        const QString text = QStringLiteral("var a = Date.parse('%1'), b = new Date('%1').getTime(), w = Number(%2);"
                                            " (a === w || (isNaN(a) && isNaN(w))) && (b === w || (isNaN(b) && isNaN(w)))"
                                            " ? 'same' : [a, b, w].join()")
                                 .arg(QString::fromUtf8(c.text), QString::fromUtf8(c.time));
        QString result;
        EXPECT_EQ(RunJScript(text, result), S_OK) << c.text << "\n" << result.toStdString();
        EXPECT_EQ(result, QStringLiteral("same")) << c.text;
    }
    // What the engine writes, it reads back, in the locale's own form too;
    // the constructor keeps its other forms.
    const QLocale locale;
    for (const char* name : {"C", "en_US"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        QString result;
        EXPECT_EQ(RunJScript(QStringLiteral(
                                 "var d = new Date(2003, 4, 6, 19, 8), t = d.getTime();"
                                 " [Date.parse(d.toString()) === t, Date.parse(d.toUTCString()) === t,"
                                 " Date.parse(d.toLocaleString()) === t, new Date(d.toString()).getTime() === t,"
                                 " new Date(t).getTime() === t, new Date(d).getTime() === t, new Date(2003, 4).getMonth(),"
                                 " typeof Date(), d instanceof Date, d.constructor === Date, Date.length].join()"),
                             result),
                  S_OK);
        EXPECT_EQ(result, QStringLiteral("true,true,true,true,true,true,4,string,true,true,7")) << name;
    }
    QLocale::setDefault(locale);
}

// Number literals and string escapes in octal, the engine's name and
// version, and where the last match of a regular expression lay.
TEST_F(JScriptObjectsTest, CornersOfTheLanguageAsJScriptHasThem)
{
    struct Case {
        const char* text;
        const char* result;
    };
    const Case cases[] = {
        {"010", "8"},
        {"[0777, 08, 09.5, 00, 0x10, 0.5, 1e3, 010 + 1].join()", "511,8,9.5,0,16,0.5,1000,9"},
        {"010.toString(2)", "1000"},
        {"'\\101\\102\\60'", "AB0"},
        {"['\\0'.charCodeAt(0), '\\08'.length, '\\7a'.charCodeAt(0), '\\400', '\\9'].join('|')", "0|2|7| 0|9"},
        // only code is read as numbers: strings, regular expressions, comments and templates keep theirs
        {"'010' + \"\\\\101\"", "010\\101"},
        {"/a010\\/'/.test(\"a010/'\") + ' ' + /[/]010/.test('/010')", "true true"},
        {"var a = 16, b = 2; a / 010 / b", "1"},
        {"var x = [4]; x[0] / 02 + (6) / 03", "4"},
        {"/* '\\101 */ 010 // 010", "8"},
        {"`a${010 + {a: 1}.a}b\\u0041` + 010", "a9bA8"},
        {"typeof 010 + ' ' + (function () { return /(010)/.exec('x010')[1] })()", "number 010"},
        {"ScriptEngine() + ' ' + [ScriptEngineMajorVersion(), ScriptEngineMinorVersion(), ScriptEngineBuildVersion()].join('.')",
         "JScript 5.8.1"},
        {"[RegExp.index, RegExp.lastIndex].join()", "-1,-1"},  // no match yet
        {"/(\\d+)-(\\d+)/.exec('ab 12-345 cd');"
         " [RegExp.index, RegExp.lastIndex, RegExp.$1, RegExp.$2, RegExp.lastMatch, RegExp.leftContext].join('|')",
         "3|9|12|345|12-345|ab "},
        {"'xyzy'.match(/y/g); var i = [RegExp.index, RegExp.lastIndex]; 'abc'.search(/b/); i.push(RegExp.index, RegExp.lastMatch);"
         " 'abc'.match(/q/); /q/.test('abc'); 'abc'.replace(/q/, ''); i.concat(RegExp.index, RegExp.lastIndex).join()",
         "3,4,1,b,1,2"},
        {"var r = 'a1b22c'.replace(/(\\d)(\\d)?/g, '[$1|$2|$&|$`|$\\'|$$|$3|$01]');"
         " [r, RegExp.index, RegExp.lastIndex, RegExp.$1, RegExp.lastParen, RegExp.rightContext].join(' ')",
         "a[1||1|a|b22c|$|$3|1]b[2|2|22|a1b|c|$|$3|2]c 3 5 2 2 c"},
        {"var seen = []; var r = 'x-y'.replace(/(\\w)/g, function (m, p, at) { seen.push(at); return p.toUpperCase(); });"
         " [r, seen.join('+'), RegExp.input, RegExp.index, 'k'.replace('k', '$&$&'), 'ab'.replace(/b/, 'c')].join()",
         "X-Y,0+2,x-y,2,kk,ac"},
        {"try { x = y } catch (e) { e.message }", "'y' is undefined"},
        {"try{missing()}catch(err){err.message}", "'missing' is undefined"},
        {"var p = { catch: function (e) { return e } }; p.catch(5)", "5"},
    };
    for (const Case& c : cases) {
        QString result;
        EXPECT_EQ(RunJScript(QString::fromUtf8(c.text), result), S_OK) << c.text << "\n" << result.toStdString();
        EXPECT_EQ(result.toStdString(), std::string(c.result)) << c.text;
    }
}

// Numbers written as ECMA-262 3rd edition writes them (15.7.4.5-15.7.4.7 and
// ToString generalized to other radixes); each row as that edition's
// algorithm gives it for the double the literal reads as.
TEST_F(JScriptObjectsTest, NumbersAreWrittenAsTheThirdEditionWritesThem)
{
    struct Case {
        const char* text;
        const char* result;
    };
    const Case cases[] = {
        // toPrecision: fixed notation for exponents from -6 up to the precision
        {"(0.000001234).toPrecision(2)", "0.0000012"},
        {"(0.00001234).toPrecision(2)", "0.000012"},
        {"(0.0000001234).toPrecision(2)", "1.2e-7"},
        {"(123.456).toPrecision(2)", "1.2e+2"},
        {"(123.456).toPrecision(3)", "123"},
        {"(-0.045).toPrecision(3)", "-0.0450"},
        {"(2.5).toPrecision(1)", "3"},
        {"(1.25).toPrecision(2)", "1.3"},
        {"(0.000123).toPrecision(21)", "0.000123000000000000008198"},
        {"(1e21).toPrecision(21)", "1.00000000000000000000e+21"},
        {"[(0).toPrecision(3), (-0).toPrecision(1), (NaN).toPrecision(200), (-Infinity).toPrecision(2), (15).toPrecision()].join()",
         "0.00,0,NaN,-Infinity,15"},
        // toFixed and toExponential: the nearer of two neighbours, the larger at a tie
        {"(1.005).toFixed(2)", "1.00"},
        {"(0.5).toFixed(0)", "1"},
        {"(-1.5).toFixed(0)", "-2"},
        {"(1e21).toFixed(2)", "1e+21"},
        {"(1.45).toFixed(20)", "1.44999999999999995559"},
        {"(123.456).toExponential(0)", "1e+2"},
        {"(0.00001234).toExponential()", "1.234e-5"},
        {"(-2.5).toExponential(0)", "-3e+0"},
        // toString(radix): every whole digit, the fewest fraction digits that read back
        {"(0.5).toString(3)", "0.1111111111111111111111111111111112"},
        {"(0.1).toString(36)", "0.3lllllllllm"},
        {"(123.456).toString(36)", "3f.gez4w97ry"},
        {"(0.9999999999999999).toString(3)", "0.2222222222222222222222222222222221"},
        {"(1152921504606846976).toString(36)", "8rc4kbdvss1s"},
        {"(1e21).toString(36)", "5v1j4f4ds79m9s"},
        {"(-255.5).toString(16)", "-ff.8"},
        {"(0.1).toString(2)", "0.0001100110011001100110011001100110011001100110011001101"},
        {"[(255).toString(), (255).toString(10), (-0).toString(7), (NaN).toString(3)].join()", "255,255,0,NaN"},
    };
    for (const Case& c : cases) {
        QString result;
        EXPECT_EQ(RunJScript(QString::fromUtf8(c.text), result), S_OK) << c.text << "\n" << result.toStdString();
        EXPECT_EQ(result.toStdString(), std::string(c.result)) << c.text;
    }
    // Digit counts outside 0-20 (toFixed, toExponential) and 1-21 (toPrecision)
    // are JScript's range errors.
    struct Range {
        const char* text;
        int code;
    };
    const Range ranges[] = {{"(1).toFixed(21)", 5026}, {"(1).toFixed(-1)", 5026},     {"(1).toExponential(21)", 5026},
                            {"(1).toPrecision(22)", 5027}, {"(1).toPrecision(0)", 5027}};
    for (const Range& r : ranges) {
        QString result;
        EXPECT_EQ(RunJScript(QStringLiteral("try { %1 } catch (e) { e instanceof RangeError ? e.number & 0xFFFF : 'other' }")
                                 .arg(QString::fromUtf8(r.text)),
                             result),
                  S_OK);
        EXPECT_EQ(result, QString::number(r.code)) << r.text;
    }
}

// Without a radix a leading 0 is octal, as JScript documents; 0x stays
// hexadecimal and a radix given is obeyed.
TEST_F(JScriptObjectsTest, ParseIntReadsALeadingZeroAsOctal)
{
    QString result;
    ASSERT_EQ(RunJScript(QStringLiteral(
                             "[parseInt('010'), parseInt('08'), parseInt('019'), parseInt('  -012'), parseInt('+07'),"
                             " parseInt('0'), parseInt('0x1F'), parseInt('0X10'), parseInt('10'), parseInt('010', 10),"
                             " parseInt('010', 0), parseInt('010', 16), parseInt('08', 10), parseInt(''), parseInt('0.9'),"
                             " parseInt(010), parseInt.length].join()"),
                         result),
              S_OK);
    EXPECT_EQ(result, QStringLiteral("8,0,1,-10,7,0,31,16,10,10,8,16,8,NaN,0,8,2"));
}

// Conditional compilation as the language reference describes it, in the
// forms authors write: the text of "/*@ @*/" and "//@" comments is code once
// @cc_on has been read, the branch whose condition holds is kept, @set
// variables hold numbers and booleans, and any variable not defined is NaN.
TEST_F(JScriptObjectsTest, ConditionalCompilationIsReadAsTheReferenceDescribes)
{
    struct Case {
        const char* text;
        const char* result;
    };
    const Case cases[] = {
        {"var r = [];\n/*@cc_on\n r.push('JScript ' + @_jscript_version);\n @if (@_win32)\n r.push('win32');\n"
         " @elif (@_jscript_version >= 5.5)\n r.push('5.5 on');\n @else\n r.push('older');\n @end\n@*/\nr.join()",
         "JScript 5.8,5.5 on"},
        {"var isJScript = /*@cc_on!@*/false; String(isJScript)", "true"},
        {"var isJScript = /*@!@*/false; String(isJScript)", "false"},  // not on yet: a comment
        {"var r;\n/*@cc_on @*/\n/*@if (@_jscript_version >= 5)\nr = 'new';\n@else @*/\nr = 'old';\n/*@end @*/\nr", "new"},
        {"var r;\n/*@cc_on @*/\n/*@if (@_jscript_version >= 9)\nr = 'new';\n@else @*/\nr = 'old';\n/*@end @*/\nr", "old"},
        {"/*@cc_on*/ [@_jscript, @_jscript_version, @_jscript_build === ScriptEngineBuildVersion(),"
         " @_jscript_version === ScriptEngineMajorVersion() + ScriptEngineMinorVersion() / 10].join()",
         "true,5.8,true,true"},
        {"//@cc_on\n[@_win32, @_win16, @_mac, @_alpha, @_x86, @_mc680x0, @_PowerPC, @undefinedName].join()",
         "NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN"},
        {"@if (@newVar != @newVar) 'NaN' @else 'number' @end", "NaN"},  // an @if outside a comment turns it on
        {"@set @a = 12\n@set @b = (@a * 20 + 1)\n@set @c = !@a\n@set @d = -(@a - 2)\n[@a, @b, @c, @d].join()",
         "12,241,false,-10"},
        {"@set @a = 6\n[@a, -@a, @a.toFixed(1), typeof @a].join()", "6,-6,6.0,number"},
        {"@set @a = (1 << 4 | 3)\n@set @b = (~0 + (7 % 4) * 2 - (16 >>> 2) / 2)\n"
         "@if (@a === 19 && @b === 3 && !(@a < @b) && (@a ^ 1) == 18) 'ok' @else 'wrong' @end",
         "ok"},
        {"/*@cc_on @if (@_jscript == 1) 'equal' @end @*/", "equal"},
        {"/*@cc_on @if (@_jscript === 1) 'same' @else 'a boolean' @end @*/", "a boolean"},
        {"/*@cc_on @if (1) @if (0) 'inner' @elif (@_jscript) 'inner elif' @else 'inner else' @end"
         " @else 'outer else' @end @*/",
         "inner elif"},
        {"/*@cc_on @if (0) 'no' @elif (1) 'first' @elif (1) 'second' @else 'else' @end @*/", "first"},
        {"/*@cc_on @if (0) \"@end\" + 'no' // @end\n 'no' /* @else */ @else 'yes' @end @*/", "yes"},
        {"/*@cc_on @*/ '@_jscript' + /@_jscript/.source", "@_jscript@_jscript"},  // strings and expressions keep theirs
        {"var x = 1; /*@ x = 2; @*/ //@ x = 3\nx", "1"},  // off: comments
        // lines keep their numbers after branches left out
        {"/*@cc_on\n@if (0)\na\nb\n@else\n@end @*/\n(function () { try { null.x } catch (e) { return e.lineNumber } })()", "7"},
    };
    for (const Case& c : cases) {
        QString result;
        EXPECT_EQ(RunJScript(QString::fromUtf8(c.text), result), S_OK) << c.text << "\n" << result.toStdString();
        EXPECT_EQ(result.toStdString(), std::string(c.result)) << c.text;
    }
    // A statement that can't be read is the syntax error it is.
    for (const char* text : {"@if (1 'x' @end", "@set @a = ", "@set a = 1", "@if (1) 'x' @end @end", "/*@cc_on @else @*/",
                             "@cc_on @"}) {
        QString result;
        EXPECT_TRUE(FAILED(RunJScript(QString::fromUtf8(text), result))) << text;
    }
}

} // namespace
