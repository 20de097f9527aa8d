// What add-ins cost: start-up to the shown window with 0 and with 20
// registered add-ins (the sample built 20 times under its own class ids), and
// per frame of the simulation view the delivery of OnDrawSimulation to the
// experiment's owner and the view's window-procedure broadcast to all 20.
// The bare references are measured in the same run: start-up without add-ins
// and the view's frame itself.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" tv_bench_addins [starts=7] [frames=200]
#include "app/ObjectModelRegistration.h"
#include "automation/AddinManager.h"
#include "core/view/TarvelinView.h"
#include "platform/docviewgui/DocManager.h"
#include "platform/msgbox/MessageBoxService.h"
#include "platform/registry/AppProfile.h"
#include "platform/registry/RegKey.h"
#include "shell/MainFrame.h"
#include "shell/SimulationViewAdapter.h"
#include "shell/TarvelinApp.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QOpenGLWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Enters the 20 libraries in the classes hive as tarvelin-regaddin would,
// without loading them here.
void RegisterAddins(bool enter = true)
{
    const QStringList paths = QStringLiteral(TV_BENCH_ADDINS).split(u'|');
    CRegistryBatch batch;
    for (int i = 0; i < paths.size(); ++i) {
        const QString classKey =
            QStringLiteral("CLSID\\{1B894762-7F28-4275-A68F-71E84C3710%1}").arg(i + 1, 2, 10, QLatin1Char('0'));
        if (!enter) {
            RegDeleteTreeW(HKEY_CLASSES_ROOT, classKey);
            continue;
        }
        CRegKey key;
        if (key.Create(HKEY_CLASSES_ROOT, classKey) != ERROR_SUCCESS ||
            key.SetKeyValue(QStringLiteral("InprocServer32"), paths[i]) != ERROR_SUCCESS ||
            key.SetKeyValue(QStringLiteral("Implemented Categories\\{66EBC8D5-A4D0-48C4-978B-55D1B34E157B}"),
                            QString()) != ERROR_SUCCESS) {
            std::fprintf(stderr, "can't register %s\n", qPrintable(paths[i]));
            std::exit(1);
        }
    }
}

// One start to the shown window (ms); the program is left running.
double StartOnce(std::unique_ptr<CTarvelinApp>& app)
{
    QElapsedTimer t;
    t.start();
    app = std::make_unique<CTarvelinApp>();
    app->SetSingleInstanceEnabled(false);
    app->SetShellRegistrationEnabled(false);
    app->PreLoadState();
    if (!app->InitInstance(QStringList()) || !QTest::qWaitForWindowExposed(app->MainFrame())) {
        std::fprintf(stderr, "start-up failed\n");
        std::exit(1);
    }
    return double(t.nsecsElapsed()) / 1e6;
}

void StopOnce(std::unique_ptr<CTarvelinApp>& app)
{
    app->MainFrame()->close();
    app->ExitInstance();
    app.reset();
}

double StartUp(int starts)
{
    std::vector<double> times;
    for (int i = 0; i < starts; ++i) {
        std::unique_ptr<CTarvelinApp> app;
        times.push_back(StartOnce(app));
        StopOnce(app);
    }
    return Median(times);
}

} // namespace

int main(int argc, char** argv)
{
    RegisterObjectModel();
    QTemporaryDir root;
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString dir = root.path() + u'/' + QString::fromLatin1(var);
        QDir().mkpath(dir);
        qputenv(var, dir.toLocal8Bit());
    }
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    QApplication qapp(argc, argv);
    const int starts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const int frames = argc > 2 ? std::max(10, std::atoi(argv[2])) : 200;
    CMessageBoxRecorder boxes;
    SetMessageBoxService(&boxes);
    QDir::setCurrent(root.path());

    StartUp(1); // warm-up: libraries, fonts, shaders
    RegisterAddins();
    // The first start loads the 20 libraries; later starts of this process find them loaded.
    const double firstLoaded = StartUp(1);
    // Starts with and without the add-ins taken in turn, so that a machine
    // that gets busier or quieter weighs on both alike.
    std::vector<double> bareTimes, loadedTimes;
    for (int i = 0; i < starts; ++i) {
        RegisterAddins(false);
        bareTimes.push_back(StartUp(1));
        RegisterAddins(true);
        loadedTimes.push_back(StartUp(1));
    }
    const double bare = Median(bareTimes);
    const double loaded = Median(loadedTimes);
    std::printf("start-up to the shown window: no add-ins %.1f ms, 20 add-ins %.1f ms (%+.1f%%, goal <= +10%%); "
                "first start with the 20 libraries loaded fresh %.1f ms\n",
                bare, loaded, 100.0 * (loaded - bare) / bare, firstLoaded);

    // Frames with the 20 add-ins loaded.
    std::unique_ptr<CTarvelinApp> app;
    StartOnce(app);
    CTarvelinView* view = CSimulationViewAdapter::SimulationViewOf(app->DocManager().GetActiveView());
    auto* gl = view ? view->findChild<QOpenGLWidget*>() : nullptr;
    QOpenGLWidget* surface = gl ? gl : qobject_cast<QOpenGLWidget*>(view);
    if (!surface || theAddinManager.GetAddinCount() != 20) {
        std::fprintf(stderr, "no view or not 20 add-ins (%d)\n", theAddinManager.GetAddinCount());
        return 1;
    }
    std::vector<double> frameTimes;
    for (int i = 0; i < frames; ++i) {
        QElapsedTimer t;
        t.start();
        // A frame as the view's other benchmark counts it: rendered and read back.
        const QImage image = surface->grabFramebuffer();
        if (image.isNull())
            return 1;
        frameTimes.push_back(double(t.nsecsElapsed()) / 1e3);
    }
    const double frame = Median(frameTimes);

    // The delivery: the owner is asked for the interface and called, and
    // the sample draws its prism (in the view's context).
    surface->makeCurrent();
    std::vector<double> drawTimes;
    std::vector<double> wndTimes;
    for (int i = 0; i < frames; ++i) {
        QElapsedTimer t;
        t.start();
        for (int k = 0; k < 100; ++k)
            theAddinManager.FireOnDrawSimulation(i % 20);
        drawTimes.push_back(double(t.nsecsElapsed()) / 1e3 / 100.0);
        t.restart();
        for (int k = 0; k < 100; ++k)
            theAddinManager.FireViewWndProc(12, 0, 0);
        wndTimes.push_back(double(t.nsecsElapsed()) / 1e3 / 100.0);
    }
    surface->doneCurrent();
    const double draw = Median(drawTimes);
    const double wnd = Median(wndTimes);
    std::printf("frame of the view (bare reference): %.1f us\n", frame);
    std::printf("OnDrawSimulation delivery with its drawing: %.2f us (%.3f%% of a frame, goal <= 1%%)\n", draw,
                100.0 * draw / frame);
    std::printf("ViewWndProc broadcast to 20 add-ins: %.2f us (%.3f%% of a frame)\n", wnd, 100.0 * wnd / frame);
    StopOnce(app);
    SetMessageBoxService(nullptr);
    return 0;
}
