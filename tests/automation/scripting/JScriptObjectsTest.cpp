// JScript's own objects for what the object model hands over: Error objects
// for failed calls, VBArray for arrays and Enumerator for collections.

#include "automation/ScriptHost.h"
#include "platform/scripting/ScriptEngines.h"
#include "platform/scripting/ScriptObject.h"
#include "platform/scripting/ScriptValues.h"
#include "tests/support/ScriptTestObject.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The class ID the fixture registers for the fake class under the ProgID TarvelinTest.Collection.
inline constexpr CLSID CLSID_FakeCollection = GuidLiteral("3E8A1D27-5C4B-4F90-A6E2-7B19C0D4E583");

// A collection of "a", 2 and a document, with no type information; Matrix()
// gives a 2 x 3 array whose first dimension starts at 1.
class FakeCollection : public CComObjectRootEx<CComSingleThreadModel>,
                       public CComCoClass<FakeCollection, &CLSID_FakeCollection>,
                       public IDispatch {
public:
    // The only interface offered is IDispatch, so scripts reach the collection only through
    // GetIDsOfNames and Invoke.
    BEGIN_COM_MAP(FakeCollection)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    STDMETHOD(GetTypeInfoCount)(UINT* count) override
    {
        *count = 0;
        // With no type information, the engine has to look names up through GetIDsOfNames.
        return S_OK;
    }
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Only the first name is read: "Matrix" gets DISPID 1, and any other name is refused as
    // unknown.
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override
    {
        const QString name = QString::fromUtf16(names[0]);
        *ids = name == u"Matrix" ? 1 : DISPID_UNKNOWN;
        return *ids == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
    }
    STDMETHOD(Invoke)(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override
    {
        // Enumerator asks for DISPID_NEWENUM and gets an enumerator over a string, a number and a
        // test document, which the script sees as string, number and object.
        if (dispid == DISPID_NEWENUM) {
            std::vector<CComVariant> items(3);
            items[0] = CComVariant(QStringLiteral("a"));
            items[1] = CComVariant(2);
            CComPtr<IDispatch> document;
            tvtest::ScriptTestDocument::CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&document));
            items[2] = CComVariant(document.p);
            result->vt = VT_UNKNOWN;
            result->punkVal = new CVariantEnum<CComVariant>(std::move(items));
            return S_OK;
        }
        if (dispid == 1) {
            // Each bound is {count, lower bound}: the first dimension has 2 elements starting at
            // 1, the second has 3 starting at 0.
            SAFEARRAYBOUND bounds[2] = {{2, 1}, {3, 0}};
            SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
            for (LONG i = 1; i <= 2; ++i) {
                for (LONG j = 0; j <= 2; ++j) {
                    LONG index[2] = {i, j};
                    // Each element is i * 10 + j, so getItem(2, 1) gives 21. Storage order runs
                    // the first index fastest, which gives 10 20 11 21 12 22.
                    CComVariant value(LONG(i * 10 + j));
                    SafeArrayPutElement(array, index, &value);
                }
            }
            result->vt = VT_ARRAY | VT_VARIANT;
            result->parray = array;
            return S_OK;
        }
        // Any other DISPID is refused as an unknown member.
        return DISP_E_MEMBERNOTFOUND;
    }
};

class JScriptObjectsTest : public ::testing::Test {
protected:
    // The script engines, the test document and the fake collection are registered before each
    // test, so ActiveXObject can create them by ProgID.
    void SetUp() override
    {
        ASSERT_EQ(UpdateScriptEngineRegistry(true), S_OK);
        tvtest::ScriptTestDocument::Register();
        tvtest::RegisterTestClass<FakeCollection>(QStringLiteral("TarvelinTest.Collection"), CLSID_FakeCollection);
    }
};

TEST_F(JScriptObjectsTest, ObjectsOfTheLanguageServeWhatTheObjectModelHandsOver)
{
    // A script, and the text its last expression should produce.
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
    // Each script runs in its own engine; on a mismatch, the script and its result are printed.
    for (const Case& c : cases) {
        QString result;
        EXPECT_EQ(CScriptHost::CreateScriptEngine(QString::fromUtf8(c.text), QStringLiteral("JScript"), result, 1), S_OK)
            << c.text << "\n" << result.toStdString();
        EXPECT_EQ(result.toStdString(), std::string(c.result)) << c.text;
    }
}

} // namespace
