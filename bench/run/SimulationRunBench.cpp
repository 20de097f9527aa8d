// Steps per second of a run with no pause and every output on (step reports,
// CSV log, real-time graphs) against a headless frame that handles every
// message, the memory a run holds per step, and whether a step costs the same
// late in a long run as early on (the time of the last tenth of the steps over
// that of the first tenth). The bare reference is the ray step alone, the
// loop a run does with every output off, in the same binary, measured first
// and again at the end, and timed in tenths as a run is; beside it the same
// loop on a thread started after the window's set-up with the wide registers
// left dirty, and a run with every output off. A run's time is taken from its Start to its end told to the
// view, less what the benchmark's own readings of /proc took during the run
// (the thread times at the first step and at the stop); each run prints its
// thread times and its cost per step in each tenth.
//
//   tv_bench_run [--benchmark_filter=...]
#include "core/FerroElectroFluidProperty.h"
#include "core/FrameReports.h"
#include "core/SimulationManager.h"
#include "core/SimulationOutputHost.h"
#include "core/SimulationRun.h"
#include "core/ThreadMessageHandler.h"
#include "platform/threadmsg/ThreadMessage.h"
#include "platform/threadmsg/ThreadMessageWindow.h"
#include "tests/support/NullDispatch.h"
#include "bench/support/ThreadTimes.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include "core/LightSource.h"
#include "core/RayPath.h"
#include "core/RayStep.h"

#include <atomic>
#include <ctime>
#include <thread>
#include <fstream>
#include <unistd.h>

namespace {

class CountingFrame : public IFrameReports, public ISimulationOutputHost {
public:
    void SetStatusbarMessage(const QString&) override { ++Messages; }
    void Set2ndStatusbarMessage(const QString&) override { ++Messages; }
    void ShowMousePosition(int32_t, int32_t) override {}
    void AddOperationStatus(const QString&) override { ++Messages; }
    void AddError(const QString&) override {}
    void AddResult(const QString&) override {}
    void ResetOperationStatus() override {}
    void ResetErrors() override {}
    void ResetResults() override {}
    void ResetGraphs() override { Graphs = 0; }
    int32_t GetGraphCount() override { return Graphs; }
    IDispatch* GetGraphDispatch(int32_t) override { return &Graph; }
    bool CreateGraphs(int32_t count, int32_t) override
    {
        Graphs += count;
        return true;
    }

    int32_t Graphs = 0;
    long Messages = 0;
    tvtest::NullDispatch Graph; // graph controls that take the data and drop it
};

long ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

class BenchView : public ISimulationViewHooks {
public:
    void ReadExperimentCombo(QString& name, int32_t& id) override
    {
        name = "Polygon Crystal Simulation";
        id = -1;
    }
    QString DocumentPath() override { return Path; }
    void InvalidateView() override
    {
        const long n = ++Steps;
        if (n == 1 && Times) {
            const qint64 start = Clock.nsecsElapsed();
            AtFirstStep = tvbench::ThreadSnapshot::Take();
            InstrumentNs += Clock.nsecsElapsed() - start;
        }
        // The step after every tenth holds the graph hand-over; the sixth
        // step after it is an ordinary one to hold it against.
        switch (n % 10) {
        case 0:
        case 5:
            IntervalStart = RunNs();
            break;
        case 1:
            if (n > 1)
                HandOverStepsNs += RunNs() - IntervalStart;
            break;
        case 6:
            OrdinaryStepsNs += RunNs() - IntervalStart;
            break;
        }
        if (n == StopAfter / 10 || n == StopAfter - StopAfter / 10)
            (n == StopAfter / 10 ? FirstTenthEnd : LastTenthStart) = RunNs();
        if (StopAfter >= 10 && n % (StopAfter / 10) == 0 && n / (StopAfter / 10) <= 10)
            TenthEnds[n / (StopAfter / 10) - 1] = RunNs();
        if (n == StopAfter) {
            LastTenthEnd = RunNs();
            const qint64 start = Clock.nsecsElapsed();
            if (Times)
                AtStop = tvbench::ThreadSnapshot::Take();
            ResidentAtStop = ResidentBytes();
            InstrumentNs += Clock.nsecsElapsed() - start;
            Run->StopSimulation();
        }
    }
    void OnSimulationEnded() override
    {
        EndNs = RunNs();
        Ended = true;
        if (Loop)
            Loop->quit();
    }

    // Starts the run (and the clock) and lets its reports through until it
    // has ended: the event loop sleeps whenever nothing is there to handle.
    void RunToEnd()
    {
        Clock.start();
        Run->OnButtonStartSimulation();
        QEventLoop loop;
        Loop = &loop;
        if (!Ended.load())
            loop.exec();
        Loop = nullptr;
    }
    // The run's own time since the start: the clock less what the
    // benchmark's readings of /proc took (worker only, during the run).
    qint64 RunNs() const { return Clock.nsecsElapsed() - InstrumentNs; }

    // Time of the steps with a graph hand-over and of as many ordinary ones:
    // the difference is what the hand-overs cost the worker.
    qint64 IntervalStart = 0, HandOverStepsNs = 0, OrdinaryStepsNs = 0;
    bool Times = false; // take the thread snapshots below
    tvbench::ThreadSnapshot AtFirstStep, AtStop;
    QEventLoop* Loop = nullptr;
    QString Path;
    std::atomic<long> Steps{0};
    long StopAfter = 0;
    std::atomic<long> ResidentAtStop{0};
    CSimulationRun* Run = nullptr;
    std::atomic<bool> Ended{false};
    QElapsedTimer Clock;
    qint64 FirstTenthEnd = 0, LastTenthStart = 0, LastTenthEnd = 0;
    qint64 TenthEnds[10] = {};
    qint64 InstrumentNs = 0; // written by the worker, read after it ended
    qint64 EndNs = 0;        // the run's time from the start to its end told to the view
};

void EveryOutputAtFullSpeed(CSimulationManager& settings)
{
    settings.SetGeometry(1);
    settings.LogToCSVFileStatus = 1;
    settings.DisplayExpParamStatus = 1;
    settings.DisplayRealTimeGraphStatus = 1;
    settings.FluidMaterial()->SimulationInterval = 0;
}

void BM_RunWithAllOutputs(benchmark::State& state)
{
    const long steps = state.range(0);
    QTemporaryDir dir;
    CountingFrame frame;
    CThreadMessageHandler handler(frame);
    CThreadMessageWindow window(&handler);
    window.SetAsMainWindow();
    SetSimulationOutputHost(&frame);

    double bytesPerStep = 0, lastOverFirst = 0, firstTenthUs = 0, lastTenthUs = 0;
    // The first run of the process also pays for what happens once (symbols
    // bound, code paged in, first files made): one run of 1,000 steps goes
    // unmeasured before the first measured one.
    static bool warmedUp = false;
    if (!warmedUp) {
        warmedUp = true;
        CSimulationManager settings;
        EveryOutputAtFullSpeed(settings);
        BenchView view;
        view.Path = dir.path() + "/warm-up.tvl";
        view.StopAfter = 1000;
        CSimulationRun run(settings, view);
        view.Run = &run;
        view.RunToEnd();
    }
    for (auto _ : state) {
        CSimulationManager settings;
        EveryOutputAtFullSpeed(settings);
        BenchView view;
        view.Path = dir.path() + "/bench.tvl";
        view.StopAfter = steps;
        CSimulationRun run(settings, view);
        view.Run = &run;
        const long before = ResidentBytes();
        view.Times = true;
        view.RunToEnd();
        // The run's time: from Start to its end told to the view, less the
        // benchmark's own readings; what follows is not timed.
        state.SetIterationTime(double(view.EndNs) / 1e9);
        // Where the time went from the first step to the stop: the worker
        // (busy, or asleep: waiting for the window or the log file) and the
        // user-interface thread.
        std::printf("%ld steps:\n", steps);
        tvbench::PrintThreadTimes(view.AtFirstStep, view.AtStop, "    ");
        // Microseconds a step in each tenth of the run (the first with the start).
        std::printf("    us per step by tenth:");
        for (int i = 0; i < 10; ++i)
            std::printf(" %.2f", double(view.TenthEnds[i] - (i ? view.TenthEnds[i - 1] : 0)) / 1000.0 / double(steps / 10));
        std::printf("\n");
        const double cpuNsPerStep =
            double(view.AtStop.ProcessCpuNs - view.AtFirstStep.ProcessCpuNs) / double(std::max(1L, steps - 1));
        state.counters["process_cpu_ns_per_step"] = cpuNsPerStep;
        // The share of the run the worker spent in the graph hand-overs
        // beyond an ordinary step: waiting for the window.
        state.counters["worker_handover_share"] =
            double(view.HandOverStepsNs - view.OrdinaryStepsNs) / double(std::max<qint64>(1, view.LastTenthEnd));
        bytesPerStep = double(view.ResidentAtStop.load() - before) / double(steps);
        lastOverFirst = double(view.LastTenthEnd - view.LastTenthStart) / double(std::max<qint64>(1, view.FirstTenthEnd));
        firstTenthUs = double(view.FirstTenthEnd) / 1000.0 / double(steps / 10);
        lastTenthUs = double(view.LastTenthEnd - view.LastTenthStart) / 1000.0 / double(steps / 10);
    }
    SetSimulationOutputHost(nullptr);
    state.SetItemsProcessed(state.iterations() * steps);
    state.counters["steps_per_second"] =
        benchmark::Counter(double(state.iterations() * steps), benchmark::Counter::kIsRate);
    state.counters["resident_bytes_per_step"] = bytesPerStep;
    state.counters["us_per_step_first_tenth"] = firstTenthUs;
    state.counters["us_per_step_last_tenth"] = lastTenthUs;
    state.counters["last_tenth_over_first"] = lastOverFirst;
}

// The step counts a run is measured at, one run a repetition, timed by the
// benchmark itself.
void AtRunSizes(benchmark::internal::Benchmark* b)
{
    b->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
}

// The bare reference: the ray step a run repeats, with no output at all.
void BareSteps(long count)
{
    CRayStep step;
    CFerroElectroFluidProperty fluid(1);
    CLightSource light;
    vector p(0, 0, 0);
    for (long i = 0; i < count; ++i) {
        p = step.ComputeNextPoint(p, fluid, light, 1);
        benchmark::DoNotOptimize(p);
    }
}

void BM_BareStepLoop(benchmark::State& state)
{
    for (auto _ : state)
        BareSteps(state.range(0));
    state.counters["steps_per_second"] =
        benchmark::Counter(double(state.iterations() * state.range(0)), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareStepLoop)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bare loop timed in tenths, as a run is: how flat the machine itself
// keeps a loop that does nothing but steps, over the same step counts. A run
// whose last tenth is slower than its first by more than this loop's is
// slowed by what the run does, not by the machine.
void BM_BareStepTenths(benchmark::State& state)
{
    const long steps = state.range(0);
    double lastOverFirst = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        qint64 ends[10] = {};
        clock.start();
        for (int tenth = 0; tenth < 10; ++tenth) {
            BareSteps(steps / 10);
            ends[tenth] = clock.nsecsElapsed();
        }
        state.SetIterationTime(double(ends[9]) / 1e9);
        lastOverFirst = double(ends[9] - ends[8]) / double(std::max<qint64>(1, ends[0]));
    }
    state.counters["steps_per_second"] =
        benchmark::Counter(double(state.iterations() * steps), benchmark::Counter::kIsRate);
    state.counters["last_tenth_over_first"] = lastOverFirst;
}
BENCHMARK(BM_BareStepTenths)->Apply(AtRunSizes);

#if defined(__x86_64__)
// Leaves the upper halves of the wide registers dirty, as some library code
// does (a thread started afterwards inherits the state).
__attribute__((target("avx"), noinline)) void DirtyWideRegisters()
{
    asm volatile("vpcmpeqd %%ymm15, %%ymm15, %%ymm15" ::: "xmm15");
}
#else
void DirtyWideRegisters() {}
#endif

// The same loop on a thread started after the window's set-up (the message
// registered, the window made) with the wide registers left dirty: it must
// cost what the bare loop costs.
void BM_StepLoopAfterWindowSetUp(benchmark::State& state)
{
    CountingFrame frame;
    CThreadMessageHandler handler(frame);
    CThreadMessageWindow window(&handler);
    window.SetAsMainWindow();
    RegisterWindowMessage(QStringLiteral("TV_BENCH_%1").arg(state.thread_index()));
    for (auto _ : state) {
        DirtyWideRegisters();
        std::thread worker([&] { BareSteps(state.range(0)); });
        worker.join();
    }
    state.counters["steps_per_second"] =
        benchmark::Counter(double(state.iterations() * state.range(0)), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StepLoopAfterWindowSetUp)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A run with every output off: its steps per second against the bare loop.
void BM_RunWithNoOutputs(benchmark::State& state)
{
    const long steps = state.range(0);
    CountingFrame frame;
    CThreadMessageHandler handler(frame);
    CThreadMessageWindow window(&handler);
    window.SetAsMainWindow();
    SetSimulationOutputHost(&frame);
    for (auto _ : state) {
        CSimulationManager settings;
        settings.SetGeometry(1);
        settings.LogToCSVFileStatus = 0;
        settings.DisplayExpParamStatus = 0;
        settings.DisplayRealTimeGraphStatus = 0;
        settings.FluidMaterial()->SimulationInterval = 0;
        BenchView view;
        view.StopAfter = steps;
        CSimulationRun run(settings, view);
        view.Run = &run;
        view.RunToEnd();
    }
    SetSimulationOutputHost(nullptr);
    state.counters["steps_per_second"] =
        benchmark::Counter(double(state.iterations() * steps), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RunWithNoOutputs)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The path's growth: the longest stretch of 1,024 appends (a pause the run
// would show) of the block store against a path in one array that doubles
// into new storage, the store the run used before, over the same number of
// points. Timed in the thread's own processor time, so that a loaded
// machine taking the processor away is not counted.
qint64 ThreadNanoseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

template <class Append>
double LongestAppendMs(size_t points, Append&& append)
{
    qint64 longest = 0, last = ThreadNanoseconds();
    for (size_t i = 0; i < points; ++i) {
        append(float(i), float(i) * 0.5f, 1.0f);
        if ((i & 1023) == 1023) {
            const qint64 now = ThreadNanoseconds();
            longest = std::max(longest, now - last);
            last = now;
        }
    }
    return double(longest) / 1e6;
}

void BM_PathGrowth(benchmark::State& state)
{
    const size_t points = size_t(state.range(0));
    double blocks = 0, doubling = 0;
    for (auto _ : state) {
        {
            CRayPath path;
            path.Clear(vector(0, 0, 0));
            blocks = LongestAppendMs(points, [&](float x, float y, float z) { path.Append(x, y, z); });
        }
        {
            struct Point {
                float x, y, z;
            };
            std::vector<Point> array;
            doubling = LongestAppendMs(points, [&](float x, float y, float z) { array.push_back({x, y, z}); });
        }
    }
    state.counters["longest_pause_ms_blocks"] = blocks;
    state.counters["longest_pause_ms_doubling_array"] = doubling;
}
BENCHMARK(BM_PathGrowth)->Arg(1 << 25)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_RunWithAllOutputs)->Apply(AtRunSizes);

// The bare loop again after the runs: the threads and the window before it
// leave it as fast as at first.
void BM_BareStepLoopAfterRuns(benchmark::State& state) { BM_BareStepLoop(state); }
BENCHMARK(BM_BareStepLoopAfterRuns)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
