// The document hand-over of a second start, each test on a bus of its own.
// In this process: the hand-over served by the bus server to a document
// manager whose message boxes run an event loop of their own, as real boxes
// do; a client that floods it without reading a reply and one that sends a
// huge path leave it alive and small, and a second client is answered;
// paths are taken up to the system's limit; an open waits while another
// open's box is up. Then the program itself: a second start hands its file
// over, also while a hostile client has it behind a box.
#include "core/TarvelinDoc.h"
#include "platform/docview/Document.h"
#include "platform/docviewgui/DocManager.h"
#include "platform/docviewgui/DocTemplate.h"
#include "platform/docviewgui/View.h"
#include "platform/dbus/BusNames.h"
#include "platform/dbus/BusServer.h"
#include "shell/SingleInstance.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QProcess>
#include <QTimer>
#include <QtCore/qtestsupport_core.h>

#include <climits>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

namespace {

using tvdbus::CBusServer;

// The resident size of a process in MiB, from /proc.
double ResidentMiB(qint64 pid = 0)
{
    QFile f(pid ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// Waits until the condition holds, serving meanwhile; the deadline only
// bounds a hang (on a busy machine the bus carries the huge calls slowly).
template <class F>
bool WaitFor(F f, int ms = 120000)
{
    return QTest::qWaitFor(f, ms);
}

// Waits for a hostile client to say it has sent its calls, serving meanwhile
// (the bus reads a call of a hundred megabytes slowly on a busy machine);
// false when it ended or never said so.
bool HasSent(QProcess& p)
{
    WaitFor([&] { return p.canReadLine() || p.state() == QProcess::NotRunning; }, 240000);
    return p.canReadLine() && p.readLine().startsWith("sent");
}

// Message boxes as the program shows them: each runs an event loop until it
// is answered (here a moment later). The first one runs `during` first.
class NestedBoxes : public IMessageBoxService {
public:
    int Show(const QString& text, const QString&, unsigned) override
    {
        texts << text;
        maxDepth = std::max(maxDepth, ++depth);
        if (auto d = std::exchange(during, {}))
            d();
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
        --depth;
        return IDOK;
    }
    std::function<void()> during;
    QStringList texts;
    int depth = 0;
    int maxDepth = 0;
};

class CTextDoc : public CDocument {
public:
    void Serialize(CArchive&) override {}
};

class CTextView : public QLabel, public CView {
public:
    QWidget* GetViewWidget() override { return this; }
};

class HandOverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Bus.IsRunning());
        SetMessageBoxService(&m_Boxes);
        m_Docs.SetMdiArea(&m_Area);
        m_Docs.AddDocTemplate(new CMultiDocTemplate(
            QStringLiteral("\nTarvelin\nTarvelin\nTarvelin Files (*.tvl)\n.tvl\nTarvelin.Document\nTarvelin.Document"),
            [] { return new CTextDoc; }, [](CDocument*) { return new CTextView; }));
        m_Dir = tvtest::NewTempDir(QStringLiteral("handover"));
        m_Server = std::make_unique<CBusServer>(m_Bus.Connect());
        ASSERT_TRUE(m_Server->Start(false));
        ASSERT_TRUE(m_Handover.Start(
            m_Server.get(), [this](const QString& path) { m_Docs.OpenDocumentFile(path); }, &m_Docs));
        m_Client = m_Bus.Connect();
    }
    void TearDown() override
    {
        m_Handover.Stop();
        m_Server.reset();
        m_Docs.CloseAllDocuments();
        SetMessageBoxService(&tvtest::MessageBoxes());
    }

    // A saved document of the test's folder.
    QString Document(const QString& name)
    {
        CTextDoc doc;
        const QString path = m_Dir + u'/' + name;
        EXPECT_TRUE(doc.SaveTo(path));
        return path;
    }
    bool IsOpen(const QString& path) const
    {
        for (CDocument* d : m_Docs.Documents())
            if (d->GetPathName() == path)
                return true;
        return false;
    }
    QDBusPendingCall HandOver(const QDBusConnection& c, const QVariant& path)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(tvdbus::kServiceName, CSingleInstance::ObjectPath(),
                                                        CSingleInstance::InterfaceName(),
                                                        QStringLiteral("OpenDocument"));
        m << path;
        return c.asyncCall(m, 60000);
    }
    // How long the client waits for its file to be taken, with nothing else
    // going on (the reference for the figures).
    qint64 QuietAnswerMs()
    {
        const QString ref = Document(QStringLiteral("reference.tvl"));
        QElapsedTimer t;
        t.start();
        QDBusPendingCall call = HandOver(m_Client, ref);
        EXPECT_TRUE(WaitFor([&] { return call.isFinished(); }));
        const qint64 ms = t.elapsed();
        EXPECT_TRUE(WaitFor([&] { return IsOpen(ref); }));
        return ms;
    }
    // A client of its own that never reads what comes back.
    void StartHostile(QProcess& p, const QString& mode, int amount)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_Bus.Address());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral(TV_HOSTILE_CLIENT), mode, QString::number(amount)});
    }

    NestedBoxes m_Boxes;
    tvtest::PrivateBus m_Bus;
    QMdiArea m_Area;
    CDocManager m_Docs;
    QString m_Dir;
    std::unique_ptr<CBusServer> m_Server;
    CSingleInstance m_Handover;
    QDBusConnection m_Client{QString()};
};

} // namespace

// 40,000 opens of missing files, no reply ever read: what waits stays within
// the server's bounds, one box at a time, and another client's file is taken
// at once and opened in its turn.
TEST_F(HandOverTest, FloodWithoutReadingStaysBoundedAndOthersAreServed)
{
    const QString mine = Document(QStringLiteral("mine.tvl"));
    const qint64 quietMs = QuietAnswerMs();
    const double before = ResidentMiB();
    QProcess hostile;
    StartHostile(hostile, QStringLiteral("flood"), 40000);
    ASSERT_TRUE(WaitFor([&] { return m_Boxes.texts.size() >= 10; })) << hostile.readAllStandardError().toStdString();

    double peak = 0;
    int mostWaiting = 0;
    QElapsedTimer answered;
    answered.start();
    QDBusPendingCall call = HandOver(m_Client, mine);
    ASSERT_TRUE(WaitFor([&] {
        peak = std::max(peak, ResidentMiB());
        mostWaiting = std::max(mostWaiting, m_Server->WaitingCalls());
        return call.isFinished();
    }));
    const qint64 answerMs = answered.elapsed();
    ASSERT_FALSE(call.isError()) << call.error().message().toStdString();
    EXPECT_TRUE(call.reply().arguments().value(0).toBool());
    EXPECT_TRUE(WaitFor([&] {
        peak = std::max(peak, ResidentMiB());
        mostWaiting = std::max(mostWaiting, m_Server->WaitingCalls());
        return IsOpen(mine);
    }));
    // The client flooded on; then drain what waits.
    EXPECT_TRUE(HasSent(hostile)) << hostile.readAllStandardError().toStdString();
    EXPECT_TRUE(WaitFor([&] {
        peak = std::max(peak, ResidentMiB());
        return m_Server->WaitingCalls() == 0;
    }, 120000));
    const double after = ResidentMiB();
    hostile.kill();
    hostile.waitForFinished(5000);

    EXPECT_EQ(m_Boxes.maxDepth, 1);
    EXPECT_LE(mostWaiting, CBusServer::kMaxClientCalls + 1);
    EXPECT_GT(m_Boxes.texts.size(), 10);
    EXPECT_TRUE(m_Boxes.texts.front().endsWith(QStringLiteral("\nCannot open file.")));
    EXPECT_LT(peak - before, 100.0);
    std::printf("[ figures ] flood: resident %.1f MiB before, %.1f peak, %.1f after; second client answered in "
                "%lld ms (%lld ms without the flood); %lld boxes, one at a time\n",
                before, peak, after, static_cast<long long>(answerMs), static_cast<long long>(quietMs),
                static_cast<long long>(m_Boxes.texts.size()));
}

// A path is taken up to the system's limit (in bytes); a longer one is
// refused at once with E_INVALIDARG, however long; a relative one is
// declined; while a client that reads nothing sends 127 MB of path, a
// second client is answered.
TEST_F(HandOverTest, PathsUpToTheSystemLimitAndAHugeOneRefusedAtOnce)
{
    const QString invalid = QStringLiteral("0x80070057");
    const QString e = QStringLiteral("\u00e9"); // two bytes in UTF-8
    struct Case {
        const char* what;
        QString path;
        std::optional<bool> taken; // the answer; none: refused with E_INVALIDARG
    } const cases[] = {
        {"PATH_MAX - 1 bytes", u'/' + QString(PATH_MAX - 2, u'a'), true},
        {"PATH_MAX bytes", u'/' + QString(PATH_MAX - 1, u'a'), std::nullopt},
        {"PATH_MAX - 1 bytes, two-byte characters", u'/' + e.repeated(PATH_MAX / 2 - 1), true},
        {"PATH_MAX + 1 bytes in fewer characters", u'/' + e.repeated(PATH_MAX / 2), std::nullopt},
        {"20 MiB", u'/' + QString(20 << 20, u'a'), std::nullopt},
        {"relative", QStringLiteral("relative.tvl"), false},
        {"empty", QString(), false},
    };
    for (const Case& c : cases) {
        m_Boxes.texts.clear();
        QDBusPendingCall call = HandOver(m_Client, c.path);
        ASSERT_TRUE(WaitFor([&] { return call.isFinished(); })) << c.what;
        if (c.taken) {
            ASSERT_FALSE(call.isError()) << c.what << ": " << call.error().message().toStdString();
            EXPECT_EQ(call.reply().arguments().value(0).toBool(), *c.taken) << c.what;
        } else {
            EXPECT_TRUE(call.error().message().startsWith(invalid)) << c.what << ": "
                                                                   << call.error().message().left(80).toStdString();
        }
        // What was taken is opened (the file is missing: its box).
        const int boxes = c.taken.value_or(false) ? 1 : 0;
        WaitFor([&] { return m_Boxes.texts.size() >= boxes && m_Server->WaitingCalls() == 0; });
        EXPECT_EQ(m_Boxes.texts.size(), boxes) << c.what;
    }
    // The wrong arguments are the caller's error.
    QDBusMessage wrong = QDBusMessage::createMethodCall(tvdbus::kServiceName, CSingleInstance::ObjectPath(),
                                                        CSingleInstance::InterfaceName(),
                                                        QStringLiteral("OpenDocument"));
    wrong << 5;
    EXPECT_EQ(m_Client.call(wrong, QDBus::BlockWithGui).errorName(),
              QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));

    const QString mine = Document(QStringLiteral("mine.tvl"));
    const qint64 quietMs = QuietAnswerMs();
    const double before = ResidentMiB();
    QProcess hostile;
    StartHostile(hostile, QStringLiteral("huge"), 127);
    ASSERT_TRUE(HasSent(hostile)) << hostile.readAllStandardError().toStdString();
    QElapsedTimer answered;
    answered.start();
    QDBusPendingCall call = HandOver(m_Client, mine);
    double peak = 0;
    // However long the bus takes to carry the huge call here, this one comes
    // right after it.
    ASSERT_TRUE(WaitFor([&] {
        peak = std::max(peak, ResidentMiB());
        return call.isFinished();
    }, 120000));
    const qint64 answerMs = answered.elapsed();
    EXPECT_TRUE(call.reply().arguments().value(0).toBool()) << call.error().message().toStdString();
    EXPECT_TRUE(WaitFor([&] { return IsOpen(mine); }));
    // Once the huge call has passed, the process is about its size again
    // (reading it took room for a moment: the bus library reads a message
    // whole before it can be refused).
    EXPECT_TRUE(WaitFor([&] {
        const double now = ResidentMiB();
        peak = std::max(peak, now);
        return now - before < 64.0;
    }));
    const double after = ResidentMiB();
    hostile.kill();
    hostile.waitForFinished(5000);
    std::printf("[ figures ] 127 MB path: resident %.1f MiB before, %.1f peak, %.1f after; second client answered "
                "in %lld ms (%lld ms without it)\n",
                before, peak, after, static_cast<long long>(answerMs), static_cast<long long>(quietMs));
}

// While an open of the program's own waits for its box to be answered, a
// handed-over file waits too (its caller does not); then it is opened.
TEST_F(HandOverTest, AnOpenWaitsWhileAnotherOpenShowsItsBox)
{
    const QString mine = Document(QStringLiteral("mine.tvl"));
    bool takenDuringBox = false, openedDuringBox = true;
    m_Boxes.during = [&] {
        QDBusPendingCall call = HandOver(m_Client, mine);
        takenDuringBox = WaitFor([&] { return call.isFinished(); }) && call.reply().arguments().value(0).toBool();
        // Two more of missing files, for boxes of their own.
        HandOver(m_Client, m_Dir + QStringLiteral("/missing-1.tvl"));
        HandOver(m_Client, m_Dir + QStringLiteral("/missing-2.tvl"));
        WaitFor([&] { return m_Server->WaitingCalls() == 3; });
        openedDuringBox = IsOpen(mine);
    };
    EXPECT_EQ(m_Docs.OpenDocumentFile(m_Dir + QStringLiteral("/missing-0.tvl")), nullptr);
    EXPECT_TRUE(takenDuringBox);
    EXPECT_FALSE(openedDuringBox);
    EXPECT_TRUE(WaitFor([&] { return IsOpen(mine) && m_Boxes.texts.size() == 3; }));
    EXPECT_EQ(m_Boxes.maxDepth, 1);
    EXPECT_TRUE(m_Boxes.texts.last().contains(QStringLiteral("missing-2.tvl")));
}

namespace {

// The program itself on the test's bus.
class HandOverProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Bus.IsRunning());
        m_Dir = tvtest::NewTempDir(QStringLiteral("handover-program"));
        m_Watch = m_Bus.Connect();
    }
    void TearDown() override
    {
        if (m_Program.state() != QProcess::NotRunning) {
            m_Program.kill();
            m_Program.waitForFinished(10000);
        }
    }
    bool NameOwned() { return m_Watch.interface()->isServiceRegistered(tvdbus::kServiceName).value(); }
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = m_Bus.Environment();
        if (!env.contains(QStringLiteral("DISPLAY")))
            env.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));
        return env;
    }
    QString Document(const QString& name)
    {
        CTarvelinDoc doc;
        doc.OnNewDocument();
        const QString path = m_Dir + u'/' + name;
        EXPECT_TRUE(doc.SaveTo(path));
        return path;
    }
    // A second start of the program with the file; its exit code, -1 when
    // it did not end by itself.
    int SecondStart(const QString& file, qint64* ms = nullptr)
    {
        QElapsedTimer t;
        t.start();
        QProcess second;
        second.setProcessEnvironment(Environment());
        second.setWorkingDirectory(m_Dir);
        second.start(QStringLiteral(TV_PROGRAM), {file});
        const bool ended = second.waitForFinished(120000);
        if (ms)
            *ms = t.elapsed();
        if (!ended) {
            second.kill();
            second.waitForFinished(5000);
            return -1;
        }
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }
    // Whether a window of the program's display has this name.
    bool WindowNamed(const QString& pattern)
    {
        QProcess xdotool;
        xdotool.setProcessEnvironment(Environment());
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"), pattern});
        xdotool.waitForFinished(10000);
        return !xdotool.readAllStandardOutput().trimmed().isEmpty();
    }

    tvtest::PrivateBus m_Bus;
    QString m_Dir;
    QDBusConnection m_Watch{QString()};
    QProcess m_Program;
};

} // namespace

// A second start hands its file to the running program and ends, also while
// a client that floods without reading has the program behind the box of a
// missing file; while another sends a 127 MB path the program lives, stays
// small, and answers another client.
TEST_F(HandOverProgramTest, SecondStartHandsItsFileOverAlsoUnderAHostileClient)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no display";
    const QString first = Document(QStringLiteral("handed-first.tvl"));
    const QString second = Document(QStringLiteral("handed-second.tvl"));
    m_Program.setProcessEnvironment(Environment());
    m_Program.setWorkingDirectory(m_Dir);
    m_Program.start(QStringLiteral(TV_PROGRAM), QStringList());
    ASSERT_TRUE(WaitFor([&] { return NameOwned(); })) << m_Program.readAllStandardError().toStdString();

    qint64 quietMs = -1;
    EXPECT_EQ(SecondStart(first, &quietMs), 0);
    EXPECT_TRUE(WaitFor([&] { return WindowNamed(QStringLiteral("handed-first")); }));

    const qint64 pid = m_Program.processId();
    const double before = ResidentMiB(pid);
    QProcessEnvironment env = m_Bus.Environment();
    QProcess flood, huge;
    flood.setProcessEnvironment(env);
    huge.setProcessEnvironment(env);
    flood.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral(TV_HOSTILE_CLIENT), QStringLiteral("flood"), QStringLiteral("40000")});
    ASSERT_TRUE(HasSent(flood)) << flood.readAllStandardError().toStdString();
    double peak = ResidentMiB(pid);
    qint64 duringFlood = -1;
    EXPECT_EQ(SecondStart(second, &duringFlood), 0);
    peak = std::max(peak, ResidentMiB(pid));

    huge.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral(TV_HOSTILE_CLIENT), QStringLiteral("huge"), QStringLiteral("127")});
    ASSERT_TRUE(HasSent(huge)) << huge.readAllStandardError().toStdString();
    const double afterFlood = ResidentMiB(pid);
    EXPECT_LT(peak - before, 100.0);
    // A second start gives up after 5 s and runs on its own: on a slow bus
    // the huge call may take longer to arrive, so a client that waits.
    QElapsedTimer t;
    t.start();
    QDBusMessage call = QDBusMessage::createMethodCall(tvdbus::kServiceName, CSingleInstance::ObjectPath(),
                                                       CSingleInstance::InterfaceName(),
                                                       QStringLiteral("OpenDocument"));
    call << second;
    QDBusPendingCall answer = m_Watch.asyncCall(call, 120000);
    EXPECT_TRUE(WaitFor([&] {
        peak = std::max(peak, ResidentMiB(pid));
        return answer.isFinished();
    }, 120000));
    const qint64 duringHuge = t.elapsed();
    EXPECT_TRUE(answer.reply().arguments().value(0).toBool()) << answer.error().message().toStdString();
    EXPECT_TRUE(WaitFor([&] {
        const double now = ResidentMiB(pid);
        peak = std::max(peak, now);
        return now - before < 100.0;
    }));
    const double after = ResidentMiB(pid);

    EXPECT_EQ(m_Program.state(), QProcess::Running);
    EXPECT_TRUE(NameOwned());
    std::printf("[ figures ] program: resident %.1f MiB before, %.1f after the flood, %.1f at most, %.1f after the "
                "127 MB path; a second start ended after %lld ms during the flood (%lld ms without it), a client "
                "was answered %lld ms after the 127 MB path was sent\n",
                before, afterFlood, peak, after, static_cast<long long>(duringFlood),
                static_cast<long long>(quietMs), static_cast<long long>(duringHuge));
    flood.kill();
    huge.kill();
    flood.waitForFinished(5000);
    huge.waitForFinished(5000);
}
