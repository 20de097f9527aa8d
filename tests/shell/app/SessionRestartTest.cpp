// The desktop session manager's part: the restart command and hint the program gives when the
// session asks it to save its state, and the start that command makes.
#include "core/TarvelinDoc.h"
#include "platform/archive/Archive.h"
#include "platform/docviewgui/DocManager.h"
#include "shell/CommandLineInfo.h"
#include "shell/RecoveryManager.h"
#include "shell/RecoveryStore.h"
#include "shell/SessionRestart.h"
#include "shell/TarvelinApp.h"
#include "tests/support/AppProfileReset.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UserApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

// What the session manager is told, as QSessionManager would pass it on.
class CRecordedRequest : public ISessionStateRequest {
public:
    QString SessionId() const override { return QStringLiteral("10ab-session"); }
    void SetRestartCommand(const QStringList& command) override { Command = command; }
    void SetRestartHint(QSessionManager::RestartHint hint) override { Hint = hint; }

    QStringList Command;
    QSessionManager::RestartHint Hint = QSessionManager::RestartNever;
};

class SessionRestartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(CRecoveryStore::DefaultFolder()).removeRecursively();
        tvtest::MessageBoxes().Clear();
        tvtest::MessageBoxes().SetAnswer(IDNO);
        tvtest::EmptyAppProfile();
    }
    void TearDown() override
    {
        if (m_App)
            m_App->ExitInstance();
        m_App.reset();
        tvtest::MessageBoxes().SetAnswer(IDOK);
    }
    CMainFrame* Start(const QStringList& arguments = {})
    {
        m_App = std::make_unique<CTarvelinApp>();
        return tvtest::StartAsUser(*m_App, arguments);
    }

    // A session as a program leaves it at the desktop session's end: an untitled document's
    // automatic copy with its notes, and a saved document to reopen from its file.
    static QString LeaveSession(const QString& notes, const QString& reopenPath)
    {
        CRecoveryStore store;
        EXPECT_TRUE(store.Open());
        CTarvelinDoc doc;
        doc.SimulationSettings.ExperimentNotes = notes;
        QByteArray bytes;
        CArchive ar(&bytes, CArchive::store, QString());
        doc.Serialize(ar);
        ar.Flush();
        const QString copy = store.CopyNameFor(1);
        EXPECT_TRUE(store.WriteCopy(copy, bytes));
        QList<CRecoveryEntry> entries{{copy, QString(), notes}};
        if (!reopenPath.isEmpty())
            entries.append({QString(), reopenPath, QFileInfo(reopenPath).fileName()});
        EXPECT_TRUE(store.WriteIndex(entries));
        return store.SessionId(); // the lock goes with the store: the program has ended
    }

    QStringList Titles() const
    {
        QStringList titles;
        for (CDocument* d : m_App->DocManager().Documents())
            titles << d->GetTitle() + (d->IsModified() ? QStringLiteral("*") : QString());
        titles.sort();
        return titles;
    }

    std::unique_ptr<CTarvelinApp> m_App;
};

TEST_F(SessionRestartTest, SaveStateRequestRegistersTheRestartCommandAndHint)
{
    ASSERT_NE(Start(), nullptr);
    ASSERT_NE(m_App->SessionRestart(), nullptr);
    ASSERT_NE(m_App->Recovery(), nullptr);
    const QString session = m_App->Recovery()->SessionId();
    ASSERT_FALSE(session.isEmpty());

    CRecordedRequest request;
    m_App->SessionRestart()->OnSaveStateRequest(request);
    EXPECT_EQ(request.Command, (QStringList{QCoreApplication::applicationFilePath(),
                                            QStringLiteral("-RestartByRestartManager"), session}));
    EXPECT_EQ(request.Hint, QSessionManager::RestartIfRunning);

    // The command reads back as the restart switch with what the session's end keeps.
    CCommandLineInfo info;
    info.Parse(request.Command.mid(1));
    EXPECT_EQ(info.m_nShellCommand, CCommandLineInfo::RestartByRestartManager);
    EXPECT_EQ(info.m_strRestartIdentifier, session);

    // The windows are grouped under the program's desktop entry.
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("tarvelin.document"));
}

TEST_F(SessionRestartTest, WithoutRecoveryTheSessionManagersIdNamesTheRestart)
{
    CSessionRestart restart([] { return QString(); }, QStringLiteral("/opt/t/tarvelin"));
    CRecordedRequest request;
    restart.OnSaveStateRequest(request);
    EXPECT_EQ(request.Command,
              (QStringList{"/opt/t/tarvelin", "-RestartByRestartManager", "10ab-session"}));
    EXPECT_EQ(request.Hint, QSessionManager::RestartIfRunning);
}

TEST_F(SessionRestartTest, RestartRestoresItsSessionUnaskedAndStillAsksAboutOthers)
{
    const QString dir = tvtest::NewTempDir(QStringLiteral("restart"));
    const QString saved = dir + QStringLiteral("/kept.tvl");
    {
        CTarvelinDoc doc;
        QByteArray bytes;
        CArchive ar(&bytes, CArchive::store, saved);
        doc.Serialize(ar);
        ar.Flush();
        tvtest::WriteFileBytes(saved, bytes);
    }
    const QString ended = LeaveSession(QStringLiteral("Restarted1"), saved);
    LeaveSession(QStringLiteral("Crashed1"), QString()); // a program that crashed

    // No to the question about the other program's document.
    ASSERT_NE(Start({QStringLiteral("-RestartByRestartManager"), ended}), nullptr);
    EXPECT_EQ(tvtest::MessageBoxes().Texts(), QStringList{CRecoveryManager::RecoveryQuestion({"Crashed1"})});
    EXPECT_EQ(Titles(), (QStringList{"Restarted1*", "kept.tvl"})) << "the start-up's empty document gives way";
    m_App->ExitInstance();
    m_App.reset();

    // A plain start after that finds nothing left to offer.
    tvtest::MessageBoxes().Clear();
    ASSERT_NE(Start(), nullptr);
    EXPECT_TRUE(tvtest::MessageBoxes().Texts().isEmpty());
    EXPECT_EQ(Titles(), QStringList{"Tarvelin1"});
}

TEST_F(SessionRestartTest, RestartWithNothingKeptStartsAsUsual)
{
    ASSERT_NE(Start({QStringLiteral("-RestartByRestartManager"), QStringLiteral("gone")}), nullptr);
    EXPECT_TRUE(tvtest::MessageBoxes().Texts().isEmpty());
    EXPECT_EQ(Titles(), QStringList{"Tarvelin1"});
}

} // namespace
