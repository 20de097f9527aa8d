// The whole program with the polygon-crystal run at interval 0 and every
// output on (step reports, CSV log, real-time graphs; graphs off with a third
// argument 0): how late a 10 ms timer of the user-interface thread fires (how
// responsive the window stays), how many steps the window shows per second,
// how the resident memory moves over the run, and whether every step report
// reached the Status list. The bare reference, measured first in the same
// process, is the same timer while the window stands idle.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" tv_bench_e2e_responsiveness [seconds=60] [report every=5] [graphs=1]
//
// With TARVELIN_AUTOSAVE_MS set (e.g. 1000) the document is saved automatically
// at that interval during the run.
#include "core/FerroElectroFluidProperty.h"
#include "core/SimulationManager.h"
#include "core/SimulationRun.h"
#include "core/TarvelinDoc.h"
#include "core/view/TarvelinView.h"
#include "platform/docviewgui/DocManager.h"
#include "platform/msgbox/MessageBoxService.h"
#include "platform/registry/AppProfile.h"
#include "platform/ribbon/CommandIds.h"
#include "platform/threadmsg/ThreadMessage.h"
#include "platform/ribbon/RibbonBar.h"
#include "platform/ribbon/RibbonElements.h"
#include "shell/MainFrame.h"
#include "shell/OutputWnd.h"
#include "shell/SimulationViewAdapter.h"
#include "shell/TarvelinApp.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace {

double ResidentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct Window {
    std::vector<double> late; // ms a tick came after it was due
    void Print(double t, size_t steps, double rss, qint64 csvBytes, int statusLines) const
    {
        std::vector<double> s = late;
        std::sort(s.begin(), s.end());
        const auto at = [&](double q) { return s.empty() ? 0.0 : s[std::min(s.size() - 1, size_t(q * s.size()))]; };
        std::printf("%6.1f s  steps %8zu  ticks %5zu  late ms p50 %6.1f p99 %7.1f max %7.1f  RSS %7.1f MiB  CSV %7.1f MiB  status lines %7d\n",
                    t, steps, s.size(), at(0.5), at(0.99), s.empty() ? 0.0 : s.back(), rss,
                    double(csvBytes) / (1024.0 * 1024.0), statusLines);
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char** argv)
{
    // The profile and the classes hive of this run stay in a folder of its own.
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvelin-bench-XXXXXX"));
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QString dir = root.path() + u'/' + QString::fromLatin1(var).toLower();
        QDir().mkpath(dir);
        qputenv(var, dir.toLocal8Bit());
    }
    QApplication qapp(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 60;
    const int every = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const bool graphs = argc > 3 ? atoi(argv[3]) != 0 : true;

    CMessageBoxRecorder messageBoxes;
    SetMessageBoxService(&messageBoxes);
    QDir::setCurrent(root.path());
    CAppProfile& profile = AfxGetAppProfile();
    profile.SetRegistryKey(QStringLiteral("Halvory"));
    profile.SetProfileName(QStringLiteral("Tarvelin"));
    profile.WriteProfileInt(QStringLiteral("DefaultSettings"), QStringLiteral("LoadBuiltinExperiments"), 1);

    auto app = std::make_unique<CTarvelinApp>();
    app->SetSingleInstanceEnabled(false);
    app->SetShellRegistrationEnabled(false);
    app->PreLoadState();
    if (!app->InitInstance(QStringList())) {
        std::fprintf(stderr, "start-up failed\n");
        return 1;
    }
    CMainFrame* frame = app->MainFrame();
    CTarvelinView* view = CSimulationViewAdapter::SimulationViewOf(app->DocManager().GetActiveView());
    if (!frame || !view) {
        std::fprintf(stderr, "no view\n");
        return 1;
    }

    // The document as the user would have it: saved (the log goes beside
    // it), the experiment picked, no pause, every output on.
    const QString docPath = root.path() + QStringLiteral("/bench.tvl");
    const QString csvPath = root.path() + QStringLiteral("/bench.csv");
    auto* combo = dynamic_cast<CMFCRibbonComboBox*>(frame->GetRibbonBar()->FindByID(ID_COMBO_SELECT_EXPERIMENT));
    if (!combo) {
        std::fprintf(stderr, "no experiment combo box\n");
        return 1;
    }
    combo->SelectItem(1);
    view->OnComboSelectExperiment();
    CSimulationManager& settings = view->Settings();
    settings.FluidMaterial()->SimulationInterval = 0;
    settings.LogToCSVFileStatus = 1;
    settings.DisplayRealTimeGraphStatus = graphs ? 1 : 0;
    settings.DisplayExpParamStatus = 1;
    app->DocManager().SetSaveFileChooser([&](const QString&) { return docPath; });
    app->DocManager().DoFileSave(view->GetDocument());
    // With automatic saves at a short interval (TARVELIN_AUTOSAVE_MS), the
    // document stays marked modified so that every one of them takes it.
    if (qEnvironmentVariableIsSet("TARVELIN_AUTOSAVE_MS"))
        view->GetDocument()->SetModifiedFlag(true);

    // Window repaints, to tell how often the screen is brought up to date.
    struct PaintCounter : QObject {
        long Paints = 0;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::UpdateRequest && o->isWidgetType() && static_cast<QWidget*>(o)->isWindow())
                ++Paints;
            return false;
        }
    } paintCounter;
    qapp.installEventFilter(&paintCounter);

    // A 10 ms tick on the user-interface thread; its lateness is how long the
    // window could not answer the user.
    QElapsedTimer clock;
    Window window, whole, bare;
    qint64 due = 10;
    int nextReport = every;
    bool running = false;
    qint64 runStart = 0;
    const qint64 bareMs = 5000;
    // Counted under the path lock without copying the path: a copy of
    // millions of points would itself hold the thread the tick measures.
    const auto steps = [&] {
        size_t points = 0;
        view->SimulationRun().ReadPath([&](const std::vector<vector>& path) { points = path.size(); });
        return points - 1;
    };
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        const double late = double(std::max<qint64>(0, now - due));
        due = now + 10;
        if (!running) {
            bare.late.push_back(late);
            if (now >= bareMs) {
                std::printf("bare (window idle, %lld ms): ", bareMs);
                bare.Print(now / 1000.0, 0, ResidentMiB(), 0, 0);
                QCoreApplication::exit(0);
            }
            return;
        }
        window.late.push_back(late);
        whole.late.push_back(late);
        const qint64 t = now - runStart;
        if (t >= qint64(nextReport) * 1000) {
            window.Print(t / 1000.0, steps(), ResidentMiB(), QFileInfo(csvPath).size(),
                         frame->GetOutputPane()->GetStatusList()->GetCount());
            window.late.clear();
            nextReport += every;
        }
        if (t >= qint64(seconds) * 1000)
            QCoreApplication::exit(0);
    });
    clock.start();
    tick.start(10);
    qapp.exec();

    const double rssBefore = ResidentMiB();
    std::printf("interval 0, log + %sstep reports on; %d s; RSS before start %.1f MiB\n",
                graphs ? "graphs + " : "", seconds, rssBefore);
    const int linesBefore = frame->GetOutputPane()->GetStatusList()->GetCount();
    const long droppedBefore = ThreadMessagesDropped();
    view->OnButtonStartSimulation();
    if (!view->IsSimulationRunning()) {
        std::fprintf(stderr, "the run did not start: %s\n", qPrintable(messageBoxes.Texts().join(u'|')));
        return 1;
    }
    running = true;
    runStart = clock.elapsed();
    due = runStart + 10;
    const long paintsBefore = paintCounter.Paints;
    qapp.exec();
    const qint64 runMs = clock.elapsed() - runStart;
    const long paints = paintCounter.Paints - paintsBefore;
    const size_t stepsAtEnd = steps();
    const double rssAtEnd = ResidentMiB();
    tick.stop();

    view->StopSimulation();
    QElapsedTimer stopClock;
    stopClock.start();
    while (view->IsSimulationRunning() && stopClock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Reports still queued reach the list; then count what arrived.
    QElapsedTimer drain;
    drain.start();
    while (drain.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const size_t stepsDone = steps();
    // The reset at the start empties the list: every line now is a step report.
    const long lines = frame->GetOutputPane()->GetStatusList()->GetCount();
    const long dropped = ThreadMessagesDropped() - droppedBefore;
    (void)linesBefore;
    std::printf("whole run: ");
    whole.Print(runMs / 1000.0, stepsAtEnd, rssAtEnd, QFileInfo(csvPath).size(), int(lines));
    std::printf("steps/s shown %.0f; window repaints/s %.1f; RSS bytes/step %.0f; stop took %lld ms\n",
                double(stepsAtEnd) * 1000.0 / double(runMs), double(paints) * 1000.0 / double(runMs),
                (rssAtEnd - rssBefore) * 1024.0 * 1024.0 / double(std::max<size_t>(1, stepsAtEnd)),
                stopClock.elapsed());
    std::printf("step reports: steps %zu, Status lines %ld, missing %ld, posts refused by the full queue %ld; "
                "message boxes: %d\n",
                stepsDone, lines, long(stepsDone) - lines, dropped, messageBoxes.Count());

    app->DocManager().CloseAllDocuments();
    app->ExitInstance();
    app.reset();
    SetMessageBoxService(nullptr);
    return 0;
}
