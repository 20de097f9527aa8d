/*
 * Runs Python, JScript and VBScript texts through CScriptHost and checks what comes back. On
 * success that is the last expression's value as text; on failure it is E_FAIL with a message
 * starting with ParseMessage. SetUp registers the engines and the shared test document and clears
 * its state, so counters such as opened and newDocuments start empty in each test. Run flag 1 runs
 * a text, while 0 only compiles it. Several tests require CAppScriptSite::LiveCount to be zero
 * afterwards, and the last test questions a site object directly about its interfaces and answers.
 */
#include "automation/AppScriptSite.h"
#include "automation/ScriptHost.h"
#include "platform/scripting/ScriptEngines.h"
#include "tests/support/ScriptTestObject.h"

#include <gtest/gtest.h>

namespace {

using tvtest::ScriptTestDocument;

class ScriptHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If the engines cannot be registered, ASSERT in SetUp stops the test before any run.
        ASSERT_EQ(UpdateScriptEngineRegistry(true), S_OK);
        ScriptTestDocument::Register();
        ScriptTestDocument::Shared() = {};
    }

    // By default runFlag 1 runs the text; ValidationCompilesWithoutRunning passes 0 to compile
    // only.
    static HRESULT Run(const QString& progId, const QString& text, QString& result, int runFlag = 1)
    {
        return CScriptHost::CreateScriptEngine(text, progId, result, runFlag);
    }
};

// Only this prefix is compared; the HR code that follows differs from failure to failure.
QString ParseMessage(const QString& progId)
{
    return QStringLiteral("Error In %1 Parsing Script. Check the Syntax as well as COM Object Invoked is Installed in "
                          "the Machine.. HR returns=>")
        .arg(progId);
}

struct Case {
    const char* progId;
    const char* text;
    HRESULT hr;
    const char* result;  // for failures: the start of the message is checked
};

TEST_F(ScriptHostTest, RunsTextsAndGivesTheLastValueAsText)
{
    // A Python True comes back as "-1", the text of a true VARIANT_BOOL. Values with no text form,
    // and every VBScript run, give an empty result.
    const Case cases[] = {
        {"Python", "1 + 2", S_OK, "3"},
        {"Python", "x = 6\nx * 7", S_OK, "42"},
        {"Python", "x = 1", S_OK, ""},
        {"Python", "'text'", S_OK, "text"},
        {"Python", "1.5", S_OK, "1.5"},
        {"Python", "True", S_OK, "-1"},
        {"Python", "[1, 2]", S_OK, ""},  // an array has no text form
        {"Python", "def f(a):\n    return a * 2\nf(21)", S_OK, "42"},
        {"JScript", "1 + 2", S_OK, "3"},
        {"JScript", "var s = 'a'; s + 'b'", S_OK, "ab"},
        {"JScript", "var x = 2;", S_OK, ""},
        {"JScript", "0.25", S_OK, "0.25"},
        {"JScript", "function f(a) { return a * 2; } f(21)", S_OK, "42"},
        {"VBScript", "x = 1 + 2", S_OK, ""},  // no expression statements: always empty
        {"VBScript", "Function F(a)\n F = a * 2\nEnd Function\nx = F(21)", S_OK, ""},
    };
    for (const Case& c : cases) {
        // Preset so the check proves each run overwrites result, with an empty text when there is
        // no value.
        QString result = QStringLiteral("unchanged");
        EXPECT_EQ(Run(QString::fromUtf8(c.progId), QString::fromUtf8(c.text), result), c.hr) << c.progId << ": " << c.text;
        EXPECT_EQ(result, QString::fromUtf8(c.result)) << c.progId << ": " << c.text;
    }
}

TEST_F(ScriptHostTest, FailuresGiveTheParsingMessage)
{
    const char* const failing[][2] = {
        {"Python", "1 +"},                                   // syntax
        {"Python", "raise ValueError('no')"},                // runtime error
        {"Python", "undefined_name"},
        {"Python", "Dispatch('No.Such.Object')"},            // unknown object
        {"Python", "Dispatch('TarvelinTest.Document').NoSuchMember"},
        {"Python", "Dispatch('TarvelinTest.Document').OpenDocument()"},          // too few arguments
        {"Python", "Dispatch('TarvelinTest.Document').OpenDocument('a', 'b')"},  // too many
        {"Python", "Dispatch('TarvelinTest.Document').VisualizationMode = 'abc'"}, // wrong type
        {"Python", "Dispatch('TarvelinTest.Document').CloseActiveDocument()"},
        {"Python", "import sys\nsys.exit(3)"},                // ends the script, not the program
        {"JScript", "var = ;"},
        {"JScript", "throw new Error('no')"},
        {"JScript", "undefinedName + 1"},
        {"JScript", "new ActiveXObject('No.Such.Object')"},
        {"JScript", "new ActiveXObject('TarvelinTest.Document').OpenDocument()"},
        {"JScript", "new ActiveXObject('TarvelinTest.Document').CloseActiveDocument()"},
        {"JScript", "function f() { return f(); } f()"},     // endless recursion
        {"VBScript", "If x Then"},
        {"VBScript", "x = 1 / 0"},
        {"VBScript", "Set o = CreateObject(\"No.Such.Object\")"},
        {"VBScript", "CreateObject(\"TarvelinTest.Document\").OpenDocument"},
        {"VBScript", "1 + 2"},
    };
    for (const auto& c : failing) {
        QString result;
        const QString progId = QString::fromUtf8(c[0]);
        EXPECT_EQ(Run(progId, QString::fromUtf8(c[1]), result), E_FAIL) << c[0] << ": " << c[1];
        EXPECT_TRUE(result.startsWith(ParseMessage(progId))) << result.toStdString();
    }
    // Each failed run must still release its script site, leaving none alive.
    EXPECT_EQ(CAppScriptSite::LiveCount(), 0);
}

TEST_F(ScriptHostTest, ScriptsDriveAutomationObjects)
{
    QString result;
    ASSERT_EQ(Run(QStringLiteral("Python"), QStringLiteral(R"(
doc = Dispatch("TarvelinTest.Document")
doc.OpenDocument("/tmp/a.tvl")
doc.VisualizationMode = 3
doc.SetAddinSettingsAsString("p", "k", "v\u00e9")
tarvelin.Dispatch("TarvelinTest.Document").VisualizationMode + 1
)"),
                  result),
              S_OK);
    // 3 + 1: the second object sees the mode the first one set, because every instance shares
    // Shared().
    EXPECT_EQ(result, QStringLiteral("4"));
    EXPECT_EQ(ScriptTestDocument::Shared().opened, QStringList{QStringLiteral("/tmp/a.tvl")});
    EXPECT_EQ(ScriptTestDocument::Shared().settings.value(QStringLiteral("p/k")), QStringLiteral("v\u00e9"));

    ASSERT_EQ(Run(QStringLiteral("JScript"), QStringLiteral(R"(
var doc = new ActiveXObject("TarvelinTest.Document");
doc.ShowGraphInMainWindow = 1;
doc.LaunchNewDocument();
doc.OpenDocument(doc.VisualizationMode + ".tvl");
doc.ShowGraphInMainWindow + doc.VisualizationMode
)"),
                  result),
              S_OK);
    // VisualizationMode is still 3 from the Python run, since Shared() is not reset within the
    // test. The file opened is therefore 3.tvl, and the result is 1 + 3 = 4.
    EXPECT_EQ(result, QStringLiteral("4"));
    EXPECT_EQ(ScriptTestDocument::Shared().newDocuments, 1);
    EXPECT_EQ(ScriptTestDocument::Shared().opened.last(), QStringLiteral("3.tvl"));

    ASSERT_EQ(Run(QStringLiteral("VBScript"), QStringLiteral(R"(
Set doc = CreateObject("TarvelinTest.Document")
doc.LaunchNewDocument
doc.OpenDocument CStr(doc.ShowGraphInMainWindow + 1) & ".tvl"
)"),
                  result),
              S_OK);
    EXPECT_EQ(result, QString());
    EXPECT_EQ(ScriptTestDocument::Shared().newDocuments, 2);
    // ShowGraphInMainWindow is still 1 from the JScript run, so CStr(1 + 1) names the file 2.tvl.
    EXPECT_EQ(ScriptTestDocument::Shared().opened.last(), QStringLiteral("2.tvl"));
}

TEST_F(ScriptHostTest, ValidationCompilesWithoutRunning)
{
    for (const char* progId : {"Python", "JScript", "VBScript"}) {
        // Reset so the newDocuments check below sees only this language's compile.
        ScriptTestDocument::Shared() = {};
        QString result = QStringLiteral("x");
        const QString language = QString::fromUtf8(progId);
        const QString create = language == u"Python"
                                   ? QStringLiteral("Dispatch('TarvelinTest.Document').LaunchNewDocument()\n42")
                                   : language == u"JScript"
                                   ? QStringLiteral("new ActiveXObject('TarvelinTest.Document').LaunchNewDocument(); 42")
                                   : QStringLiteral("CreateObject(\"TarvelinTest.Document\").LaunchNewDocument");
        // Compile only: no value comes back, and LaunchNewDocument is never called.
        EXPECT_EQ(Run(QString::fromUtf8(progId), create, result, 0), S_OK) << progId;
        EXPECT_EQ(result, QString()) << progId;
        EXPECT_EQ(ScriptTestDocument::Shared().newDocuments, 0) << progId;
        // A text that cannot compile fails in compile-only mode too, with the usual parse message.
        EXPECT_EQ(Run(QString::fromUtf8(progId), QStringLiteral("(("), result, 0), E_FAIL) << progId;
        EXPECT_TRUE(result.startsWith(ParseMessage(QString::fromUtf8(progId))));
    }
    // A body that tries to close the function it is compiled in is still only compiled.
    QString result;
    EXPECT_EQ(Run(QStringLiteral("JScript"),
                  QStringLiteral("}); new ActiveXObject('TarvelinTest.Document').LaunchNewDocument(); (function(){"),
                  result, 0),
              E_FAIL);
    // Still zero, which proves the statement between the two braces never ran.
    EXPECT_EQ(ScriptTestDocument::Shared().newDocuments, 0);
}

TEST_F(ScriptHostTest, OddTextsEndInAMessageOrAResult)
{
    QString result;
    // 1 MB of statements.
    QString big;
    // Adds numbered assignments until the text reaches 1M characters; the last one sets x to the
    // highest number.
    for (int i = 0; big.size() < 1024 * 1024; ++i)
        big += QStringLiteral("x = %1\n").arg(i);
    EXPECT_EQ(Run(QStringLiteral("Python"), big + QStringLiteral("x"), result), S_OK);
    EXPECT_FALSE(result.isEmpty());
    // Turning newlines into semicolons makes one JScript statement list: var x = 0;x = 1;…;x.
    big.replace(u'\n', u';');
    EXPECT_EQ(Run(QStringLiteral("JScript"), QStringLiteral("var ") + big + QStringLiteral("x"), result), S_OK);

    // The text ends at a NUL character, as a zero-terminated text does.
    EXPECT_EQ(Run(QStringLiteral("Python"), QStringLiteral("41 + 1") + QChar(0) + QStringLiteral("garbage ("), result), S_OK);
    EXPECT_EQ(result, QStringLiteral("42"));
    // Lone surrogates.
    const QString lone = QString(QChar(0xD800));
    // Python refuses a lone surrogate in its source, while JScript counts it as one UTF-16 unit,
    // giving a length of 1.
    EXPECT_EQ(Run(QStringLiteral("Python"), QStringLiteral("'") + lone + QStringLiteral("'"), result), E_FAIL);
    EXPECT_EQ(Run(QStringLiteral("JScript"), QStringLiteral("'") + lone + QStringLiteral("'.length"), result), S_OK);
    EXPECT_EQ(result, QStringLiteral("1"));
    EXPECT_EQ(CAppScriptSite::LiveCount(), 0);
}

TEST_F(ScriptHostTest, AnUnregisteredEngineGivesTheCreationMessage)
{
    // Only VBScript is unregistered, so creating its engine fails while the others stay available.
    ASSERT_EQ(UpdateScriptEngineRegistry(QStringLiteral("VBScript"), false), S_OK);
    QString result;
    // The message is built from the HRESULT and GetLastError. Its middle part varies, so only its
    // start and end are checked.
    EXPECT_EQ(CScriptHost::RunScript(QStringLiteral("x = 1"), CScriptHost::VBScript, result), E_FAIL);
    const QString expected = QStringLiteral(
        "Error In Creating 64 Bit Version of VBScript Script Engine. HR returns=>800401f3 And GetLastError() Returns =>");
    EXPECT_TRUE(result.startsWith(expected)) << result.toStdString();
    EXPECT_TRUE(result.endsWith(QStringLiteral(
        ". Please Make Sure that the 64 Bit Version of the VBScript Scripting Engine is Installed in Your Machine..")));
    EXPECT_EQ(CAppScriptSite::LiveCount(), 0);
    // Registered again, it is found.
    ASSERT_EQ(UpdateScriptEngineRegistry(QStringLiteral("VBScript"), true), S_OK);
    // Once registered again it runs, which shows the engine is looked up anew on each run.
    EXPECT_EQ(CScriptHost::RunScript(QStringLiteral("x = 1"), CScriptHost::VBScript, result), S_OK);
}

TEST_F(ScriptHostTest, TypesWithoutAnEngineRunNothing)
{
    QString result = QStringLiteral("kept");
    // Type 7 and type -1 have no engine. Both calls return S_OK without even compiling "((", and
    // result keeps its text.
    EXPECT_EQ(CScriptHost::RunScript(QStringLiteral("(("), 7, result), S_OK);
    EXPECT_EQ(CScriptHost::RunScriptFromDialog(QStringLiteral("(("), -1, result), S_OK);
    EXPECT_EQ(result, QStringLiteral("kept"));
    EXPECT_EQ(CScriptHost::ProgIdOfType(0), QStringLiteral("Python"));
    EXPECT_EQ(CScriptHost::ProgIdOfType(1), QStringLiteral("VBScript"));
    EXPECT_EQ(CScriptHost::ProgIdOfType(2), QStringLiteral("JScript"));
}

TEST(AppScriptSiteTest, AnswersTheEngineAsTheHostDefines)
{
    // The site starts with one reference, which the single Release at the end gives up.
    auto* site = new CAppScriptSite;
    IActiveScriptSite* first = site;
    IActiveScriptSiteWindow* second = site;
    void* p = nullptr;
    // Each successful QueryInterface adds a reference that is released at once, so the final
    // Release can reach zero.
    EXPECT_EQ(site->QueryInterface(IID_IActiveScriptSite, &p), S_OK);
    EXPECT_EQ(p, static_cast<void*>(first));
    static_cast<IUnknown*>(p)->Release();
    // IUnknown resolves to the same pointer as IActiveScriptSiteWindow, not to the
    // IActiveScriptSite one.
    for (const IID* iid : {&IID_IUnknown, &IID_IActiveScriptSiteWindow}) {
        EXPECT_EQ(site->QueryInterface(*iid, &p), S_OK);
        EXPECT_EQ(p, static_cast<void*>(second));
        static_cast<IUnknown*>(p)->Release();
    }
    // A refused interface also sets the output pointer to null.
    EXPECT_EQ(site->QueryInterface(IID_IDispatch, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);

    // Preset to 7 so the check proves GetLCID writes 0.
    LCID lcid = 7;
    EXPECT_EQ(site->GetLCID(&lcid), S_OK);
    EXPECT_EQ(lcid, 0u);
    IUnknown* item = nullptr;
    EXPECT_EQ(site->GetItemInfo(u"MainWindow", SCRIPTINFO_IUNKNOWN, &item, nullptr), TYPE_E_ELEMENTNOTFOUND);
    BSTR version = nullptr;
    EXPECT_EQ(site->GetDocVersionString(&version), S_OK);
    EXPECT_EQ(QStringFromBstr(version), QStringLiteral("1.0"));
    SysFreeString(version);
    // Preset to a non-null value so the check proves GetWindow writes null.
    HWND window = reinterpret_cast<HWND>(1);
    EXPECT_EQ(site->GetWindow(&window), S_OK);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(site->OnScriptError(nullptr), S_OK);
    EXPECT_EQ(site->EnableModeless(TRUE), S_OK);

    // LiveCount falling by one proves the last Release deletes the site.
    const long live = CAppScriptSite::LiveCount();
    EXPECT_EQ(site->Release(), 0u);
    EXPECT_EQ(CAppScriptSite::LiveCount(), live - 1);
}

} // namespace
