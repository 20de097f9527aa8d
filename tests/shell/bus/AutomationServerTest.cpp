// The program as a server for other processes, each test on a bus of its
// own: an outside Python program drives a user-started program; the
// documentation's examples run as written against a program the bus starts;
// a client that is killed leaves nothing behind; and, in this process, a
// client's server ends at the last release and after its idle time, but not
// when only its documents close; a program the bus started closes the
// documents its client left open as it ends.
#include "core/TarvelinDoc.h"
#include "platform/docviewgui/DocManager.h"
#include "platform/dbus/BusNames.h"
#include "platform/dbus/BusServer.h"
#include "platform/registry/AppProfile.h"
#include "shell/ShellRegistration.h"
#include "shell/TarvelinApp.h"
#include "tests/automation/addinmanager/AddinTestRegistry.h"
#include "tests/support/AppProfileReset.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <csignal>

#include <gtest/gtest.h>

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");

// A code block of the documentation: the n-th block fenced with this language.
QString DocBlock(const QString& language, int n = 0)
{
    QFile f(QStringLiteral(TV_AUTOMATION_DOC));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QString text = QString::fromUtf8(f.readAll());
    const QRegularExpression fence(QStringLiteral("```") + language + QStringLiteral("\\n(.*?)```"),
                                   QRegularExpression::DotMatchesEverythingOption);
    auto it = fence.globalMatch(text);
    for (int i = 0; it.hasNext(); ++i) {
        const auto m = it.next();
        if (i == n)
            return m.captured(1);
    }
    return QString();
}

class AutomationServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Bus.IsRunning());
        m_Dir = tvtest::NewTempDir(QStringLiteral("bus"));
        m_Watch = m_Bus.Connect();
    }

    bool NameOwned() { return m_Watch.interface()->isServiceRegistered(tvdbus::kServiceName).value(); }

    template <class F>
    bool WaitFor(F f, int ms = 15000)
    {
        return QTest::qWaitFor(f, ms);
    }

    // Runs a program on the test's bus; its output, or a failure with both streams.
    QString Run(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
    {
        QProcess p;
        p.setProcessEnvironment(m_Bus.Environment());
        p.setWorkingDirectory(m_Dir);
        p.start(program, arguments);
        const bool finished = p.waitForFinished(60000);
        if (!finished)
            p.kill();
        p.waitForFinished(5000);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(finished) << program.toStdString() << "\n" << out.toStdString() << err.toStdString();
        if (exitCode)
            *exitCode = p.exitCode();
        else
            EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << "\n" << out.toStdString() << err.toStdString();
        return out;
    }

    tvtest::PrivateBus m_Bus;
    QString m_Dir;
    QDBusConnection m_Watch{QString()};
};

} // namespace

TEST_F(AutomationServerTest, OutsideProgramDrivesAUserStartedProgram)
{
    // The built-in experiments listed, and a saved document that selects one.
    tvtest::EmptyAppProfile().WriteProfileInt(QStringLiteral("DefaultSettings"),
                                              QStringLiteral("LoadBuiltinExperiments"), 1);
    const QString document = m_Dir + QStringLiteral("/polygon.tvl");
    {
        CTarvelinDoc doc;
        doc.OnNewDocument();
        doc.SimulationSettings.ExperimentType = 1;
        ASSERT_TRUE(doc.SaveTo(document));
    }
    QProcess program;
    program.setProcessEnvironment(m_Bus.Environment());
    program.setWorkingDirectory(m_Dir);
    program.start(QStringLiteral(TV_PROGRAM), {document});
    ASSERT_TRUE(WaitFor([&] { return NameOwned(); })) << program.readAllStandardError().toStdString();

    const QString out = Run(kPython, {QStringLiteral(TV_SCENARIO), document});
    EXPECT_TRUE(out.startsWith(QStringLiteral("scenario ok"))) << out.toStdString();

    // The user's program goes on after its client's last release.
    QTest::qWait(1000);
    EXPECT_EQ(program.state(), QProcess::Running);
    EXPECT_TRUE(NameOwned());
    program.kill();
    program.waitForFinished(10000);
}

// The program as the bus starts it, with an add-in loaded: its client makes,
// closes, opens, edits and runs documents, and lets go with two of them open;
// the program closes them and ends by itself, cleanly (a sanitized build
// reports any use of a freed document, and its leaks, as it ends).
TEST_F(AutomationServerTest, ProgramOfAClientClosesItsDocumentsAndEndsCleanly)
{
    tvtest::EmptyAppProfile().WriteProfileInt(QStringLiteral("DefaultSettings"),
                                              QStringLiteral("LoadBuiltinExperiments"), 1);
    const QString addinKey = QStringLiteral("CLSID\\") + GuidToString(tvtest::TestAddinClass(1));
    tvtest::RegisterAddinClass(tvtest::TestAddinClass(1), TV_TEST_ADDIN_PATH);
    const QString document = m_Dir + QStringLiteral("/polygon.tvl");
    {
        CTarvelinDoc doc;
        doc.OnNewDocument();
        doc.SimulationSettings.ExperimentType = 1;
        ASSERT_TRUE(doc.SaveTo(document));
    }
    // Its classes registered as an installation does; then started as the bus would.
    Run(QStringLiteral(TV_PROGRAM), {QStringLiteral("-Register")});
    QProcess program;
    program.setProcessEnvironment(m_Bus.Environment());
    program.setWorkingDirectory(m_Dir);
    program.start(QStringLiteral(TV_PROGRAM), {QStringLiteral("-Embedding")});
    ASSERT_TRUE(WaitFor([&] { return NameOwned(); })) << program.readAllStandardError().toStdString();

    const QString out = Run(kPython, {QStringLiteral(TV_CLOSING_SCENARIO), document});
    const bool scenarioRan = out.startsWith(QStringLiteral("closing ok"));
    EXPECT_TRUE(scenarioRan) << out.toStdString();

    const bool ended = scenarioRan && program.waitForFinished(60000);
    if (!ended)
        program.kill();
    program.waitForFinished(5000);
    const QString err = QString::fromUtf8(program.readAllStandardError());
    RegDeleteTreeW(HKEY_CLASSES_ROOT, addinKey);
    EXPECT_TRUE(ended);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("AddressSanitizer")) || err.contains(QStringLiteral("runtime error")))
        << err.toStdString();
    // The run's log beside the document.
    QFile csv(m_Dir + QStringLiteral("/polygon.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_GT(csv.readAll().count("\r\n"), 2);
}

// A new client holds the documentation to its word against a program the
// bus starts; it leaves that program behind a message box, ended here.
TEST_F(AutomationServerTest, DocumentationHoldsAgainstAProgramTheBusStarts)
{
    Run(QStringLiteral(TV_PROGRAM), {QStringLiteral("-Register")});
    const QString out = Run(kPython, {QStringLiteral(TV_DOCS_CHECK)});
    EXPECT_TRUE(out.startsWith(QStringLiteral("docs ok"))) << out.toStdString();
    const QDBusReply<uint> pid = m_Watch.interface()->servicePid(tvdbus::kServiceName);
    ASSERT_TRUE(pid.isValid());
    ::kill(pid_t(pid.value()), SIGKILL);
    EXPECT_TRUE(WaitFor([&] { return !NameOwned(); }));
}

TEST_F(AutomationServerTest, DocumentedExamplesRunAsWrittenAgainstAProgramTheBusStarts)
{
    Run(QStringLiteral(TV_PROGRAM), {QStringLiteral("-Register")});
    QFile service(CShellRegistration::BusActivationFilePath());
    ASSERT_TRUE(service.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(service.readAll()),
              QStringLiteral("[D-BUS Service]\nName=org.tarvelin.Tarvelin\nExec=\"") +
                  QStringLiteral(TV_PROGRAM) + QStringLiteral("\" -Embedding\n"));
    service.close();
    ASSERT_FALSE(NameOwned());

    // gdbus: each line runs; the created object goes with gdbus, and the
    // program the bus started with it.
    const QString gdbus = DocBlock(QStringLiteral("sh"));
    ASSERT_FALSE(gdbus.isEmpty());
    const QString gdbusOut = Run(QStringLiteral("sh"), {QStringLiteral("-ec"), gdbus});
    EXPECT_TRUE(gdbusOut.contains(QStringLiteral("org.tarvelin.ClassFactory"))) << gdbusOut.toStdString();
    EXPECT_TRUE(gdbusOut.contains(QStringLiteral("(objectpath '/Objects/"))) << gdbusOut.toStdString();
    EXPECT_TRUE(WaitFor([&] { return !NameOwned(); }));

    // Python: prints what the documentation says.
    const QString python = DocBlock(QStringLiteral("python"));
    ASSERT_FALSE(python.isEmpty());
    const QString pyOut = Run(kPython, {QStringLiteral("-c"), python});
    EXPECT_EQ(pyOut, DocBlock(QStringLiteral("text")));
    EXPECT_TRUE(WaitFor([&] { return !NameOwned(); }));

    // A client killed while it holds an object leaves nothing behind: the
    // program it had started ends.
    QProcess client;
    client.setProcessEnvironment(m_Bus.Environment());
    client.start(kPython, {QStringLiteral("-c"),
                           QStringLiteral("import dbus, sys, time\n"
                                          "bus = dbus.SessionBus()\n"
                                          "f = bus.get_object('org.tarvelin.Tarvelin', '/ClassObjects')\n"
                                          "print(f.CreateInstance('Tarvelin.MainWindow', "
                                          "dbus_interface='org.tarvelin.ClassFactory'))\n"
                                          "sys.stdout.flush()\n"
                                          "time.sleep(120)\n")});
    ASSERT_TRUE(client.waitForReadyRead(120000));
    EXPECT_TRUE(client.readAllStandardOutput().startsWith("/Objects/"));
    QTest::qWait(600);
    EXPECT_TRUE(NameOwned()); // the object keeps it
    client.kill();
    client.waitForFinished(5000);
    EXPECT_TRUE(WaitFor([&] { return !NameOwned(); }));

    // Unregistering removes the file (then reports in a message box of its own).
    QProcess unregister;
    unregister.setProcessEnvironment(m_Bus.Environment());
    unregister.start(QStringLiteral(TV_PROGRAM), {QStringLiteral("-Unregister")});
    EXPECT_TRUE(WaitFor([] { return !QFile::exists(CShellRegistration::BusActivationFilePath()); }));
    unregister.kill();
    unregister.waitForFinished(5000);
}

namespace {

// The application of this process started as a client's server on the test's bus.
class EmbeddedServerTest : public AutomationServerTest {
protected:
    void SetUp() override
    {
        AutomationServerTest::SetUp();
        // The process's session bus is the test's own.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_Bus.Address().toUtf8());
        tvtest::EmptyAppProfile();
        m_App = std::make_unique<CTarvelinApp>();
        m_App->SetShellRegistrationEnabled(false);
        m_App->SetAutomationIdleTimeout(500);
        m_App->Module().UpdateRegistryClasses(true);
    }
    void TearDown() override
    {
        if (m_App)
            m_App->ExitInstance();
        m_App.reset();
    }

    // Runs the event loop until the application quits; the time it took, or
    // -1 when it didn't within the limit.
    qint64 RunUntilQuit(int limitMs)
    {
        QElapsedTimer t;
        t.start();
        bool timedOut = false;
        QTimer::singleShot(limitMs, qApp, [&] {
            timedOut = true;
            QCoreApplication::exit(1);
        });
        QApplication::exec();
        return timedOut ? -1 : t.elapsed();
    }

    QDBusMessage Call(const QString& path, const QString& itf, const QString& member, const QList<QVariant>& args = {})
    {
        QDBusMessage m = QDBusMessage::createMethodCall(tvdbus::kServiceName, path, itf, member);
        m.setArguments(args);
        return m_Watch.call(m, QDBus::BlockWithGui, 20000);
    }

    std::unique_ptr<CTarvelinApp> m_App;
};

} // namespace

TEST_F(EmbeddedServerTest, UnusedServerEndsAfterItsIdleTime)
{
    ASSERT_TRUE(m_App->InitInstance(QStringList{QStringLiteral("-Embedding")}));
    EXPECT_TRUE(NameOwned());
    EXPECT_GE(RunUntilQuit(10000), 400);
}

TEST_F(EmbeddedServerTest, ServerEndsAtTheLastReleaseNotWhenItsDocumentsClose)
{
    ASSERT_TRUE(m_App->InitInstance(QStringList{QStringLiteral("-Automation")}));
    const QDBusMessage created = Call(tvdbus::kClassObjectsPath, tvdbus::kClassFactoryInterface,
                                      QStringLiteral("CreateInstance"), {QStringLiteral("Tarvelin.ApplicationDocument")});
    ASSERT_EQ(created.type(), QDBusMessage::ReplyMessage) << created.errorMessage().toStdString();
    const QString path = created.arguments().value(0).value<QDBusObjectPath>().path();
    const QString itf = QStringLiteral("org.tarvelin.IApplicationDocument");
    EXPECT_EQ(Call(path, itf, QStringLiteral("LaunchNewDocument")).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(Call(path, itf, QStringLiteral("CloseActiveDocument")).type(), QDBusMessage::ReplyMessage);
    // The document closes and the idle time passes; the client's object keeps the server.
    QTimer::singleShot(1500, qApp, [&] {
        EXPECT_EQ(m_App->DocManager().Documents().size(), 0);
        Call(path, tvdbus::kDispatchInterface, QStringLiteral("Release"));
    });
    const qint64 ended = RunUntilQuit(10000);
    EXPECT_GE(ended, 1500);
    EXPECT_LT(ended, 5000);
}

TEST_F(EmbeddedServerTest, InterfaceResultsBecomeObjectsOfTheCaller)
{
    ASSERT_TRUE(m_App->InitInstance(QStringList{QStringLiteral("-Embedding")}));
    const QDBusMessage created = Call(tvdbus::kClassObjectsPath, tvdbus::kClassFactoryInterface,
                                      QStringLiteral("CreateInstance"), {QStringLiteral("Tarvelin.GraphCtl")});
    ASSERT_EQ(created.type(), QDBusMessage::ReplyMessage) << created.errorMessage().toStdString();
    const QString graph = created.arguments().value(0).value<QDBusObjectPath>().path();
    const QString itf = QStringLiteral("org.tarvelin.IGraphCtl");
    const QDBusMessage r = Call(graph, itf, QStringLiteral("get_GraphCtrlObj"));
    ASSERT_EQ(r.signature(), QStringLiteral("o")) << r.errorMessage().toStdString();
    const QString handedBack = r.arguments().value(0).value<QDBusObjectPath>().path();
    EXPECT_TRUE(handedBack.startsWith(QStringLiteral("/Objects/")));
    EXPECT_NE(handedBack, graph);
    EXPECT_EQ(m_App->BusServer()->ObjectCount(m_Watch.baseService()), 2);
    // The new object answers its interface for this client.
    EXPECT_EQ(Call(handedBack, itf, QStringLiteral("put_TrackMode"), {QVariant::fromValue(short(2))}).type(),
              QDBusMessage::ReplyMessage);
    const QDBusMessage mode = Call(graph, itf, QStringLiteral("get_TrackMode"));
    EXPECT_EQ(mode.arguments().value(0).value<short>(), 2);
}
