// Python, JScript and VBScript calls of members that hand values back through
// pointer parameters.

#include "automation/ApplicationView.h"
#include "automation/Experiment.h"
#include "automation/ScriptHost.h"
#include "platform/scripting/ScriptEngines.h"
#include "platform/scripting/VBScriptEngine.h"
#include "resources/typelib/DispatchTable.h"
#include "tests/support/ScriptTestObject.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Class id under which SetUp registers FakeGL as TarvelinTest.GL, so scripts can create it by that
// ProgID.
inline constexpr CLSID CLSID_FakeGL = GuidLiteral("0C7F5A52-93B1-4E27-8D0A-6A1F3E9B2C44");

// IOpenGLView's type information with two members of its own: glGetFloatv
// writes 16 values (a matrix) whatever storage it gets, glColor3fv reads 3.
class FakeGL : public CComObjectRootEx<CComSingleThreadModel>, public CComCoClass<FakeGL, &CLSID_FakeGL>, public IDispatch {
public:
    // Scripts reach the object only through IDispatch. Its names and DISPIDs come from
    // IOpenGLView's type information, never from a table of its own.
    BEGIN_COM_MAP(FakeGL)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    static std::vector<float>& Colour()
    {
        // One function-local vector is shared by every instance and every test. It keeps the three
        // floats the last glColor3fv call read, so tests clear it before a call they check.
        static std::vector<float> colour;
        return colour;
    }
    // Looks the interface up on each call and dereferences the result, so IOpenGLView must be
    // present in the dispatch table.
    static const tvtypelib::InterfaceInfo& Info() { return *tvtypelib::FindInterface(u"IOpenGLView"); }

    // Reports one type description, the one GetTypeInfo builds from IOpenGLView, so callers can
    // learn each member's parameter types, pointer parameters included.
    STDMETHOD(GetTypeInfoCount)(UINT* count) override
    {
        *count = 1;
        return S_OK;
    }
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo** info) override
    {
        *info = tvtypelib::CreateTypeInfo(Info());
        return S_OK;
    }
    // Resolves names against the same table that Invoke queries with DispidOfName, so the DISPIDs
    // handed out match the ones compared there.
    STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        return tvtypelib::GetIDsOfNames(Info(), riid, names, count, ids);
    }
    // COM passes arguments in reverse order. rgvarg[0] is the last argument, which is the pointer
    // for both members, and rgvarg[1] is glGetFloatv's first argument, the name. Unless the last
    // argument arrives as a by-reference float, the call is refused, so the scripting layer must
    // turn whatever placeholder the script gave into float storage.
    STDMETHOD(Invoke)(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override
    {
        const VARIANT& pointer = params->rgvarg[0];
        if (params->cArgs == 0 || pointer.vt != (VT_BYREF | VT_R4))
            return DISP_E_TYPEMISMATCH;
        // glGetFloatv needs exactly two arguments, and the name must convert to a 32-bit integer.
        // With any other count the call falls through to DISP_E_MEMBERNOTFOUND.
        if (dispid == Info().DispidOfName(u"glGetFloatv") && params->cArgs == 2) {
            CComVariant name;
            if (FAILED(VariantChangeType(&name, &params->rgvarg[1], 0, VT_I4)))
                return DISP_E_TYPEMISMATCH;
            // Writes 16 floats whatever storage was supplied, element i being name + i/2. For name
            // 2, element 0 is 2.0 and element 15 is 2 + 7.5 = 9.5, the values the tests expect.
            for (int i = 0; i < 16; ++i)
                pointer.pfltVal[i] = float(name.lVal) + float(i) / 2;
            return S_OK;
        }
        if (dispid == Info().DispidOfName(u"glColor3fv")) {
            // Copies exactly three floats from the supplied storage, so the tests can compare what
            // the script passed in.
            Colour().assign(pointer.pfltVal, pointer.pfltVal + 3);
            return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    }
};

// Registers the engines, the shared test document and the three test classes before each test.
class PointerParamsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Engines must be registered first, because every run creates its engine by ProgID. ASSERT
        // stops the test if registration fails.
        ASSERT_EQ(UpdateScriptEngineRegistry(true), S_OK);
        tvtest::ScriptTestDocument::Register();
        // Clears the state shared by all document instances, so settings and counters from earlier
        // tests do not carry over. Then p/k is set to the text GetAddinSettingsAsString('p', 'k')
        // must hand back.
        tvtest::ScriptTestDocument::Shared() = {};
        tvtest::ScriptTestDocument::Shared().settings[QStringLiteral("p/k")] = QStringLiteral("stored");
        tvtest::RegisterTestClass<FakeGL>(QStringLiteral("TarvelinTest.GL"), CLSID_FakeGL);
        tvtest::RegisterTestClass<CExperiment>(QStringLiteral("TarvelinTest.Experiment"), CLSID_Experiment);
        tvtest::RegisterTestClass<CApplicationView>(QStringLiteral("TarvelinTest.ApplicationView"), CLSID_ApplicationView);
    }
};

// One script run: the engine's ProgID, the script text and the expected text of its last value.
struct ScriptCase {
    const char* progId;
    const char* text;
    const char* result;
};

TEST_F(PointerParamsTest, CallsReturnWhatPointerParametersHandBack)
{
    // glGetFloatv(3) with the placeholder left out yields one element, 3 + 0/2 = 3, and comes back
    // as the plain value "3". With a 16-element placeholder and name 2, element 15 is 9.5.
    const ScriptCase cases[] = {
        // one pointer: the value alone, with the argument left out or given as a placeholder
        {"Python", "d = Dispatch('TarvelinTest.Document')\nd.GetAddinSettingsAsString('p', 'k')", "stored"},
        {"Python", "d = Dispatch('TarvelinTest.Document')\nd.GetAddinSettingsAsString('p', 'k', None)", "stored"},
        {"Python", "d = Dispatch('TarvelinTest.Document')\nd.GetAddinSettingsAsString('p', 'k', 'old') + '!'", "stored!"},
        {"JScript", "new ActiveXObject('TarvelinTest.Document').GetAddinSettingsAsString('p', 'k')", "stored"},
        {"JScript", "new ActiveXObject('TarvelinTest.Document').GetAddinSettingsAsString('p', 'k', 'old') + '!'", "stored!"},
        // several pointers: a tuple or an array in parameter order (no main window: "" and -1)
        {"Python", "name, session = Dispatch('TarvelinTest.Experiment').GetSelectedExperiment('x', 5)\n"
                   "repr((name, session))", "('', -1)"},
        {"Python", "repr(Dispatch('TarvelinTest.Experiment').GetSelectedExperiment())", "('', -1)"},
        {"JScript", "JSON.stringify(new ActiveXObject('TarvelinTest.Experiment').GetSelectedExperiment())", "[\"\",-1]"},
        // a vector: as many elements come back as the placeholder has; one when left out
        {"Python", "m = Dispatch('TarvelinTest.GL').glGetFloatv(2, [0.0] * 16)\nrepr((len(m), m[0], m[15]))",
         "(16, 2.0, 9.5)"},
        {"Python", "Dispatch('TarvelinTest.GL').glGetFloatv(3)", "3"},
        {"JScript", "var m = new ActiveXObject('TarvelinTest.GL').glGetFloatv(2, new Array(16)); m.length + ':' + m[15]",
         "16:9.5"},
        {"JScript", "new ActiveXObject('TarvelinTest.GL').glGetFloatv(3, 0)", "3"},
        // members without pointer parameters are unchanged
        {"Python", "d = Dispatch('TarvelinTest.Document')\nd.OpenDocument('a.tvl')", ""},
        {"JScript", "typeof new ActiveXObject('TarvelinTest.Document').LaunchNewDocument()", "undefined"},
    };
    // Each case runs with run flag 1. On failure, result holds the message, which is printed with
    // the failing case.
    for (const ScriptCase& c : cases) {
        QString result;
        EXPECT_EQ(CScriptHost::CreateScriptEngine(QString::fromUtf8(c.text), QString::fromUtf8(c.progId), result, 1), S_OK)
            << c.progId << ": " << c.text << "\n" << result.toStdString();
        EXPECT_EQ(result.toStdString(), std::string(c.result)) << c.progId << ": " << c.text;
    }
}

TEST_F(PointerParamsTest, VectorsAndWrongValuesGoInAsTheMemberExpects)
{
    // A Python list and a JScript array of three numbers are passed as the float vector. The
    // integers 1 and 2 must arrive as 1.0f and 2.0f.
    for (const char* text : {"Dispatch('TarvelinTest.GL').glColor3fv([0.5, 1, 2])",
                             "new ActiveXObject('TarvelinTest.GL').glColor3fv([0.5, 1, 2])"}) {
        // Cleared so that a previous run's values cannot satisfy the check.
        FakeGL::Colour().clear();
        QString result;
        // Python texts here begin with Dispatch and JScript texts with new, so the first character
        // picks the engine.
        const QString progId = text[0] == 'D' ? QStringLiteral("Python") : QStringLiteral("JScript");
        EXPECT_EQ(CScriptHost::CreateScriptEngine(QString::fromUtf8(text), progId, result, 1), S_OK) << text;
        EXPECT_EQ(FakeGL::Colour(), (std::vector<float>{0.5f, 1.0f, 2.0f})) << text;
    }
    // A value that can't be a number, and a missing argument that is not a pointer, fail as calls.
    const ScriptCase failing[] = {
        {"Python", "Dispatch('TarvelinTest.GL').glGetFloatv(2, 'abc')", ""},
        {"Python", "Dispatch('TarvelinTest.Document').GetAddinSettingsAsString('p')", ""},
        {"JScript", "new ActiveXObject('TarvelinTest.GL').glGetFloatv(2, ['x'])", ""},
        {"JScript", "new ActiveXObject('TarvelinTest.Document').GetAddinSettingsAsString('p')", ""},
    };
    // Each case must fail as a whole run with E_FAIL; its message text is not checked.
    for (const ScriptCase& c : failing) {
        QString result;
        EXPECT_EQ(CScriptHost::CreateScriptEngine(QString::fromUtf8(c.text), QString::fromUtf8(c.progId), result, 1), E_FAIL)
            << c.text;
    }
}

// VBScript hands variables: an array variable receives as many values as it
// has elements, a plain one the first; a variable of the member's type
// receives it as it is (Single for a float vector).
TEST_F(PointerParamsTest, VBScriptVariablesReceiveWhatPointerParametersHandBack)
{
    // The traces follow element i = name + i/2. Dim m(15) has 16 elements and receives all of them
    // (9.5 last). Dim v(3) has four elements, so v(3) = 2 + 1.5 = 3.5. ReDim v(1) keeps two
    // elements, 4 and 4.5. An unset or numeric x receives only the first value, as a Single. A
    // two-dimensional array, or a string that cannot be a number, ends in an error. Each expected
    // text begins with the type name of r.
    const char* const cases[][2] = {
        {"Dim m(15)\ngl.glGetFloatv 2, m\nr = m(0) & \"/\" & m(15) & \"/\" & TypeName(m(15)) & \"/\" & UBound(m)",
         "String 2/9.5/Single/15"},
        {"Dim v(3)\ngl.glGetFloatv 2, v\nr = v(3)", "Single 3.5"},
        {"ReDim v(1)\ngl.glGetFloatv 4, v\nr = UBound(v) & \":\" & v(0) & \",\" & v(1)", "String 1:4,4.5"},
        {"a = Array(0, 0, 0)\ngl.glGetFloatv 2, a\nr = Join(a, \",\")", "String 2,2.5,3"},
        {"gl.glGetFloatv 3, x\nr = x", "Single 3"},
        {"x = 7\ngl.glGetFloatv 3, x\nr = x", "Single 3"},
        {"gl.glGetFloatv 2, Array(0, 0)\nr = \"ok\"", "String ok"},
        {"Dim m(1, 1)\ngl.glGetFloatv 2, m", "error"},
        {"x = \"abc\"\ngl.glGetFloatv 2, x", "error"},
        {"Set d = CreateObject(\"TarvelinTest.Document\")\nv = \"\"\nd.GetAddinSettingsAsString \"p\", \"k\", v\nr = v",
         "String stored"},
    };
    for (const auto& c : cases) {
        ScriptError error;
        QString shown;
        // Every case first creates gl, so the case texts can call it directly.
        const QString text = QStringLiteral("Set gl = CreateObject(\"TarvelinTest.GL\")\n") + QString::fromUtf8(c[0]);
        const HRESULT hr = RunVBScript(text, false, error, QStringLiteral("r"), &shown);
        // The "error" marker only requires the run to fail with DISP_E_EXCEPTION; nothing is read
        // back.
        if (std::string(c[1]) == "error") {
            EXPECT_EQ(hr, DISP_E_EXCEPTION) << c[0];
            continue;
        }
        EXPECT_EQ(hr, S_OK) << c[0] << "\n" << error.description.toStdString();
        EXPECT_EQ(shown.toStdString(), std::string(c[1])) << c[0];
    }
    // Cleared so that only the VBScript call below can fill Colour.
    FakeGL::Colour().clear();
    ScriptError error;
    EXPECT_EQ(RunVBScript(QStringLiteral("Set gl = CreateObject(\"TarvelinTest.GL\")\nc = Array(0.5, 1, 2)\ngl.glColor3fv c"),
                          false, error),
              S_OK) << error.description.toStdString();
    EXPECT_EQ(FakeGL::Colour(), (std::vector<float>{0.5f, 1.0f, 2.0f}));
}

// A member that fails still hands back what it wrote: RunScriptEx's result
// text says why the script failed. VBScript finds it in the variable, with
// the error set; Python and JScript, whose calls give no values when they
// fail, find it in the error they catch.
TEST_F(PointerParamsTest, AFailedMemberStillHandsBackItsText)
{
    // The message prefix for a VBScript parse failure; cases ending in "|" expect it right after
    // that bar.
    const QString parsing = QStringLiteral("Error In VBScript Parsing Script.");
    // RunScriptEx's second argument follows ProgIdOfType numbering: 1 is VBScript, whose parse
    // message appears, and 0 is Python, which gives 42 for 6 * 7. -2147467259 is E_FAIL read as a
    // signed 32-bit number. The second case checks that a failing call used as a function leaves x
    // Empty while res still gets the text.
    const char* const vbCases[][2] = {
        {"On Error Resume Next\nres = \"old\"\nv.RunScriptEx \"x = \", 1, res\n"
         "r = Err.Number & \"|\" & (Err.Description = res) & \"|\" & res",
         "-2147467259|True|"},
        {"On Error Resume Next\nx = v.RunScriptEx(\"x = \", 1, res)\nr = IsEmpty(x) & \"|\" & res", "True|"},
        {"v.RunScriptEx \"6 * 7\", 0, res\nr = \"|\" & res", "|42"},
    };
    for (const auto& c : vbCases) {
        ScriptError error;
        QString shown;
        const QString text = QStringLiteral("Set v = CreateObject(\"TarvelinTest.ApplicationView\")\n") + QString::fromUtf8(c[0]);
        ASSERT_EQ(RunVBScript(text, false, error, QStringLiteral("r"), &shown), S_OK) << c[0] << "\n"
                                                                                    << error.description.toStdString();
        const QString expected = QString::fromUtf8(c[1]);
        // startsWith leaves unchecked whatever the message carries after the prefix, so only its
        // start is compared.
        const QString rest = expected.endsWith(u'|') ? parsing : QString();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("String ") + expected + rest)) << c[0] << "\n" << shown.toStdString();
    }
    // Each catch block's last value is a boolean, and a true boolean comes back as the text "-1".
    const ScriptCase others[] = {
        {"Python", "try:\n    Dispatch('TarvelinTest.ApplicationView').RunScriptEx('x = ', 1)\n"
                   "except Exception as e:\n    m = str(e)\n'Error In VBScript Parsing Script.' in m", "-1"},
        {"JScript", "try { new ActiveXObject('TarvelinTest.ApplicationView').RunScriptEx('x = ', 1, ''); }"
                    " catch (e) { e.description.indexOf('Error In VBScript Parsing Script.') >= 0 }", "-1"},
    };
    for (const ScriptCase& c : others) {
        QString result;
        EXPECT_EQ(CScriptHost::CreateScriptEngine(QString::fromUtf8(c.text), QString::fromUtf8(c.progId), result, 1), S_OK)
            << c.progId << "\n" << result.toStdString();
        EXPECT_EQ(result.toStdString(), std::string(c.result)) << c.progId;
    }
}

} // namespace
