// The whole program with the polygon-crystal run at interval 0 and every
// output on (step reports, CSV log, real-time graphs): how late a 10 ms timer
// of the user-interface thread fires (how responsive the window stays) and
// how the resident memory moves over the run.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" tv_bench_e2e_responsiveness [seconds=60] [report every=5]
#include "core/FerroElectroFluidProperty.h"
#include "core/SimulationManager.h"
#include "core/SimulationRun.h"
#include "core/TarvelinDoc.h"
#include "core/view/TarvelinView.h"
#include "platform/docviewgui/DocManager.h"
#include "platform/msgbox/MessageBoxService.h"
#include "platform/registry/AppProfile.h"
#include "platform/ribbon/CommandIds.h"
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
    settings.DisplayRealTimeGraphStatus = 1;
    settings.DisplayExpParamStatus = 1;
    app->DocManager().SetSaveFileChooser([&](const QString&) { return docPath; });
    app->DocManager().DoFileSave(view->GetDocument());

    const double rssBefore = ResidentMiB();
    std::printf("interval 0, log + graphs + step reports on; %d s; RSS before start %.1f MiB\n", seconds, rssBefore);
    view->OnButtonStartSimulation();
    if (!view->IsSimulationRunning()) {
        std::fprintf(stderr, "the run did not start: %s\n", qPrintable(messageBoxes.Texts().join(u'|')));
        return 1;
    }

    // A 10 ms tick on the user-interface thread; its lateness is how long the
    // window could not answer the user.
    QElapsedTimer clock;
    clock.start();
    Window window, whole;
    qint64 due = 10;
    int nextReport = every;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        const double late = double(std::max<qint64>(0, now - due));
        window.late.push_back(late);
        whole.late.push_back(late);
        due = now + 10;
        if (now >= qint64(nextReport) * 1000) {
            window.Print(now / 1000.0, view->SimulationRun().PathCopy().size() - 1, ResidentMiB(),
                         QFileInfo(csvPath).size(), frame->GetOutputPane()->GetStatusList()->GetCount());
            window.late.clear();
            nextReport += every;
        }
        if (now >= qint64(seconds) * 1000)
            QCoreApplication::exit(0);
    });
    tick.start(10);
    qapp.exec();
    tick.stop();

    view->StopSimulation();
    QElapsedTimer stopClock;
    stopClock.start();
    while (view->IsSimulationRunning() && stopClock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::printf("whole run: ");
    whole.Print(clock.elapsed() / 1000.0, view->SimulationRun().PathCopy().size() - 1, ResidentMiB(),
                QFileInfo(csvPath).size(), frame->GetOutputPane()->GetStatusList()->GetCount());
    std::printf("stop took %lld ms; message boxes: %d\n", stopClock.elapsed(), messageBoxes.Count());

    app->DocManager().CloseAllDocuments();
    app->ExitInstance();
    app.reset();
    SetMessageBoxService(nullptr);
    return 0;
}
