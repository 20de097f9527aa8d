// The program itself started over hostile settings, in a child process on the test's display
// and bus: a kept window layout that can't be applied whole, a settings file that is not
// a file, and add-ins that can't be loaded or end the program while they load. Each start must
// answer a bus client soon and show the window as a clean start shows it (the default layout,
// whole); a settings file that is no file stays as it was; an add-in that ended a start is left
// out of the next ones, and the user is told once.
#include "automation/AddinManager.h"
#include "platform/dbus/BusNames.h"
#include "platform/docking/DockingManager.h"
#include "platform/registry/AppProfile.h"
#include "platform/registry/RegKey.h"
#include "platform/registry/RegistryStore.h"
#include "platform/ribbon/CommandIds.h"
#include "shell/MainFrame.h"
#include "tests/automation/addinmanager/AddinTestRegistry.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/TestEnvironment.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The share of pixels that differ between two pictures of the screen, the status bar's
// strip at the bottom left out (a refused settings file is reported there).
double Difference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 1.0;
    const int height = a.height() - 48;
    qint64 differ = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 24 || std::abs(qGreen(p) - qGreen(q)) > 24 ||
                std::abs(qBlue(p) - qBlue(q)) > 24)
                ++differ;
        }
    return double(differ) / (double(a.width()) * height);
}

QImage Screen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

class HostileStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Bus.IsRunning());
        m_Watch = m_Bus.Connect();
    }
    void TearDown() override { End(); }

    // Fresh folders for the next start; the profile of this process is written there.
    QString NewHome()
    {
        m_Home = tvtest::NewTempDir(QStringLiteral("home"));
        for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
            QDir().mkpath(m_Home + u'/' + QString::fromLatin1(var));
        // The profile and the classes hive of this process are the child's.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_Home + QStringLiteral("/XDG_CONFIG_HOME")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_Home + QStringLiteral("/XDG_DATA_HOME")));
        RegistryResetCache();
        return m_Home;
    }

    // Starts the program on the folders; the milliseconds until it answered a bus client, or
    // nothing when it did not within a minute.
    std::optional<qint64> Start()
    {
        QProcessEnvironment env = m_Bus.Environment();
        if (!env.contains(QStringLiteral("DISPLAY")))
            env.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));
        for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
            env.insert(QString::fromLatin1(var), m_Home + u'/' + QString::fromLatin1(var));
        m_Program.setProcessEnvironment(env);
        m_Program.setWorkingDirectory(m_Home);
        // What the child writes to stderr is kept for the test and passed on.
        m_Program.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        m_Errors.clear();
        QObject::disconnect(&m_Program, &QProcess::readyReadStandardError, nullptr, nullptr);
        QObject::connect(&m_Program, &QProcess::readyReadStandardError, [this] {
            const QByteArray bytes = m_Program.readAllStandardError();
            m_Errors += QString::fromLocal8Bit(bytes);
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        });
        QElapsedTimer clock;
        clock.start();
        m_Program.start(QStringLiteral(TV_PROGRAM), QStringList());
        while (clock.elapsed() < 60000 && m_Program.state() != QProcess::NotRunning) {
            if (m_Watch.interface()->isServiceRegistered(tvdbus::kServiceName).value()) {
                QDBusMessage call = QDBusMessage::createMethodCall(
                    tvdbus::kServiceName, QStringLiteral("/ClassObjects"),
                    QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
                if (m_Watch.call(call, QDBus::Block, 60000).type() == QDBusMessage::ReplyMessage)
                    return clock.elapsed();
            }
            QTest::qWait(50);
        }
        return std::nullopt;
    }
    // The screen once the program's window has settled (two pictures a second apart agree).
    QImage Settled()
    {
        QImage last = Screen();
        for (int i = 0; i < 30; ++i) {
            QTest::qWait(1000);
            QImage now = Screen();
            if (now == last)
                return now;
            last = now;
        }
        return last;
    }
    // Waits until the child has ended by itself.
    bool Ended()
    {
        return QTest::qWaitFor([this] { return m_Program.state() == QProcess::NotRunning; }, 120000);
    }
    void End()
    {
        if (m_Program.state() != QProcess::NotRunning) {
            m_Program.kill();
            m_Program.waitForFinished(10000);
        }
        QTest::qWait(200);
    }
    // The screen of a start with nothing kept.
    const QImage& CleanScreen()
    {
        static QImage clean;
        if (clean.isNull()) {
            NewHome();
            const std::optional<qint64> ms = Start();
            EXPECT_TRUE(ms.has_value()) << "a clean start did not answer";
            clean = Settled();
            if (!qEnvironmentVariableIsEmpty("TV_KEEP_SCREEN"))
                clean.save(qEnvironmentVariable("TV_KEEP_SCREEN"));
            // The window is on the picture: far more than a few colours.
            QSet<QRgb> colours;
            for (int y = 0; y < clean.height(); y += 4)
                for (int x = 0; x < clean.width(); x += 4)
                    colours.insert(clean.pixel(x, y));
            EXPECT_GT(colours.size(), 50) << "the clean start's window is not on the screen";
            std::printf("[ figures ] a clean start answered after %lld ms\n", static_cast<long long>(ms.value_or(-1)));
            End();
        }
        return clean;
    }

    tvtest::PrivateBus m_Bus;
    QDBusConnection m_Watch{QString()};
    QProcess m_Program;
    QString m_Home;
    QString m_Errors; // the child's stderr since its start
};

QString AddinSettings(const QString& entry)
{
    return AfxGetAppProfile().GetProfileString(QStringLiteral("Settings\\Addin Manager\\"), entry, QString());
}

QString LoadingMark()
{
    QFile file(CAddinManager::LoadingMarkFile());
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

QByteArray WithInt(QByteArray state, qsizetype at, qint32 value)
{
    qToBigEndian<qint32>(value, state.data() + at);
    return state;
}

} // namespace

TEST_F(HostileStartTest, AKeptLayoutThatCanNotBeAppliedWholeGivesTheDefaultLayoutAtOnce)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no display";
    const QImage clean = CleanScreen();
    // The layout and the auto-hidden group of the program's own frame.
    QByteArray sound, autoHidden;
    {
        NewHome();
        CMainFrame frame;
        ASSERT_TRUE(frame.OnCreate(false));
        frame.resize(1500, 900);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame, 60000));
        sound = frame.saveState();
        frame.DockingManager()->SetAutoHide(frame.PaneDock(ID_VIEW_PROPERTIESWND), true);
        autoHidden = frame.DockingManager()->SaveState();
        // (A frame destroyed with an auto-hidden group frees the pane twice: pinned first.)
        frame.DockingManager()->SetAutoHide(frame.PaneDock(ID_VIEW_PROPERTIESWND), false);
    }
    // The dock areas' count and first index follow the header and 0xFD; the toolbar lines'
    // count follows the four corners and 0xFC.
    ASSERT_EQ(quint8(sound[8]), 0xFD);
    const qint32 areas = qFromBigEndian<qint32>(sound.constData() + 9);
    const qsizetype corners = sound.indexOf(QByteArray::fromHex("00000004000000040000000800000008fc"));
    ASSERT_GT(corners, 0);
    struct Case {
        const char* name;
        QByteArray state;
    };
    const Case cases[] = {
        {"toolbar line count 0x7fffffff", WithInt(sound, corners + 17, 0x7fffffff)},
        {"cut in the middle", sound.left(sound.size() / 2)},
        {"dock area count one more", WithInt(sound, 9, areas + 1)},
        {"dock area index 1000", WithInt(sound, 13, 1000)},
        {"2 MB", sound + QByteArray(2 << 20, '\0')},
        {"100 MB", sound + QByteArray(100 << 20, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewHome();
        CAppProfile& profile = AfxGetAppProfile();
        profile.WriteProfileBinary(QStringLiteral("Workspace"), QStringLiteral("FrameState"), c.state);
        profile.WriteProfileBinary(QStringLiteral("Workspace"), QStringLiteral("AutoHidePanes"), autoHidden);
        const std::optional<qint64> ms = Start();
        ASSERT_TRUE(ms.has_value()) << "the start did not answer within a minute";
        const double difference = Difference(Settled(), clean);
        std::printf("[ figures ] %s: answered after %lld ms; %.2f %% of the screen differs from a clean start\n",
                    c.name, static_cast<long long>(*ms), difference * 100);
        EXPECT_LT(difference, 0.02);
        End();
    }
}

TEST_F(HostileStartTest, ASettingsFileThatIsNoFileGivesTheDefaultsAndStaysAsItWas)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no display";
    const QImage clean = CleanScreen();
    struct Case {
        const char* name;
        std::function<void(const QString& file)> make;
    };
    const Case cases[] = {
        {"fifo", [](const QString& file) { ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0); }},
        {"link to /dev/zero", [](const QString& file) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), file)); }},
        {"link to /proc/self/pagemap",
         [](const QString& file) { ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/pagemap"), file)); }},
        {"a file over the bound", [](const QString& file) {
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             ASSERT_TRUE(f.resize(tvreg::kMaxHiveBytes + 1));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewHome();
        const QString file = RegistryHiveFile(HKEY_CURRENT_USER);
        QDir().mkpath(QFileInfo(file).absolutePath());
        c.make(file);
        struct stat before {};
        ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &before), 0);
        const std::optional<qint64> ms = Start();
        ASSERT_TRUE(ms.has_value()) << "the start did not answer within a minute";
        const double difference = Difference(Settled(), clean);
        std::printf("[ figures ] settings file, %s: answered after %lld ms; %.2f %% of the screen differs from a "
                    "clean start\n",
                    c.name, static_cast<long long>(*ms), difference * 100);
        EXPECT_LT(difference, 0.02);
        End();
        struct stat after {};
        ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_size, before.st_size);
    }
}

TEST_F(HostileStartTest, AnAddinLibraryThatIsAFifoIsNotOpenedAndTheStartGoesOn)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no display";
    NewHome();
    const QString fifo = m_Home + QStringLiteral("/fifo_addin.so");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    tvtest::RegisterAddinClass(tvtest::TestAddinClass(1), fifo);
    tvtest::RegisterAddinClass(tvtest::TestAddinClass(2), QStringLiteral(TV_TEST_ADDIN_PATH));
    const std::optional<qint64> ms = Start();
    ASSERT_TRUE(ms.has_value()) << "the start did not answer within a minute";
    std::printf("[ figures ] add-in library a FIFO: answered after %lld ms\n", static_cast<long long>(*ms));
    EXPECT_TRUE(m_Errors.contains(fifo + QStringLiteral(" can't be loaded: not a regular file"))) << m_Errors.toStdString();
    End();
}

TEST_F(HostileStartTest, AnAddinThatEndsTheProgramWhileLoadingIsLeftOutOfTheNextStartsAndNamedOnce)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no display";
    const struct {
        const char* name;
        int behaviour;
    } cases[] = {{"abort in OnInitialize", 7}, {"bad write in the constructor", 8}};
    const CLSID sound = tvtest::TestAddinClass(1), after = tvtest::TestAddinClass(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewHome();
        const CLSID broken = tvtest::TestAddinClass(2, c.behaviour);
        for (const CLSID& clsid : {sound, broken, after})
            tvtest::RegisterAddinClass(clsid, QStringLiteral(TV_TEST_ADDIN_PATH));
        const QString told = CAddinManager::HeldBackText(broken);
        ASSERT_TRUE(told.contains(QStringLiteral(TV_TEST_ADDIN_PATH)));

        // The add-in ends the first start.
        EXPECT_FALSE(Start().has_value());
        ASSERT_TRUE(Ended());
        EXPECT_EQ(m_Program.exitStatus(), QProcess::CrashExit);
        EXPECT_TRUE(LoadingMark().startsWith(GuidToString(broken) + u' ')) << LoadingMark().toStdString();

        // The next start leaves it out and says so, naming it; the others load.
        ASSERT_TRUE(Start().has_value()) << "the start after the crash did not answer within a minute";
        EXPECT_EQ(m_Errors.count(told), 1) << m_Errors.toStdString();
        EXPECT_EQ(AddinSettings(QStringLiteral("HeldBack")), GuidToString(broken));
        EXPECT_FALSE(QFileInfo::exists(CAddinManager::LoadingMarkFile())) << "the sound add-ins' marks are cleared";
        if (!qEnvironmentVariableIsEmpty("TV_KEEP_SCREEN"))
            Settled().save(qEnvironmentVariable("TV_KEEP_SCREEN") + QStringLiteral(".held.png"));
        End();

        // Later starts leave it out without a word, and keep the sound ones.
        ASSERT_TRUE(Start().has_value());
        Settled();
        End();
        EXPECT_FALSE(m_Errors.contains(told)) << m_Errors.toStdString();
        EXPECT_EQ(AddinSettings(QStringLiteral("HeldBack")), GuidToString(broken));
        EXPECT_FALSE(QFileInfo::exists(CAddinManager::LoadingMarkFile()));
    }
}
