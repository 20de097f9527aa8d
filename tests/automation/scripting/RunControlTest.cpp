// Macros that must not take the program down: endless loops the user can
// stop, runs nested through the object model, Python state left behind by
// one run, Python threads calling objects, and failures that say why.

#include "automation/AppScriptSite.h"
#include "automation/ApplicationView.h"
#include "automation/ScriptHost.h"
#include "platform/msgbox/MessageBoxService.h"
#include "platform/scripting/ScriptEngines.h"
#include "platform/scripting/ScriptRun.h"
#include "tests/support/ScriptTestObject.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QtCore/qtestsupport_core.h>
#include <QElapsedTimer>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace {

using tvtest::ScriptTestDocument;

// Answers the questions from a list (then Yes) and keeps their texts. With
// delayAfterYes set, a Yes also sets the question's delay to that: a run told
// to stop that takes a while to end on a busy machine is not asked again,
// while one that goes on regardless still is, once that delay has passed.
class ScriptedAnswers : public IMessageBoxService {
public:
    int Show(const QString& text, const QString&, unsigned flags) override
    {
        std::lock_guard lock(m_Lock);
        texts << text;
        this->flags = flags;
        const int answer = answers.isEmpty() ? IDYES : answers.takeFirst();
        if (answer == IDYES && delayAfterYes)
            scriptrun::SetQuestionDelay(delayAfterYes);
        return answer;
    }
    std::mutex m_Lock;
    QList<int> answers;
    QStringList texts;
    unsigned flags = 0;
    int delayAfterYes = 0;
};

class RunControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(UpdateScriptEngineRegistry(true), S_OK);
        ScriptTestDocument::Register();
        ScriptTestDocument::Shared() = {};
        tvtest::RegisterTestClass<CApplicationView>(QStringLiteral("Tarvelin.ApplicationView"), CLSID_ApplicationView);
        m_pOldService = GetMessageBoxService();
        SetMessageBoxService(&m_Answers);
        m_OldDelay = scriptrun::QuestionDelay();
        // Long enough for any run here but the endless ones.
        scriptrun::SetQuestionDelay(60000);
    }
    void TearDown() override
    {
        scriptrun::SetQuestionDelay(m_OldDelay);
        SetMessageBoxService(m_pOldService);
        EXPECT_EQ(scriptrun::Nesting(), 0);
        EXPECT_EQ(CAppScriptSite::LiveCount(), 0);
    }

    static HRESULT Run(const QString& progId, const QString& text, QString& result)
    {
        return CScriptHost::CreateScriptEngine(text, progId, result, 1);
    }

    static constexpr int kDelayMs = 150;
    ScriptedAnswers m_Answers;
    IMessageBoxService* m_pOldService = nullptr;
    int m_OldDelay = 0;
};

QString ParseMessage(const QString& progId)
{
    return QStringLiteral("Error In %1 Parsing Script.").arg(progId);
}

// A macro that keeps the host busy is offered to stop: keep running asks
// again after the delay, stop ends it as a failed run. A macro waiting in a
// loop for an object's state is stopped the same way.
TEST_F(RunControlTest, LongRunsAreOfferedToStopAndStopAsFailures)
{
    const char* const loops[][2] = {
        {"Python", "while True:\n    pass"},
        {"Python", "while True:\n    try:\n        pass\n    except Exception:\n        pass"},
        {"Python", "d = Dispatch('TarvelinTest.Document')\nwhile d.VisualizationMode == 0:\n    pass"},
        {"VBScript", "Do\nLoop"},
        {"VBScript", "On Error Resume Next\nDo While True\n  x = x + 1\nLoop"},
        {"VBScript", "Set d = CreateObject(\"TarvelinTest.Document\")\nDo While d.VisualizationMode = 0\nLoop"},
        {"VBScript", "Sub F\n  F\nEnd Sub\nOn Error Resume Next\nDo\n  F\nLoop"},
        {"JScript", "while (true) {}"},
        {"JScript", "for (;;) { try { throw 1; } catch (e) {} }"},
        {"JScript", "var d = new ActiveXObject('TarvelinTest.Document'); while (d.VisualizationMode == 0) {}"},
    };
    for (const auto& loop : loops) {
        const QString progId = QString::fromUtf8(loop[0]);
        scriptrun::SetQuestionDelay(kDelayMs);
        m_Answers.texts.clear();
        m_Answers.answers = {IDNO, IDYES};
        m_Answers.delayAfterYes = 60000;
        QString result;
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(Run(progId, QString::fromUtf8(loop[1]), result), E_FAIL) << loop[1];
        EXPECT_TRUE(result.startsWith(ParseMessage(progId))) << result.toStdString();
        EXPECT_EQ(m_Answers.texts, QStringList(2, scriptrun::StopQuestion())) << loop[1];
        EXPECT_EQ(m_Answers.flags, unsigned(MB_YESNO | MB_ICONQUESTION));
        EXPECT_GE(timer.elapsed() + 5, 2 * kDelayMs) << loop[1];
    }

    // A stop answered before the engine has even started is not lost: the
    // run ends at once rather than after the next question's delay.
    for (const char* progId : {"Python", "VBScript", "JScript"}) {
        const char* loop = QByteArray(progId) == "Python" ? "while True:\n    pass"
                           : QByteArray(progId) == "VBScript" ? "Do\nLoop"
                                                              : "while (true) {}";
        scriptrun::SetQuestionDelay(0);
        m_Answers.texts.clear();
        m_Answers.answers = {IDYES};
        m_Answers.delayAfterYes = 60000;
        QString result;
        EXPECT_EQ(Run(QString::fromUtf8(progId), QString::fromUtf8(loop), result), E_FAIL) << progId;
        EXPECT_EQ(m_Answers.texts.size(), 1) << progId;
    }

    // Runs that end within the delay are not asked about (starting an engine
    // takes longer than kDelayMs on a busy machine: the fixture's delay).
    scriptrun::SetQuestionDelay(60000);
    m_Answers.delayAfterYes = 0;
    m_Answers.texts.clear();
    QString result;
    EXPECT_EQ(Run(QStringLiteral("Python"), QStringLiteral("sum(range(1000))"), result), S_OK);
    EXPECT_EQ(result, QStringLiteral("499500"));
    EXPECT_TRUE(m_Answers.texts.isEmpty());
}

// A macro that runs its own text through the object model: each engine's
// runs nest up to the limit, the next is refused and every run fails.
TEST_F(RunControlTest, RunsNestedThroughTheObjectModelStopAtTheLimit)
{
    const char* const selfRunning[][2] = {
        {"Python", R"(d = Dispatch('TarvelinTest.Document')
d.VisualizationMode = d.VisualizationMode + 1
Dispatch('Tarvelin.ApplicationView').RunScriptEx(d.GetAddinSettingsAsString('p', 'self'), 0))"},
        {"VBScript", R"(Set d = CreateObject("TarvelinTest.Document")
d.VisualizationMode = d.VisualizationMode + 1
t = ""
d.GetAddinSettingsAsString "p", "self", t
r = ""
CreateObject("Tarvelin.ApplicationView").RunScriptEx t, 1, r)"},
        {"JScript", R"(var d = new ActiveXObject('TarvelinTest.Document');
d.VisualizationMode = d.VisualizationMode + 1;
new ActiveXObject('Tarvelin.ApplicationView').RunScriptEx(d.GetAddinSettingsAsString('p', 'self'), 2);)"},
    };
    for (const auto& c : selfRunning) {
        ScriptTestDocument::Shared() = {};
        ScriptTestDocument::Shared().settings[QStringLiteral("p/self")] = QString::fromUtf8(c[1]);
        QString result;
        EXPECT_EQ(Run(QString::fromUtf8(c[0]), QString::fromUtf8(c[1]), result), E_FAIL) << c[0];
        EXPECT_TRUE(result.startsWith(ParseMessage(QString::fromUtf8(c[0])))) << result.toStdString();
        EXPECT_EQ(ScriptTestDocument::Shared().values[4], scriptrun::kMaxNesting) << c[0];
    }
    EXPECT_TRUE(m_Answers.texts.isEmpty());
}

// Nothing one Python run changes reaches the next: the globals, the module
// tarvelin, other modules, the interpreter's settings.
TEST_F(RunControlTest, EachPythonRunStartsAfresh)
{
    QString result;
    ASSERT_EQ(Run(QStringLiteral("Python"), QStringLiteral(R"(import sys, json, builtins
sys.setrecursionlimit(10**6)
sys.path.append('/nowhere')
tarvelin.Dispatch = None
json.dumps = None
builtins.len = None
left = 1)"),
                  result),
              S_OK);
    ASSERT_EQ(Run(QStringLiteral("Python"), QStringLiteral(R"(import sys, json
' '.join(str(x) for x in (sys.getrecursionlimit(), tarvelin.Dispatch is Dispatch, json.dumps is not None,
                          '/nowhere' in sys.path, len('ab'), 'left' in globals())))"),
                  result),
              S_OK);
    EXPECT_EQ(result, QStringLiteral("1000 True True False 2 False"));
}

// However high a macro sets the recursion limit, deep recursion ends in
// RecursionError, on the macro's thread and on the threads it starts.
TEST_F(RunControlTest, PythonRecursionFitsTheStack)
{
    const char* const nested = "x = []\nfor i in range(200000):\n    x = [x]\n";
    const QString deepInThread = QStringLiteral(R"(import sys, threading
sys.setrecursionlimit(10**6)
threading.stack_size(65536)
out = []
def f():
    x = []
    for i in range(200000):
        x = [x]
    try:
        repr(x)
    except RecursionError:
        out.append('limited')
t = threading.Thread(target=f)
t.start()
t.join()
out[0])");
    const QString texts[] = {
        QStringLiteral("import sys\nsys.setrecursionlimit(10**6)\n") + QString::fromUtf8(nested) + QStringLiteral("repr(x)"),
        QStringLiteral("import sys\nsys.setrecursionlimit(10**6)\n") + QString::fromUtf8(nested)
            + QStringLiteral("try:\n    x == x[0]\nexcept RecursionError:\n    r = 'limited'\nr"),
        deepInThread,
        // Deep recursion of plain functions stays possible.
        QStringLiteral("import sys\nsys.setrecursionlimit(20000)\ndef f(n):\n    return 0 if n == 0 else 1 + f(n - 1)\nf(15000)"),
    };
    const HRESULT expected[] = {E_FAIL, S_OK, S_OK, S_OK};
    const char* const results[] = {nullptr, "limited", "limited", "15000"};
    for (size_t i = 0; i < std::size(texts); ++i) {
        QString result;
        EXPECT_EQ(Run(QStringLiteral("Python"), texts[i], result), expected[i]) << texts[i].toStdString();
        if (results[i]) {
            EXPECT_EQ(result, QString::fromUtf8(results[i])) << texts[i].toStdString();
        }
    }
}

// Threads a Python macro starts call objects as the macro does: the calls
// are carried out on the host's thread, and the threads wait for them
// without holding the interpreter.
TEST_F(RunControlTest, PythonThreadsCallObjectsOnTheHostsThread)
{
    QString result;
    ASSERT_EQ(Run(QStringLiteral("Python"), QStringLiteral(R"(import threading
def work(i):
    d = Dispatch('TarvelinTest.Document')
    d.OpenDocument('thread %d' % i)
threads = [threading.Thread(target=work, args=(i,)) for i in range(4)]
for t in threads:
    t.start()
for t in threads:
    t.join()
'joined')"),
                  result),
              S_OK);
    EXPECT_EQ(result, QStringLiteral("joined"));
    EXPECT_EQ(ScriptTestDocument::Shared().opened.size(), 4);
    ASSERT_EQ(ScriptTestDocument::Shared().openedOn.size(), 4u);
    for (const std::thread::id id : ScriptTestDocument::Shared().openedOn)
        EXPECT_EQ(id, std::this_thread::get_id());
}

// The program's resident memory.
long long ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long long size = 0;
    long long resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// A macro whose thread outlives its run leaves its interpreter to the
// thread: once the last of its threads has ended, the interpreter ends and
// its memory goes back, whichever way the threads were started.
TEST_F(RunControlTest, PythonInterpretersEndAfterTheirLastThread)
{
    // How many interpreters there are, counted from a run of its own (that
    // run's, the main one and any left to their threads).
    const auto interpreters = [] {
        QString result;
        EXPECT_EQ(Run(QStringLiteral("Python"), QStringLiteral("import _xxsubinterpreters\nlen(_xxsubinterpreters.list_all())"),
                      result),
                  S_OK);
        return result.toInt();
    };
    ASSERT_EQ(interpreters(), 2);
    const long long before = ResidentBytes();
    // About 200 MB in a thousand-byte objects, kept by the thread's function
    // through the macro's globals.
    const QString fill = QStringLiteral("import threading, _thread, time\n"
                                        "data = [bytes(1000) for i in range(200 * 1024)]\n"
                                        "def work():\n"
                                        "    time.sleep(0.5)\n");
    const char* const starts[] = {
        "threading.Thread(target=work).start()",
        "threading.Thread(target=work, daemon=True).start()",
        "_thread.start_new_thread(work, ())",
        "threading.Thread(target=work).start()",
    };
    long long grown = 0;
    for (const char* start : starts) {
        QString result;
        EXPECT_EQ(Run(QStringLiteral("Python"), fill + QString::fromUtf8(start) + QStringLiteral("\nlen(data)"), result), S_OK);
        EXPECT_EQ(result, QStringLiteral("204800")) << start;
        grown = std::max(grown, ResidentBytes() - before);
    }
    // Each run's data was there while its thread ran.
    EXPECT_GT(grown, 150LL << 20);
    EXPECT_TRUE(QTest::qWaitFor([&] { return interpreters() == 2; }, 60000)) << interpreters();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ResidentBytes() - before < (64LL << 20); }, 60000))
        << "still " << ((ResidentBytes() - before) >> 20) << " MB more than before the runs";
}

// A member that fails and says why only in the text it hands back gives its
// text to the Python exception and the JScript error.
TEST_F(RunControlTest, FailuresCarryTheMembersText)
{
    struct Case {
        const char* progId;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"Python", R"(try:
    Dispatch('TarvelinTest.Document').GetAddinSettingsAsString('p', 'fail')
    r = 'no failure'
except tarvelin.Error as e:
    r = str(e)
r)", "why it failed"},
        {"Python", R"(try:
    Dispatch('Tarvelin.ApplicationView').RunScriptEx('1 +', 0)
    r = 'no failure'
except tarvelin.Error as e:
    r = str(e)
r)", "Error In Python Parsing Script."},
        {"JScript", R"(var r = 'no failure';
try { new ActiveXObject('TarvelinTest.Document').GetAddinSettingsAsString('p', 'fail'); }
catch (e) { r = e.message; }
r)", "why it failed"},
        {"JScript", R"(var r = 'no failure';
try { new ActiveXObject('Tarvelin.ApplicationView').RunScriptEx('1 +', 0); }
catch (e) { r = e.message; }
r)", "Error In Python Parsing Script."},
    };
    for (const Case& c : cases) {
        QString result;
        EXPECT_EQ(Run(QString::fromUtf8(c.progId), QString::fromUtf8(c.text), result), S_OK) << c.text;
        EXPECT_TRUE(result.contains(QString::fromUtf8(c.expected))) << result.toStdString();
    }
}

} // namespace
