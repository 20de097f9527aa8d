// What add-ins cost: start-up to the shown window with 0 and with 20
// registered add-ins (the sample built 20 times under its own class ids), and
// per frame of the simulation view the delivery of OnDrawSimulation to the
// experiment's owner and the view's window-procedure broadcast to all 20.
// The bare references are measured in the same run: start-up without add-ins
// and the view's frame itself.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" tv_bench_addins [starts=7] [frames=200]
#include "automation/AddinManager.h"
#include "core/view/TarvelinView.h"
#include "platform/docviewgui/DocManager.h"
#include "platform/msgbox/MessageBoxService.h"
#include "platform/registry/AppProfile.h"
#include "platform/registry/RegKey.h"
#include "shell/AddinHost.h"
#include "shell/MainFrame.h"
#include "shell/SimulationViewAdapter.h"
#include "shell/TarvelinApp.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>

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

void RegisterAddins()
{
    for (const QString& path : QStringLiteral(TV_BENCH_ADDINS).split(u'|')) {
        void* lib = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        auto reg = lib ? reinterpret_cast<int32_t (*)()>(dlsym(lib, "DllRegisterServer")) : nullptr;
        if (!reg || reg() < 0) {
            std::fprintf(stderr, "can't register %s\n", qPrintable(path));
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
    InstallAddinHost();

    StartUp(1); // warm-up: libraries, fonts, shaders
    const double bare = StartUp(starts);
    RegisterAddins();
    StartUp(1);
    const double loaded = StartUp(starts);
    std::printf("start-up to the shown window: no add-ins %.1f ms, 20 add-ins %.1f ms (%+.1f%%, goal <= +10%%)\n", bare,
                loaded, 100.0 * (loaded - bare) / bare);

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
        surface->repaint();
        surface->makeCurrent();
        surface->context()->functions()->glFinish();
        surface->doneCurrent();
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
