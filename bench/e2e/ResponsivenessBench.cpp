// The whole program with the polygon-crystal run at interval 0 and every
// output on (step reports, CSV log, real-time graphs): how late a 10 ms timer
// of the user-interface thread fires (how responsive the window stays), how
// long the window takes to answer a _NET_WM_PING sent from outside the
// process every 10 ms (what the window system and the user see), how many
// steps the window shows per second, how the resident memory moves over the
// run, how long a Stop takes, and whether every step report reached the
// Status list. The bare reference, measured first in the same process, is the
// same timer and ping while the window stands idle.
//
// graphs: 2 = the graphs on with the "Real Time Graphs" tab in front (drawn),
// 1 = on with the Status tab in front (fed, not drawn), 0 = off.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" tv_bench_e2e_responsiveness [seconds=60] [report every=5] [graphs=2]
//
// With TARVELIN_AUTOSAVE_MS set (e.g. 1000) the document is saved automatically
// at that interval during the run.
#include "app/ObjectModelRegistration.h"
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
#include "bench/support/ThreadTimes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <numeric>
#include <thread>
#include <unistd.h>
#include <vector>

#if TV_BENCH_XCB_PING
#include <poll.h>
#include <xcb/xcb.h>
#endif

namespace {

double ResidentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct Lateness {
    std::vector<double> late; // ms
    std::vector<qint64> at;   // when each was taken, ms on the monotonic clock (pings only)
    double At(double q) const
    {
        std::vector<double> s = late;
        std::sort(s.begin(), s.end());
        return s.empty() ? 0.0 : s[std::min(s.size() - 1, size_t(q * double(s.size())))];
    }
    double Max() const { return late.empty() ? 0.0 : *std::max_element(late.begin(), late.end()); }
    double Mean() const
    {
        return late.empty() ? 0.0 : std::accumulate(late.begin(), late.end(), 0.0) / double(late.size());
    }
    void Print(const char* what) const
    {
        std::printf("%s p50 %6.1f p99 %7.1f max %7.1f mean %6.1f ms", what, At(0.5), At(0.99), Max(), Mean());
    }
};

// Round trips of _NET_WM_PING to the main window, sent every 10 ms from a
// thread with its own connection to the display, as a window manager sends
// them: the window answers from its user-interface thread.
class Pinger {
public:
    ~Pinger() { Stop(); }
#if TV_BENCH_XCB_PING
    bool Start(unsigned long window)
    {
        m_Connection = xcb_connect(nullptr, nullptr);
        if (!m_Connection || xcb_connection_has_error(m_Connection))
            return false;
        m_Root = xcb_setup_roots_iterator(xcb_get_setup(m_Connection)).data->root;
        m_Protocols = Atom("WM_PROTOCOLS");
        m_Ping = Atom("_NET_WM_PING");
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_Connection, m_Root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_Connection);
        m_Thread = std::thread([this, window] { Loop(xcb_window_t(window)); });
        return true;
    }
#else
    bool Start(unsigned long) { return false; }
#endif
    void Stop()
    {
        m_Stop = true;
        if (m_Thread.joinable())
            m_Thread.join();
#if TV_BENCH_XCB_PING
        if (m_Connection)
            xcb_disconnect(m_Connection);
        m_Connection = nullptr;
#endif
    }
    // The round trips since the last call.
    Lateness Take()
    {
        std::lock_guard guard(m_Lock);
        Lateness out;
        out.late.swap(m_Trips.late);
        out.at.swap(m_Trips.at);
        return out;
    }

private:
#if TV_BENCH_XCB_PING
    xcb_atom_t Atom(const char* name)
    {
        auto* reply = xcb_intern_atom_reply(
            m_Connection, xcb_intern_atom(m_Connection, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : 0;
        free(reply);
        return atom;
    }
    void Loop(xcb_window_t window)
    {
        QElapsedTimer clock;
        clock.start();
        uint32_t stamp = 0;
        while (!m_Stop) {
            ++stamp;
            xcb_client_message_event_t ping{};
            ping.response_type = XCB_CLIENT_MESSAGE;
            ping.format = 32;
            ping.window = window;
            ping.type = m_Protocols;
            ping.data.data32[0] = m_Ping;
            ping.data.data32[1] = stamp;
            ping.data.data32[2] = window;
            const qint64 sent = clock.nsecsElapsed();
            xcb_send_event(m_Connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ping));
            xcb_flush(m_Connection);
            bool answered = false;
            while (!answered && !m_Stop) {
                while (xcb_generic_event_t* e = xcb_poll_for_event(m_Connection)) {
                    if ((e->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
                        const auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
                        answered |= m->data.data32[0] == m_Ping && m->data.data32[1] == stamp;
                    }
                    free(e);
                }
                if (answered)
                    break;
                pollfd fd{xcb_get_file_descriptor(m_Connection), POLLIN, 0};
                poll(&fd, 1, 20);
            }
            if (!answered)
                break;
            const double ms = double(clock.nsecsElapsed() - sent) / 1e6;
            {
                std::lock_guard guard(m_Lock);
                m_Trips.late.push_back(ms);
                m_Trips.at.push_back(clock.msecsSinceReference() + sent / 1'000'000);
            }
            const qint64 next = sent + 10'000'000;
            const qint64 wait = next - clock.nsecsElapsed();
            if (wait > 0)
                std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
        }
    }
    xcb_connection_t* m_Connection = nullptr;
    xcb_window_t m_Root = 0;
    xcb_atom_t m_Protocols = 0, m_Ping = 0;
#endif
    std::thread m_Thread;
    std::atomic<bool> m_Stop{false};
    std::mutex m_Lock;
    Lateness m_Trips;
};

} // namespace

int main(int argc, char** argv)
{
    RegisterObjectModel();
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
    const int graphs = argc > 3 ? std::clamp(atoi(argv[3]), 0, 2) : 2;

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
    settings.DisplayRealTimeGraphStatus = graphs > 0 ? 1 : 0;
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
    Lateness window, bare, first10, last10;
    std::vector<std::pair<qint64, double>> wholeRun; // (ms into the run, lateness)
    Lateness pingBare, pingWhole;
    std::vector<std::pair<qint64, double>> pingRun;
    qint64 due = 10;
    int nextReport = every;
    bool running = false;
    qint64 runStart = 0;
    size_t stepsAtLastReport = 0;
    const qint64 bareMs = 5000;
    const auto steps = [&] { return view->SimulationRun().Path().size() - 1; };
    double rssBefore = 0;
    Pinger pinger;
    frame->show();
    const bool pinging = pinger.Start(frame->winId());
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        const double late = double(std::max<qint64>(0, now - due));
        due = now + 10;
        if (!running) {
            bare.late.push_back(late);
            if (now >= bareMs) {
                pingBare = pinger.Take();
                std::printf("bare (window idle, %lld ms): timer", bareMs);
                bare.Print("");
                if (pinging)
                    pingBare.Print("; _NET_WM_PING");
                std::printf("; RSS %.1f MiB\n", ResidentMiB());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            }
            return;
        }
        const qint64 t = now - runStart;
        window.late.push_back(late);
        wholeRun.emplace_back(t, late);
        if (t >= qint64(nextReport) * 1000) {
            const Lateness pings = pinger.Take();
            // Each ping counts at the time it was sent, so that the first
            // and the last 10 s hold their own.
            for (size_t i = 0; i < pings.late.size(); ++i)
                pingRun.emplace_back(pings.at[i] - (clock.msecsSinceReference() + runStart), pings.late[i]);
            const size_t n = steps();
            const double rss = ResidentMiB();
            std::printf("%6.1f s  steps %9zu (%7.0f/s)  timer", t / 1000.0, n,
                        double(n - stepsAtLastReport) * 1000.0 / (every * 1000.0));
            window.Print("");
            if (pinging)
                pings.Print("  ping");
            std::printf("  RSS %7.1f MiB (%5.0f B/step)  CSV %7.1f MiB  status lines %7d\n", rss,
                        (rss - rssBefore) * 1024.0 * 1024.0 / double(std::max<size_t>(1, n)),
                        double(QFileInfo(csvPath).size()) / (1024.0 * 1024.0),
                        frame->GetOutputPane()->GetStatusList()->GetCount());
            std::fflush(stdout);
            stepsAtLastReport = n;
            window.late.clear();
            nextReport += every;
        }
        if (t >= qint64(seconds) * 1000)
            QCoreApplication::exit(0);
    });
    clock.start();
    tick.start(10);
    qapp.exec();

    rssBefore = ResidentMiB();
    const char* graphState[] = {"graphs off", "graphs on, hidden (Status tab in front)",
                                "graphs on and shown (\"Real Time Graphs\" tab in front)"};
    std::printf("interval 0, log + step reports on, %s; %d s; RSS before start %.1f MiB; external ping %s\n",
                graphState[graphs], seconds, rssBefore, pinging ? "on" : "not available");
    const long droppedBefore = ThreadMessagesDropped();
    const tvbench::ThreadSnapshot timesAtStart = tvbench::ThreadSnapshot::Take();
    view->OnButtonStartSimulation();
    if (!view->IsSimulationRunning()) {
        std::fprintf(stderr, "the run did not start: %s\n", qPrintable(messageBoxes.Texts().join(u'|')));
        return 1;
    }
    QTabWidget* tabs = frame->GetOutputPane()->GetTabControl();
    tabs->setCurrentIndex(graphs == 2 ? COutputWnd::GraphPage : COutputWnd::StatusPage);
    running = true;
    runStart = clock.elapsed();
    due = runStart + 10;
    pinger.Take();
    const long paintsBefore = paintCounter.Paints;
    qapp.exec();
    const qint64 runMs = clock.elapsed() - runStart;
    const long paints = paintCounter.Paints - paintsBefore;
    const size_t stepsAtEnd = steps();
    const tvbench::ThreadSnapshot timesAtEnd = tvbench::ThreadSnapshot::Take();
    const double rssAtEnd = ResidentMiB();
    tick.stop();
    pinger.Stop();
    {
        const Lateness pings = pinger.Take();
        for (size_t i = 0; i < pings.late.size(); ++i)
            pingRun.emplace_back(pings.at[i] - (clock.msecsSinceReference() + runStart), pings.late[i]);
    }

    // The other page brought to the front with the run still going: the
    // graphs drawn with every point so far, or the Status list.
    QElapsedTimer switchClock;
    switchClock.start();
    tabs->setCurrentIndex(graphs == 2 ? COutputWnd::StatusPage : COutputWnd::GraphPage);
    frame->repaint();
    const qint64 switchMs = switchClock.elapsed();

    // Stop: from the command to the run's end reaching the view.
    QElapsedTimer stopClock;
    stopClock.start();
    view->StopSimulation();
    while (view->IsSimulationRunning() && stopClock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const qint64 stopMs = stopClock.elapsed();
    // Reports still queued reach the list; then count what arrived.
    QElapsedTimer drain;
    drain.start();
    while (drain.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const size_t stepsDone = steps();
    // The reset at the start empties the list: every line now is a step report.
    const long lines = frame->GetOutputPane()->GetStatusList()->GetCount();
    const long dropped = ThreadMessagesDropped() - droppedBefore;

    Lateness whole;
    for (const auto& [t, late] : wholeRun) {
        whole.late.push_back(late);
        if (t < 10000)
            first10.late.push_back(late);
        if (t >= runMs - 10000)
            last10.late.push_back(late);
    }
    Lateness pingFirst10, pingLast10;
    for (const auto& [t, ms] : pingRun) {
        pingWhole.late.push_back(ms);
        if (t < 10000)
            pingFirst10.late.push_back(ms);
        if (t >= runMs - 10000)
            pingLast10.late.push_back(ms);
    }
    std::printf("whole run (%.1f s): timer", runMs / 1000.0);
    whole.Print("");
    if (pinging)
        pingWhole.Print("; ping");
    std::printf("\nfirst 10 s: timer");
    first10.Print("");
    std::printf("; last 10 s: timer");
    last10.Print("");
    std::printf("; last/first mean %.2f p99 %.2f\n", last10.Mean() / std::max(0.01, first10.Mean()),
                last10.At(0.99) / std::max(0.01, first10.At(0.99)));
    if (pinging) {
        std::printf("first 10 s: ping");
        pingFirst10.Print("");
        std::printf("; last 10 s: ping");
        pingLast10.Print("");
        std::printf("; last/first mean %.2f p99 %.2f\n", pingLast10.Mean() / std::max(0.01, pingFirst10.Mean()),
                    pingLast10.At(0.99) / std::max(0.01, pingFirst10.At(0.99)));
    }
    std::printf("steps/s shown %.0f; window repaints/s %.1f; RSS bytes/step %.0f; stop took %lld ms\n",
                double(stepsAtEnd) * 1000.0 / double(runMs), double(paints) * 1000.0 / double(runMs),
                (rssAtEnd - rssBefore) * 1024.0 * 1024.0 / double(std::max<size_t>(1, stepsAtEnd)), stopMs);
    std::printf("processor time per step %.0f ns; where the time went during the run:\n",
                double(timesAtEnd.ProcessCpuNs - timesAtStart.ProcessCpuNs) / double(std::max<size_t>(1, stepsAtEnd)));
    tvbench::PrintThreadTimes(timesAtStart, timesAtEnd);
    std::printf("bringing the %s page to the front after the run took %lld ms\n",
                graphs == 2 ? "Status" : "\"Real Time Graphs\"", switchMs);
    std::printf("step reports: steps %zu, Status lines %ld, missing %ld, posts refused by the full queue %ld; "
                "message boxes: %d\n",
                stepsDone, lines, long(stepsDone) - lines, dropped, messageBoxes.Count());

    app->DocManager().CloseAllDocuments();
    app->ExitInstance();
    app.reset();
    SetMessageBoxService(nullptr);
    return 0;
}
