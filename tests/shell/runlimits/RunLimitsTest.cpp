// A run at full speed in the running program, with every output on, started
// from the ribbon in a child process (this executable again, told by the
// environment what to do): its memory budget of 300 MB, an address space
// capped below what the run would take without one, and a CSV log on a file
// system that fills up. The run must end by itself with a message, the
// program must go on (it answers on its input), and the document edited
// before the run must still be there, modified.
#include "core/FerroElectroFluidProperty.h"
#include "core/TarvelinDoc.h"
#include "core/view/TarvelinView.h"
#include "platform/docviewgui/DocManager.h"
#include "platform/msgbox/MessageBoxService.h"
#include "platform/ribbon/CommandIds.h"
#include "platform/ribbon/CommandRouter.h"
#include "platform/ribbon/RibbonElements.h"
#include "platform/threadmsg/RunMemory.h"
#include "shell/ExpermentNotesView.h"
#include "shell/MainFrame.h"
#include "shell/TarvelinApp.h"
#include "tests/support/AppProfileReset.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UserApp.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTest>
#include <QTextEdit>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <optional>

#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kBudgetMB = 300;

// A value of the process's status file in kB ("VmHWM", "VmRSS", "VmSize"), or -1.
qint64 StatusKB(qint64 pid, const char* key)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(QByteArray(key) + ':'))
            return line.mid(int(qstrlen(key)) + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The child: the program started as a user starts it, a document saved as
// run.tvl in TV_RUNLIMITS_DIR with notes typed into it, every output of a run
// on, interval 0, Start clicked. Each message box is said on the output
// ("box: ..."); a line on the input is answered with the state of the run and
// of the document ("state: ...").
TEST(RunLimitsChild, DISABLED_Run)
{
    const QString dir = qEnvironmentVariable("TV_RUNLIMITS_DIR");
    std::signal(SIGXFSZ, SIG_IGN);
    tvtest::EmptyAppProfile().WriteProfileInt(QStringLiteral("DefaultSettings"), QStringLiteral("LoadBuiltinExperiments"), 1);
    CTarvelinApp app;
    CMainFrame* frame = tvtest::StartAsUser(app);
    ASSERT_NE(frame, nullptr);
    CDocManager& docs = app.DocManager();
    auto* doc = dynamic_cast<CTarvelinDoc*>(docs.GetActiveDocument());
    ASSERT_NE(doc, nullptr);
    docs.SetSaveFileChooser([dir](const QString&) { return dir + QStringLiteral("/run.tvl"); });
    ASSERT_TRUE(docs.DoFileSave(doc));

    // Notes typed as the user types them: the document is modified.
    QDockWidget* notesDock = frame->PaneDock(ID_VIEW_NOTESWND);
    notesDock->show();
    notesDock->raise();
    QApplication::processEvents();
    QTextEdit* edit = frame->GetNotesPane()->Editor();
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, QStringLiteral("typed before the run"));
    QApplication::processEvents();
    ASSERT_TRUE(doc->IsModified());

    CSimulationManager& s = doc->SimulationSettings;
    s.LogToCSVFileStatus = 1;
    s.DisplayRealTimeGraphStatus = 1;
    s.DisplayExpParamStatus = 1;
    s.FluidMaterial()->SimulationInterval = 0;
    auto* combo = dynamic_cast<CMFCRibbonComboBox*>(frame->GetRibbonBar()->FindByID(ID_COMBO_SELECT_EXPERIMENT, false));
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(combo->SelectItem(QStringLiteral("Polygon Crystal Simulation")));
    s.ExperimentType = 1;

    class CSayingBox : public IMessageBoxService {
    public:
        int Show(const QString& text, const QString&, unsigned) override
        {
            std::printf("charged: %zu MB\nbox: %s\n", tvmem::RunMemory().Used() >> 20, qPrintable(text));
            std::fflush(stdout);
            return IDOK;
        }
    } box;
    SetMessageBoxService(&box);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[256];
        if (::read(STDIN_FILENO, line, sizeof(line)) <= 0) {
            input.setEnabled(false);
            return;
        }
        CTarvelinView* view = frame->ActiveSimulationView();
        std::printf("state: running=%d modified=%d docs=%d notes=%d\n", view && view->IsSimulationRunning() ? 1 : 0,
                    doc->IsModified() ? 1 : 0, int(docs.Documents().size()),
                    edit->toPlainText().contains(QStringLiteral("typed before the run")) ? 1 : 0);
        std::fflush(stdout);
    });
    std::printf("resident: %lld kB\n", StatusKB(::getpid(), "VmRSS"));
    CCommandRouter::Instance().Execute(ID_BUTTON_START_SIMULATION);
    CTarvelinView* view = frame->ActiveSimulationView();
    ASSERT_TRUE(view && view->IsSimulationRunning());
    std::printf("running\n");
    std::fflush(stdout);
    QApplication::exec();
    SetMessageBoxService(&tvtest::MessageBoxes());
}

class RunLimitsTest : public ::testing::Test {
protected:
    void SetUp() override { m_Dir = tvtest::NewTempDir(QStringLiteral("limits")); }
    void TearDown() override
    {
        if (m_Child.state() != QProcess::NotRunning) {
            m_Child.kill();
            m_Child.waitForFinished();
        }
        if (m_bMounted)
            umount2(qPrintable(m_Dir), MNT_DETACH);
    }

    void StartChild()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TV_RUNLIMITS_DIR"), m_Dir);
        env.insert(QStringLiteral("TARVELIN_RUN_MEMORY_MB"), QString::number(kBudgetMB));
        m_Child.setProcessEnvironment(env);
        m_Child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_Child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=RunLimitsChild.DISABLED_Run"),
                                                               QStringLiteral("--gtest_also_run_disabled_tests")});
    }
    // Waits until the child's output holds the text; false when the child ended first.
    bool WaitForChild(const QByteArray& text)
    {
        while (!m_Out.contains(text) && m_Child.state() != QProcess::NotRunning && m_Child.waitForReadyRead(600000))
            m_Out += m_Child.readAllStandardOutput();
        m_Out += m_Child.readAllStandardOutput();
        return m_Out.contains(text);
    }
    // The child's answer to a question on its input.
    QByteArray State()
    {
        const qsizetype from = m_Out.size();
        m_Child.write("?\n");
        auto answer = [&] {
            const qsizetype at = m_Out.indexOf("state: ", from);
            const qsizetype end = at < 0 ? -1 : m_Out.indexOf('\n', at);
            return end < 0 ? QByteArray() : m_Out.mid(at, end - at);
        };
        while (answer().isEmpty() && m_Child.state() != QProcess::NotRunning && m_Child.waitForReadyRead(60000))
            m_Out += m_Child.readAllStandardOutput();
        return answer();
    }
    // After the run's end: the program goes on, with its document as it was. The
    // message comes while the run still closes its log, so a run seen still
    // running is asked about again until it has ended.
    void ExpectProgramAndDocumentKept()
    {
        QByteArray state = State();
        const QDeadlineTimer deadline(120000);
        while (state.startsWith("state: running=1") && !deadline.hasExpired()) {
            QThread::msleep(20);
            state = State();
        }
        EXPECT_EQ(state, QByteArray("state: running=0 modified=1 docs=1 notes=1")) << m_Out.toStdString();
        EXPECT_EQ(m_Child.state(), QProcess::Running);
    }

    QString m_Dir;
    QProcess m_Child;
    QByteArray m_Out;
    bool m_bMounted = false;
};

const QByteArray kMemoryMessage = QStringLiteral("box: The simulation stopped: the run's history reached its memory "
                                                 "limit of %1 MB.")
                                      .arg(kBudgetMB)
                                      .toUtf8();

// The budget ends the run; the program's memory stayed under its own size
// before the run plus the budget.
TEST_F(RunLimitsTest, RunAtFullSpeedStopsAtItsMemoryBudget)
{
    StartChild();
    ASSERT_TRUE(WaitForChild("running\n")) << m_Out.toStdString();
    const qint64 pid = m_Child.processId();
    // The program's own size: what it had before Start.
    const qsizetype at = m_Out.indexOf("resident: ");
    const qint64 ownKB = at < 0 ? -1 : m_Out.mid(at + 10, m_Out.indexOf(' ', at + 10) - at - 10).toLongLong();
    ASSERT_GT(ownKB, 0) << m_Out.toStdString();
    ASSERT_TRUE(WaitForChild(kMemoryMessage)) << m_Out.toStdString();
    const qint64 peakKB = StatusKB(pid, "VmHWM");
    std::printf("resident before the run %lld MB, at most %lld MB\n", ownKB >> 10, peakKB >> 10);
    EXPECT_LE(peakKB, ownKB + kBudgetMB * 1024LL) << "the program's own size and the budget\n" << m_Out.toStdString();
    ExpectProgramAndDocumentKept();
    const QByteArray csv = tvtest::ReadFileBytes(m_Dir + QStringLiteral("/run.csv"));
    EXPECT_TRUE(csv.startsWith("X,Y,Z,") && csv.endsWith("\r\n")) << "the log closed whole";
}

// The address space capped, once the program is up, far below what the run
// would take without its budget: the run still ends by the budget, and nothing
// aborts the program. The cap leaves room for what the budget does not count:
// while 300 MB of history fill, the address space grows by 460-600 MB (the
// threads' allocation arenas are reserved 64 MB at a time). A cap inside that
// room would make allocations fail anywhere, the GL driver's included, and
// that is what the budget is there to prevent.
TEST_F(RunLimitsTest, RunInACappedAddressSpaceEndsWithoutAbort)
{
    StartChild();
    ASSERT_TRUE(WaitForChild("running\n")) << m_Out.toStdString();
    const qint64 pid = m_Child.processId();
    const qint64 sizeKB = StatusKB(pid, "VmSize");
    ASSERT_GT(sizeKB, 0);
    rlimit cap{};
    cap.rlim_cur = cap.rlim_max = rlim_t(sizeKB + 4 * kBudgetMB * 1024LL) * 1024;
    ASSERT_EQ(prlimit(pid_t(pid), RLIMIT_AS, &cap, nullptr), 0);
    ASSERT_TRUE(WaitForChild(kMemoryMessage)) << m_Out.toStdString();
    ExpectProgramAndDocumentKept();
    m_Child.closeWriteChannel();
    EXPECT_FALSE(m_Out.contains("terminate called")) << m_Out.toStdString();
}

// The CSV log on a file system of 2 MB (or, where none can be mounted, under
// a file size limit): the run stops with the file's name, and every line of
// the log is whole.
TEST_F(RunLimitsTest, LogOnAFullFileSystemStopsTheRunWithWholeLines)
{
    constexpr qint64 kSmall = 2 << 20;
    m_bMounted = mount("tmpfs", qPrintable(m_Dir), "tmpfs", 0, "size=2m") == 0;
    StartChild();
    ASSERT_TRUE(WaitForChild("running\n")) << m_Out.toStdString();
    if (!m_bMounted) {
        rlimit size{};
        size.rlim_cur = size.rlim_max = rlim_t(kSmall);
        ASSERT_EQ(prlimit(pid_t(m_Child.processId()), RLIMIT_FSIZE, &size, nullptr), 0);
    }
    const QString csvPath = m_Dir + QStringLiteral("/run.csv");
    ASSERT_TRUE(WaitForChild(QStringLiteral("box: The simulation stopped: the CSV log file %1 could not be written")
                                 .arg(csvPath)
                                 .toUtf8()))
        << m_Out.toStdString();
    ExpectProgramAndDocumentKept();
    const QByteArray csv = tvtest::ReadFileBytes(csvPath);
    EXPECT_GT(csv.size(), kSmall / 2);
    ASSERT_TRUE(csv.startsWith("X,Y,Z,") && csv.endsWith("\r\n"));
    const QList<QByteArray> lines = csv.chopped(1).split('\n');
    for (const QByteArray& line : lines)
        ASSERT_TRUE(line.endsWith('\r') && line.count(',') == 9) << line.toStdString();
}

} // namespace
