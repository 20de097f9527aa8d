// The simulation run against a headless frame: the messages of a run, the CSV
// log, the graph data, the pause and stop, the failure texts, add-in
// experiments, closing during a run and the recorder.
#include "RunFixture.h"

#include "core/AddinEventSink.h"
#include "core/ElectroFluidProperty.h"
#include "core/FerroElectroFluidProperty.h"
#include "platform/archive/Archive.h"
#include "platform/threadmsg/RunMemory.h"
#include "platform/threadmsg/ThreadMessage.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>

#include <cmath>

#include <limits>

#include <random>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <condition_variable>
#include <cstdio>
#include <thread>

#include <csignal>
#include <sys/resource.h>

namespace {

class SimulationRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tvtest::MessageBoxes().Clear();
        settings.SetGeometry(1); // a new document: magnetic fluid, sphere
        window.SetAsMainWindow();
        SetSimulationOutputHost(&host);
        dir = tvtest::NewTempDir("run");
        run = std::make_unique<CSimulationRun>(settings, view);
        view.Run = run.get();
    }
    void TearDown() override
    {
        if (run && run->IsSimulationRunning()) {
            run->StopSimulation();
            PumpUntil([&] { return !run->IsSimulationRunning(); });
        }
        run.reset();
        SetSimulationOutputHost(nullptr);
    }
    CFerroElectroFluidProperty& Material() { return dynamic_cast<CFerroElectroFluidProperty&>(*settings.Material); }
    // Starts and waits until the worker is gone and the view was told.
    void RunToEnd()
    {
        const int ended = view.Ended;
        run->OnButtonStartSimulation();
        // A short run may already be over here; the view hears of its end either way.
        ASSERT_TRUE(PumpUntil([&] { return !run->IsSimulationRunning() && view.Ended > ended; }));
    }
    int StatusLines() const { return frame.Status.size(); }

    FakeFrame frame;
    RecordingHandler handler{frame};
    CThreadMessageWindow window{&handler};
    FakeOutputHost host{frame};
    CSimulationManager settings;
    FakeView view;
    QString dir;
    std::unique_ptr<CSimulationRun> run;
};

struct Expected {
    double X, Y[4];
    CPCLayerPropertyInfo Step;
};

// The first n steps of the default document, computed apart from the run.
std::vector<Expected> ExpectedSteps(const CSimulationManager& s, int n)
{
    const auto& m = dynamic_cast<const CFerroElectroFluidProperty&>(*s.Material);
    CRayStep ray;
    vector P(0, 0, 0);
    std::vector<Expected> out;
    for (int i = 0; i < n; ++i) {
        P = ray.ComputeNextPoint(P, m, s.LightSource, s.GeometryType);
        const auto& r = ray.m_StepInfo;
        out.push_back({m.ScreenMappingFactor * r.r2, {r.n2, r.Ur2, r.t2, r.p2}, r});
    }
    return out;
}

// The message of a run whose log could not be written.
QString LogFailure(const QString& path, const char* reason)
{
    return QString("The simulation stopped: the CSV log file %1 could not be written (%2). Every line written before "
                   "is in the file.")
        .arg(path, reason);
}

} // namespace

TEST_F(SimulationRunTest, MessagesAndGraphDataOfARun)
{
    Material().SimulationInterval = 0;
    view.StopAfter = 30;
    RunToEnd();

    // Set-up of the four graphs on the user-interface thread.
    EXPECT_EQ(host.Calls, QStringList({"ResetGraphs", "CreateGraphs 4 0",
                                       "SetupGraph 0 '' 'Distance(mm)' 'Refractive Index' 1",
                                       "Set2dAxisRange 0 1 0 60", "Set2dAxisRange 0 0 0 3",
                                       "SetupGraph 1 '' 'Distance(mm)' 'Permeability' 1",
                                       "Set2dAxisRange 1 1 0 60", "Set2dAxisRange 1 0 0 5",
                                       "SetupGraph 2 '' 'Distance(mm)' 'XY Angle' 1",
                                       "Set2dAxisRange 2 1 0 60", "Set2dAxisRange 2 0 0 100",
                                       "SetupGraph 3 '' 'Distance(mm)' 'XYPlane Z Angle' 1",
                                       "Set2dAxisRange 3 1 0 60", "Set2dAxisRange 3 0 0 100", "LayoutGraphs"}));

    // 5 once, then per step 2 and 1, and every tenth step 7 four times.
    std::vector<int32_t> expected{THREADMSG_RESET_ALL};
    for (int step = 1; step <= 30; ++step) {
        expected.insert(expected.end(), {THREADMSG_ADD_OPERATION_STATUS, THREADMSG_STATUS_PANE1});
        if (step % 10 == 0)
            expected.insert(expected.end(), 4, THREADMSG_GRAPH_DATA);
    }
    EXPECT_EQ(handler.Codes, expected);
    EXPECT_EQ(view.Invalidations.load(), 30);

    const auto steps = ExpectedSteps(settings, 30);
    ASSERT_EQ(StatusLines(), 30);
    EXPECT_EQ(frame.Status[0], CSimulationRun::FormatStepReport(steps[0].Step, 10.0));
    EXPECT_EQ(frame.Status[29], CSimulationRun::FormatStepReport(steps[29].Step, 10.0));
    EXPECT_EQ(frame.Pane1.first(), "Resetting all Outout Windows");
    EXPECT_EQ(frame.Pane1.last(), "Plot Data Points Count =30");
    EXPECT_EQ(frame.Pane1[1], "Plot Data Points Count =1");

    // Graph data at 10, 20 and 30 points, each time all points so far, as
    // rows of one source per graph (the graph keeps the rows it has).
    ASSERT_EQ(frame.Graphs.size(), 4u);
    for (int g = 0; g < 4; ++g) {
        SCOPED_TRACE(g);
        const auto& received = frame.Graphs[g]->Received;
        ASSERT_EQ(received.size(), 3u);
        for (int k = 0; k < 3; ++k) {
            const ChartData& d = received[k];
            EXPECT_NE(d.Key, 0u);
            EXPECT_EQ(d.Key, received[0].Key);
            EXPECT_NE(d.Key, frame.Graphs[(g + 1) % 4]->Received[k].Key);
            ASSERT_EQ(d.Rows.size(), size_t(10 * (k + 1)));
            for (size_t i = 0; i < d.Rows.size(); ++i) {
                EXPECT_DOUBLE_EQ(d.Rows[i].first, steps[i].X);
                EXPECT_DOUBLE_EQ(d.Rows[i].second, steps[i].Y[g]);
            }
        }
    }
    // The run's path: the origin and one point a step.
    EXPECT_EQ(run->PathCopy().size(), 31u);
}

TEST_F(SimulationRunTest, GraphDataOfALongRunIsCompleteAndInOrderWhenItsEndIsTold)
{
    // The run hands its graph data over without waiting for each update; the
    // window still gets every update, in order, before the view hears the
    // run has ended.
    Material().SimulationInterval = 0;
    view.StopAfter = 3000;
    std::vector<size_t> updatesAtEnd;
    view.OnEnded = [&] {
        for (const auto& graph : frame.Graphs)
            updatesAtEnd.push_back(graph->Received.size());
    };
    RunToEnd();
    const int steps = view.Invalidations.load();
    ASSERT_GE(steps, 3000);
    EXPECT_EQ(updatesAtEnd, std::vector<size_t>(4, size_t(steps / 10)));
    const auto expected = ExpectedSteps(settings, steps);
    for (int g = 0; g < 4; ++g) {
        SCOPED_TRACE(g);
        const auto& received = frame.Graphs[g]->Received;
        ASSERT_EQ(received.size(), size_t(steps / 10));
        for (size_t k = 0; k < received.size(); ++k)
            ASSERT_EQ(received[k].Rows.size(), 10 * (k + 1)) << "update " << k;
        const auto& last = received.back().Rows;
        for (size_t i = 0; i < last.size(); ++i) {
            ASSERT_DOUBLE_EQ(last[i].first, expected[i].X) << i;
            ASSERT_DOUBLE_EQ(last[i].second, expected[i].Y[g]) << i;
        }
    }
    EXPECT_EQ(window.DroppedCount(), 0);
}

TEST_F(SimulationRunTest, StepReportFormat)
{
    CPCLayerPropertyInfo s;
    s.CurrentPoint = vector(1, 2, 3);
    s.NextPoint = vector(4, 5, 6);
    s.d1 = 0.1, s.d2 = 0.2, s.Ur1 = 1.5, s.Ur2 = 1.25, s.Er1 = 2.1, s.Er2 = 2.2, s.n1 = 1.1, s.n2 = 1.2;
    s.r1 = 0.3, s.t1 = 35, s.p1 = 45, s.r2 = 0.4, s.t2 = 36, s.p2 = 46;
    EXPECT_EQ(CSimulationRun::FormatStepReport(s, 10.0),
              "Current Point (1.000,2.000,3.000) | Next Point (4.000,5.000,6.000) | d1 = 1.000 mm | d2 = 2.000 mm "
              "|Ur1=1.500000 ,Ur2=1.250000 |Er1=2.100 ,Er2=2.200 | n1=1.100,n2=1.200 | (r1=3.000,t1=35.000,"
              "p1=45.000) |(r2=4.000,t2=36.000,p2=46.000) ");
    EXPECT_EQ(CSimulationRun::FormatCsvLine(s, 10.0), "4.000,5.000,6.000,4.000,2.000,36.000,46.000,2.200,1.250,1.200\n");
}

// The texts round and spell every value as the C library's "%.3f" and "%f"
// do: halfway cases, negative zero, tiny, huge (past the stack buffer),
// infinite and not-a-number values, and a spread of random ones.
TEST_F(SimulationRunTest, ReportAndCsvNumbersMatchTheCLibrary)
{
    std::vector<double> values{0.0,    -0.0,      0.0005, 0.0015, 0.0025,  -0.0005, 0.0625, 0.1875, -0.0625, 0.0000005, 1.0000015, -0.0004, 9.2e15, 3e17, 1.0005, 2.5e-7,  1e-320,
                               123.4565, 0.1 + 0.2, 1e22,  -1e22,  1e300,   -1.7976931348623157e308,
                               std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN()};
    std::mt19937_64 random(7);
    for (int i = 0; i < 2000; ++i) {
        uint64_t bits = random();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        values.push_back(i % 2 ? v : std::ldexp(double(int64_t(bits % 2000001) - 1000000), -int(bits % 30)));
    }
    const auto printed = [](const char* format, auto... v) {
        std::vector<char> out(std::size_t(std::snprintf(nullptr, 0, format, v...)) + 1);
        std::snprintf(out.data(), out.size(), format, v...);
        return std::string(out.data());
    };
    for (std::size_t i = 0; i + 1 < values.size(); ++i) {
        const double v = values[i], w = values[i + 1];
        SCOPED_TRACE(printed("%.17g", v));
        CPCLayerPropertyInfo s;
        s.CurrentPoint = vector(v, w, v);
        s.NextPoint = vector(w, v, w);
        s.d1 = s.r1 = s.Er1 = s.n2 = s.p2 = v;
        s.d2 = s.r2 = s.Er2 = s.n1 = s.t1 = w;
        s.Ur1 = v, s.Ur2 = w;
        s.t2 = s.p1 = v + w;
        const double F = 0.7;
        const double c[3] = {double(s.CurrentPoint.x), double(s.CurrentPoint.y), double(s.CurrentPoint.z)};
        const double n[3] = {double(s.NextPoint.x), double(s.NextPoint.y), double(s.NextPoint.z)};
        EXPECT_EQ(CSimulationRun::FormatStepReport(s, F).toStdString(),
                  printed("Current Point (%.3f,%.3f,%.3f) | Next Point (%.3f,%.3f,%.3f) | d1 = %.3f mm | d2 = "
                          "%.3f mm |Ur1=%f ,Ur2=%f |Er1=%.3f ,Er2=%.3f | n1=%.3f,n2=%.3f | "
                          "(r1=%.3f,t1=%.3f,p1=%.3f) |(r2=%.3f,t2=%.3f,p2=%.3f) ",
                          c[0], c[1], c[2], n[0], n[1], n[2], F * s.d1, F * s.d2, s.Ur1, s.Ur2, s.Er1, s.Er2,
                          s.n1, s.n2, F * s.r1, s.t1, s.p1, F * s.r2, s.t2, s.p2));
        EXPECT_EQ(CSimulationRun::FormatCsvLine(s, F).toStdString(),
                  printed("%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f\n", n[0], n[1], n[2], F * s.r2,
                          F * s.d2, s.t2, s.p2, s.Er2, s.Ur2, s.n2));
    }
}

TEST_F(SimulationRunTest, CsvPathRule)
{
    EXPECT_EQ(CSimulationRun::CsvPathFor("/d/exp.tvl"), "/d/exp.csv");
    EXPECT_EQ(CSimulationRun::CsvPathFor("/d.tvl/exp.tvl"), "/d.csv/exp.csv");
    EXPECT_EQ(CSimulationRun::CsvPathFor("/d/exp.TVL"), "");
    EXPECT_EQ(CSimulationRun::CsvPathFor(""), "");
}

TEST_F(SimulationRunTest, CsvLogOfTheDefaultDocument)
{
    view.Path = dir + "/exp.tvl";
    settings.LogToCSVFileStatus = 1;
    Material().SimulationInterval = 0;
    view.StopAfter = 20;
    RunToEnd();
    EXPECT_FALSE(run->IsLogOpen());
    const QByteArray actual = tvtest::ReadFileBytes(dir + "/exp.csv");
    const QString golden = tvtest::SourceDir() + "/tests/core/run/data/expected/default_run.csv";
    if (qEnvironmentVariableIsSet("TV_UPDATE_GOLDEN")) {
        QFile f(golden);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(actual);
    }
    EXPECT_EQ(actual, tvtest::ReadFileBytes(golden));
    // Header, then the trial point of the first step with the zeros of the
    // freshly set-up step record.
    EXPECT_TRUE(actual.startsWith("X,Y,Z,OrgDist,CondDist,XYAngle,XYZPlAngle,Permitiviy,Permeability,RIndex\r\n"
                                  "0.010,0.010,0.010,0.000,17.147,0.000,0.000,0.000,0.000,0.000\r\n"));
    EXPECT_EQ(actual.count("\r\n"), 21);
}

TEST_F(SimulationRunTest, LogWrittenInBatchesIsCompleteAndItsLastWriteChecked)
{
    view.Path = dir + "/exp.tvl";
    settings.LogToCSVFileStatus = 1;
    Material().SimulationInterval = 0;
    // Lines from an add-in's writes and the run's go through the same buffer.
    view.StopAfter = 2000;
    RunToEnd();
    EXPECT_EQ(tvtest::ReadFileBytes(dir + "/exp.csv").count("\r\n"), 2001);
    EXPECT_TRUE(tvtest::MessageBoxes().Texts().isEmpty());

    // A file that takes nothing: the lines still waiting when the run is
    // stopped fail at the end, and the run says so once.
    QFile::remove(dir + "/exp.csv");
    ASSERT_TRUE(QFile::link("/dev/full", dir + "/exp.csv"));
    view.StopAfter = 5;
    view.Invalidations = 0;
    RunToEnd();
    EXPECT_EQ(tvtest::MessageBoxes().Texts(), QStringList{LogFailure(dir + "/exp.csv", "No space left on device")});
    EXPECT_FALSE(run->IsLogOpen());
}

// A run killed while it steps without pause: the log lacks at most the lines
// of its last second. The run is a child process (this test again, told by
// the environment); each step waits a little, so that a second of steps
// gathers far less than the log's buffer holds, and says its number.
TEST_F(SimulationRunTest, KilledRunLosesAtMostItsLastSecondOfLog)
{
    const QString childDir = qEnvironmentVariable("TV_KILLED_RUN_DIR");
    if (!childDir.isEmpty()) {
        view.Path = childDir + "/exp.tvl";
        settings.LogToCSVFileStatus = 1;
        Material().SimulationInterval = 0;
        view.OnStep = [](int n) {
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            std::printf("step %d\n", n);
            std::fflush(stdout);
        };
        run->OnButtonStartSimulation();
        PumpUntil([] { return false; }, 120000);
        return;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TV_KILLED_RUN_DIR", dir);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=SimulationRunTest.KilledRunLosesAtMostItsLastSecondOfLog"});
    ASSERT_TRUE(child.waitForStarted());
    // (time, step) as the child reports them.
    std::vector<std::pair<qint64, int>> reports;
    QElapsedTimer clock;
    clock.start();
    const auto readReports = [&] {
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line.startsWith("step "))
                reports.emplace_back(clock.elapsed(), line.mid(5).toInt());
        }
    };
    // Killed after 600 steps, fewer than the buffer holds, but more than a second of them.
    while ((reports.empty() || reports.back().second < 600) && clock.elapsed() < 60000) {
        child.waitForReadyRead(100);
        readReports();
    }
    ASSERT_FALSE(reports.empty());
    ASSERT_GE(reports.back().second, 600);
    const qint64 killedAt = clock.elapsed();
    child.kill();
    ASSERT_TRUE(child.waitForFinished(120000));
    readReports();
    int stepsInLastSecond = 0;
    for (const auto& [at, step] : reports)
        if (at >= killedAt - 1000)
            ++stepsInLastSecond;
    // The step reported last may not have written its line yet.
    const int loggedSteps = int(tvtest::ReadFileBytes(dir + "/exp.csv").count("\r\n")) - 1;
    const int lost = reports.back().second - 1 - loggedSteps;
    EXPECT_LE(lost, stepsInLastSecond) << reports.back().second << " steps, " << loggedSteps << " logged";
    EXPECT_GT(loggedSteps, 0);
}

TEST_F(SimulationRunTest, StopDuringThePause)
{
    view.Path = dir + "/exp.tvl";
    settings.LogToCSVFileStatus = 1;
    Material().SimulationInterval = 3600 * 1000;
    run->OnButtonStartSimulation();
    ASSERT_TRUE(PumpUntil([&] { return StatusLines() == 1; }));
    EXPECT_TRUE(run->IsSimulationRunning());
    run->StopSimulation();
    ASSERT_TRUE(PumpUntil([&] { return !run->IsSimulationRunning(); }));
    EXPECT_EQ(tvtest::ReadFileBytes(dir + "/exp.csv").count("\r\n"), 2); // header and the one completed step
}

TEST_F(SimulationRunTest, IntervalMinusOneWaitsForStopAndZeroDoesNotPause)
{
    Material().SimulationInterval = -1;
    run->OnButtonStartSimulation();
    ASSERT_TRUE(PumpUntil([&] { return StatusLines() == 1; }));
    // Once it waits for the stop, the first step is all it has taken.
    ASSERT_TRUE(PumpUntil([&] { return run->IsPausedUntilStop(); }));
    EXPECT_EQ(view.Invalidations.load(), 1);
    EXPECT_EQ(StatusLines(), 1);
    run->StopSimulation();
    ASSERT_TRUE(PumpUntil([&] { return !run->IsSimulationRunning(); }));

    frame.Status.clear();
    Material().SimulationInterval = 0;
    run->OnButtonStartSimulation();
    ASSERT_TRUE(PumpUntil([&] { return StatusLines() >= 200; }));
    run->StopSimulation();
    ASSERT_TRUE(PumpUntil([&] { return !run->IsSimulationRunning(); }));
}

TEST_F(SimulationRunTest, PreparationFailures)
{
    struct ThrowingException : CException {
        QString GetErrorMessage() const override { return QString(300, QChar('m')); }
    };
    const QString csvText =
        "Unable to Open the CSV File for Writing Logs. Please Make sure You Save the project File First Before you "
        "log to the CSV File as the CSV file is Saved in the same Project File Path with the Same Name but with "
        "csv Extension.";
    struct Case {
        const char* Name;
        std::function<void()> Arrange;
        QString Text;
    } cases[] = {
        {"no experiment", [&] { settings.ExperimentType = 0; }, "Select the Experiment Type"},
        {"combo box on its placeholder",
         [&] { view.OnComboRead = [&] { settings.ExperimentType = 0; }; }, "Select the Experiment Type"},
        {"never saved", [&] { settings.LogToCSVFileStatus = 1; view.Path = ""; }, csvText},
        {"path without .tvl", [&] { settings.LogToCSVFileStatus = 1; view.Path = dir + "/exp.dat"; }, csvText},
        {"missing folder", [&] { settings.LogToCSVFileStatus = 1; view.Path = dir + "/no/exp.tvl"; }, csvText},
        {"failure object",
         [&] {
             settings.LogToCSVFileStatus = 1;
             view.Path = dir + "/exp.tvl";
             host.FailInCreateGraphs = [] { throw ThrowingException(); };
         },
         QString(255, QChar('m'))},
        {"anything else",
         [&] {
             settings.LogToCSVFileStatus = 1;
             view.Path = dir + "/exp.tvl";
             host.FailInCreateGraphs = [] { throw 42; };
         },
         "Same Unknown error Occured"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        settings.ExperimentType = 1;
        settings.LogToCSVFileStatus = 0;
        host.FailInCreateGraphs = nullptr;
        view.OnComboRead = nullptr;
        tvtest::MessageBoxes().Clear();
        c.Arrange();
        run->OnButtonStartSimulation();
        EXPECT_FALSE(run->IsSimulationRunning());
        EXPECT_FALSE(run->IsLogOpen()) << "a log opened by the failed preparation is closed again";
        EXPECT_EQ(tvtest::MessageBoxes().Texts(), QStringList{c.Text});
    }
    EXPECT_FALSE(QFile::exists(dir + "/exp.csv") && tvtest::ReadFileBytes(dir + "/exp.csv").size() > 0 &&
                 !tvtest::ReadFileBytes(dir + "/exp.csv").startsWith("X,Y,Z"));
    EXPECT_FALSE(QFile::exists(dir + "/no"));
    EXPECT_EQ(view.ComboReads, 6); // not read when no experiment is chosen
}

TEST_F(SimulationRunTest, RunFailuresAndSilentEnds)
{
    struct Case {
        const char* Name;
        std::function<void()> Arrange;
        QStringList Texts;
        bool Stepped;
    } cases[] = {
        {"coupler", [&] { settings.ExperimentType = 2; }, {"Coupler"}, false},
        {"no experiment", [&] { settings.ExperimentType = 3; }, {"Error In Simulation .No Experimtent Selected. "},
         false},
        {"thin film", [&] { settings.CrystalMode = 3; settings.SetGeometry(1); },
         {"Error In Simulation .ThinFilmMode Not Implemented "}, false},
        {"unknown mode", [&] { settings.CrystalMode = 4; settings.SetGeometry(1); },
         {"Error In Simulation .PolygonCrystalMode Not Implemented "}, false},
        {"magnetic, elliptical", [&] { settings.SetGeometry(3); }, {"Error In Simulation .Geometry Not Implemented "},
         false},
        {"electro, 2-D", [&] { settings.CrystalMode = 2; settings.SetGeometry(1); settings.VisualizationMode = 0; },
         {"2D Mode Not Implemented"}, false},
        {"magnetic sphere, 2-D", [&] { settings.VisualizationMode = 0; }, {}, false},
        {"write failure",
         [&] { QFile::link("/dev/full", dir + "/exp.csv"); },
         {LogFailure(dir + "/exp.csv", "No space left on device")}, true},
    };
    view.Path = dir + "/exp.tvl";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QFile::remove(dir + "/exp.csv");
        settings.ExperimentType = 1;
        settings.CrystalMode = 1;
        settings.VisualizationMode = 1;
        settings.SetGeometry(1);
        settings.LogToCSVFileStatus = 1;
        c.Arrange();
        if (auto* m = settings.FluidMaterial())
            m->SimulationInterval = 0;
        view.StopAfter = 0;
        view.Invalidations = 0;
        tvtest::MessageBoxes().Clear();
        ASSERT_NO_FATAL_FAILURE(RunToEnd());
        EXPECT_EQ(tvtest::MessageBoxes().Texts(), c.Texts);
        EXPECT_EQ(view.Invalidations.load() > 0, c.Stepped);
        EXPECT_FALSE(run->IsLogOpen());
        if (!c.Stepped) {
            // The log was opened and finished: the header only, or nothing at
            // all for a run that is not the polygon-crystal experiment.
            const QByteArray log = tvtest::ReadFileBytes(dir + "/exp.csv");
            EXPECT_EQ(log, settings.ExperimentType == 1 ? QByteArray("X,Y,Z,OrgDist,CondDist,XYAngle,XYZPlAngle,"
                                                                     "Permitiviy,Permeability,RIndex\r\n")
                                                        : QByteArray());
        }
    }
}

TEST_F(SimulationRunTest, ElectroFluidOtherGeometryStepsUntilStopped)
{
    settings.CrystalMode = 2;
    settings.SetGeometry(4);
    settings.FluidMaterial()->SimulationInterval = 0;
    view.StopAfter = 4;
    RunToEnd();
    const auto path = run->PathCopy();
    ASSERT_EQ(path.size(), 5u);
    // Launch point, origin, launch point, origin.
    EXPECT_NE(path[1].x, 0.0f);
    EXPECT_EQ(path[2].x, 0.0f);
    EXPECT_EQ(path[3].x, path[1].x);
    EXPECT_EQ(path[4].x, 0.0f);
    EXPECT_TRUE(tvtest::MessageBoxes().Texts().isEmpty());
}

TEST_F(SimulationRunTest, RunKeepsItsMaterialWhenTheSettingsReplaceIt)
{
    Material().SimulationInterval = -1;
    std::weak_ptr<CPolygonCrystalPropertyBase> started = settings.Material;
    run->OnButtonStartSimulation();
    ASSERT_TRUE(PumpUntil([&] { return StatusLines() == 1; }));
    settings.SetGeometry(2);
    EXPECT_FALSE(started.expired());
    run->StopSimulation();
    ASSERT_TRUE(PumpUntil([&] { return !run->IsSimulationRunning(); }));
    EXPECT_TRUE(started.expired());
}

TEST_F(SimulationRunTest, SwitchesChangeDuringTheRun)
{
    Material().SimulationInterval = -1;
    settings.DisplayRealTimeGraphStatus = 0;
    run->OnButtonStartSimulation();
    EXPECT_EQ(host.Calls, QStringList{"ResetGraphs"}); // graphs off: the hosted graphs destroyed
    ASSERT_TRUE(PumpUntil([&] { return StatusLines() == 1; }));
    settings.DisplayExpParamStatus = 0;
    run->StopSimulation();
    ASSERT_TRUE(PumpUntil([&] { return !run->IsSimulationRunning(); }));
    EXPECT_EQ(handler.Codes, (std::vector<int32_t>{THREADMSG_RESET_ALL, THREADMSG_ADD_OPERATION_STATUS}));
}

TEST_F(SimulationRunTest, LoggingSwitchedDuringTheRun)
{
    view.Path = dir + "/exp.tvl";
    Material().SimulationInterval = 0;
    view.StopAfter = 5;

    // Switched on during a run that started without it: no file is open.
    view.OnStep = [&](int step) {
        if (step == 2)
            std::atomic_ref<int32_t>(settings.LogToCSVFileStatus).store(1);
    };
    RunToEnd();
    EXPECT_FALSE(QFile::exists(dir + "/exp.csv"));

    // Switched off at step 2 and on again at step 4: steps 2 and 3 are missing.
    settings.LogToCSVFileStatus = 1;
    view.Invalidations = 0;
    view.OnStep = [&](int step) {
        if (step == 2 || step == 4)
            std::atomic_ref<int32_t>(settings.LogToCSVFileStatus).store(step == 4 ? 1 : 0);
    };
    RunToEnd();
    const auto steps = ExpectedSteps(settings, 5);
    QByteArray expected = "X,Y,Z,OrgDist,CondDist,XYAngle,XYZPlAngle,Permitiviy,Permeability,RIndex\r\n";
    for (int i : {0, 3, 4}) {
        const QString line = CSimulationRun::FormatCsvLine(steps[i].Step, Material().ScreenMappingFactor);
        expected += line.toLatin1().replace("\n", "\r\n");
    }
    EXPECT_EQ(tvtest::ReadFileBytes(dir + "/exp.csv"), expected);
}

namespace {

// An add-in whose run lasts until it hears OnStopSimulation.
class FakeAddin : public IAddinEventSink {
public:
    void FireOnInitializeLogFileInfo(int32_t id, const QString& e) override { Note("log", id, e); }
    void FireOnInitializeSimulationGraph(int32_t id, const QString& e) override { Note("graph", id, e); }
    void FireOnInitializeSimulationVideoRecording(int32_t id, const QString& e) override { Note("video", id, e); }
    int FireOnStartSimulation(int32_t id, const QString& e) override
    {
        Note("start", id, e);
        OnWorker = std::this_thread::get_id() != UiThread;
        std::unique_lock guard(Lock);
        Stopped.wait(guard, [&] { return StopHeard; });
        return 1;
    }
    int FireOnStopSimulation(int32_t id, const QString& e) override
    {
        Note("stop", id, e);
        {
            std::lock_guard guard(Lock);
            StopHeard = true;
        }
        Stopped.notify_all();
        return 1;
    }
    void Note(const char* what, int32_t id, const QString& e)
    {
        std::lock_guard guard(Lock);
        Events << QString("%1 %2 %3").arg(what).arg(id).arg(e);
    }
    QStringList Snapshot()
    {
        std::lock_guard guard(Lock);
        return Events;
    }
    std::mutex Lock;
    std::condition_variable Stopped;
    bool StopHeard = false;
    QStringList Events;
    std::thread::id UiThread = std::this_thread::get_id();
    std::atomic<bool> OnWorker{false};
};

} // namespace

TEST_F(SimulationRunTest, AddinExperiment)
{
    FakeAddin addin;
    SetAddinEventSink(&addin);
    view.ExperimentName = "Lens";
    view.SessionID = 3;
    view.Path = dir + "/exp.tvl";
    settings.LogToCSVFileStatus = 1;
    settings.RecordSimulationAsVideoStatus = 1;
    run->Recorder().SetProgramFolder(dir); // no recorder there: reported, the run goes on
    run->OnButtonStartSimulation();
    ASSERT_TRUE(run->IsSimulationRunning());
    ASSERT_TRUE(PumpUntil([&] { return addin.Snapshot().size() == 4; }));
    EXPECT_TRUE(run->WriteLogText("A,B\n1,2\n"));
    run->StopSimulation();
    ASSERT_TRUE(PumpUntil([&] { return !run->IsSimulationRunning(); }));
    SetAddinEventSink(nullptr);
    EXPECT_EQ(addin.Snapshot(),
              QStringList({"log 3 Lens", "graph 3 Lens", "video 3 Lens", "start 3 Lens", "stop 3 Lens"}));
    EXPECT_TRUE(addin.OnWorker.load());
    EXPECT_EQ(tvtest::ReadFileBytes(dir + "/exp.csv"), "A,B\r\n1,2\r\n"); // no header of ours
    EXPECT_EQ(tvtest::MessageBoxes().Texts(), QStringList{"Couldn't create stream with these parameters"});
    // The recorder that could not be started is still stopped: its two texts.
    ASSERT_TRUE(PumpUntil([&] { return frame.Pane1.contains("Done..."); }));
    EXPECT_TRUE(frame.Pane1.contains("Stoping the Video Recording App Framorix ..."));
    EXPECT_TRUE(host.Calls.isEmpty()); // the add-in sets up its own graphs
    EXPECT_EQ(std::count(handler.Codes.begin(), handler.Codes.end(), THREADMSG_RESET_ALL), 0);
}

TEST_F(SimulationRunTest, CloseDuringARunWaitsWithoutBlocking)
{
    Material().SimulationInterval = 0;
    run->OnButtonStartSimulation();
    ASSERT_TRUE(PumpUntil([&] { return StatusLines() >= 15; }));
    // The view asks; the run stops; the view closes when told it has ended.
    EXPECT_FALSE(run->RequestClose());
    ASSERT_TRUE(PumpUntil([&] { return view.Ended == 1; }));
    EXPECT_FALSE(run->IsSimulationRunning());
    EXPECT_TRUE(run->RequestClose());
}

TEST_F(SimulationRunTest, EndOfARunIsNotToldWhileTheNextRunsAlready)
{
    // A run that ends by itself; its end reaches the view only through the
    // event loop, which does not run before the next Start here.
    settings.ExperimentType = 2;
    run->OnButtonStartSimulation();
    ASSERT_TRUE(tvtest::SpinUntil([&] { return !run->IsSimulationRunning(); }));
    settings.ExperimentType = 1;
    Material().SimulationInterval = -1;
    run->OnButtonStartSimulation();
    ASSERT_TRUE(PumpUntil([&] { return StatusLines() == 1; }));
    EXPECT_TRUE(run->IsSimulationRunning());
    EXPECT_EQ(view.Ended, 0) << "a close waiting for the run would go ahead while it runs";
    run->StopSimulation();
    ASSERT_TRUE(PumpUntil([&] { return view.Ended == 1; }));
}

TEST_F(SimulationRunTest, DestroyingARunBlockedInAGraphHandOver)
{
    Material().SimulationInterval = 0;
    // The worker holds at its first step until this thread has stopped
    // handling messages; from then on it hands the four graphs' data over at
    // every tenth step, and the hand-over after the bound's worth (step
    // 4,010 for 1,600) finds them all waiting and stops it, after that step's
    // view update.
    constexpr int kBlockedAt = int(kThreadHandOverLimit / 4 + 1) * 10;
    std::atomic<int> lastStep{0};
    std::atomic<bool> go{false};
    struct Release {
        std::atomic<bool>& go;
        ~Release()
        {
            go = true;
            go.notify_one();
        }
    } release{go};
    view.OnStep = [&](int n) {
        lastStep = n;
        if (n == 1)
            go.wait(false);
    };
    run->OnButtonStartSimulation();
    ASSERT_TRUE(PumpUntil([&] { return lastStep.load() == 1; }));
    go = true;
    go.notify_one();
    ASSERT_TRUE(tvtest::SpinUntil([&] { return lastStep.load() >= kBlockedAt; })) << lastStep.load();
    EXPECT_EQ(lastStep.load(), kBlockedAt);
    EXPECT_TRUE(run->IsSimulationRunning());
    const int before = view.Ended;
    run.reset(); // must neither hang nor leave the worker behind
    EXPECT_EQ(view.Ended, before) << "no hook call into a view that is going away";
}

TEST_F(SimulationRunTest, RecorderStartedAndStoppedWithTheRun)
{
    tvtest::WriteExecutable(dir + "/Framorix", "#!/bin/sh\nd=$(dirname \"$0\")\ntrap 'echo INT > \"$d/int.txt\"; exit 0' INT\n"
                                                 "printf '%s\\n' \"$@\" > \"$d/args.txt\"\nwhile :; do sleep 0.02; done\n");
    run->Recorder().SetProgramFolder(dir);
    run->Recorder().SetWaits({100, 10, 10000, 1000});
    view.Path = dir + "/exp.tvl";
    settings.RecordSimulationAsVideoStatus = 1;
    Material().SimulationInterval = 0;
    view.StopAfter = 3;
    // However slowly the stand-in starts, it is ready for the interrupt
    // before the run ends.
    view.OnStep = [&](int step) {
        for (int i = 0; step == 1 && i < 1000 && !QFile::exists(dir + "/args.txt"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    RunToEnd();
    EXPECT_EQ(tvtest::ReadFileBytes(dir + "/args.txt"), ("-v\ntrue\n-f\n15\n-c\n25\n-o\n" + dir + "/exp.mp4\n").toUtf8());
    EXPECT_EQ(tvtest::ReadFileBytes(dir + "/int.txt"), "INT\n");
    EXPECT_TRUE(frame.Pane1.contains("Initializing the Video Recording..."));
    EXPECT_TRUE(frame.Pane1.contains("Stoping the Video Recording App Framorix ..."));
    EXPECT_EQ(frame.Pane1.last(), "Done...");
}

// A recorder that ends by itself with a failure during the run (its file
// could not be written) stops the run with a message naming the file.
TEST_F(SimulationRunTest, RecorderThatFailsDuringTheRunStopsIt)
{
    tvtest::WriteExecutable(dir + "/Framorix", "#!/bin/sh\nsleep 0.3\nexit 3\n");
    run->Recorder().SetProgramFolder(dir);
    run->Recorder().SetWaits({10, 10, 10000, 1000});
    view.Path = dir + "/exp.tvl";
    settings.RecordSimulationAsVideoStatus = 1;
    settings.DisplayRealTimeGraphStatus = 0;
    settings.DisplayExpParamStatus = 0;
    Material().SimulationInterval = 1;
    RunToEnd();
    const QString text = "The simulation stopped: the screen recorder ended while writing " + dir + "/exp.mp4 (exit code 3).";
    EXPECT_EQ(tvtest::MessageBoxes().Texts(), QStringList{text});
    ASSERT_FALSE(frame.Status.isEmpty());
    EXPECT_EQ(frame.Status.last(), text);
    EXPECT_EQ(frame.Pane1.last(), "Done...");
}

// A run without pause ends by itself, as a failed run does, when what it keeps
// reaches the memory budget: through its own stores (the path) or through a
// store of the window's that went past the budget. The message is in the
// Status list and in a box, the log is closed whole, the path stays for the
// view, and the next run starts afresh.
TEST_F(SimulationRunTest, RunEndsByItselfAtItsMemoryLimit)
{
    tvmem::CRunMemoryBudget& budget = tvmem::RunMemory();
    const size_t before = budget.Used();
    // Room for the run's reserve for its messages, the blocks made ready
    // ahead and a few blocks of path.
    const size_t previousLimit = budget.SetLimit(before / 15 * 16 + (size_t(48) << 20));
    const QString text = QString("The simulation stopped: the run's history reached its memory limit of %1 MB. The "
                                 "steps so far are kept; the program and its documents are as they were.")
                             .arg(budget.LimitMB());
    view.Path = dir + "/exp.tvl";
    settings.LogToCSVFileStatus = 1;
    settings.DisplayRealTimeGraphStatus = 0; // the fake graphs keep copies of every update
    settings.DisplayExpParamStatus = 0;
    Material().SimulationInterval = 0;
    size_t windowCharge = 0;
    struct Case {
        const char* Name;
        std::function<void(int)> OnStep;
        size_t LeastSteps;
    } cases[] = {
        {"the path", {}, CRayPath::kBlockPoints},
        {"a store of the window's", [&](int n) {
             if (n == 1000) {
                 windowCharge = budget.Limit();
                 budget.Charge(windowCharge);
             }
         }, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        tvtest::MessageBoxes().Clear();
        view.OnStep = c.OnStep;
        RunToEnd();
        EXPECT_EQ(tvtest::MessageBoxes().Texts(), QStringList{text});
        ASSERT_FALSE(frame.Status.isEmpty());
        EXPECT_EQ(frame.Status.last(), text);
        EXPECT_FALSE(run->IsLogOpen());
        const QByteArray log = tvtest::ReadFileBytes(dir + "/exp.csv");
        EXPECT_TRUE(log.endsWith("\r\n"));
        const size_t steps = run->Path().size() - 1;
        EXPECT_GE(steps, c.LeastSteps);
        EXPECT_EQ(size_t(log.count("\r\n")), steps + 1) << "every step's line, and the header";
        EXPECT_LE(budget.Used(), budget.Limit() + windowCharge);
        budget.Release(std::exchange(windowCharge, 0));
    }
    // Within the budget again: a run goes as far as it is asked.
    view.OnStep = {};
    view.Invalidations = 0;
    view.StopAfter = 50;
    tvtest::MessageBoxes().Clear();
    RunToEnd();
    EXPECT_TRUE(tvtest::MessageBoxes().Texts().isEmpty());
    EXPECT_EQ(run->Path().size(), 51u);
    const size_t held = budget.Used();
    run.reset();
    EXPECT_EQ(held - budget.Used(), CRayPath::kBlockBytes) << "the path's block is given back with it";
    budget.SetLimit(previousLimit);
}

// A log on a file system that fills up during a run without pause: the run
// stops by itself with a message naming the file, and every line in the file
// is whole (the write that failed half-way is cut back). The file size limit
// stands in for the full disk; past it writes fail as on a full one.
TEST_F(SimulationRunTest, LogThatCanNoLongerBeWrittenStopsTheRunWithWholeLines)
{
    view.Path = dir + "/exp.tvl";
    settings.LogToCSVFileStatus = 1;
    settings.DisplayRealTimeGraphStatus = 0;
    settings.DisplayExpParamStatus = 0;
    Material().SimulationInterval = 0;
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    small.rlim_cur = 300001; // not at a line's end
    auto* const previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    RunToEnd();
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(tvtest::MessageBoxes().Texts(), QStringList{LogFailure(dir + "/exp.csv", "File too large")});
    ASSERT_FALSE(frame.Status.isEmpty());
    EXPECT_EQ(frame.Status.last(), tvtest::MessageBoxes().Texts().value(0));
    const QByteArray log = tvtest::ReadFileBytes(dir + "/exp.csv");
    EXPECT_GT(log.size(), 200000);
    EXPECT_LE(log.size(), 300001);
    ASSERT_TRUE(log.endsWith("\r\n"));
    const QList<QByteArray> lines = log.chopped(1).split('\n');
    for (const QByteArray& line : lines)
        ASSERT_TRUE(line.endsWith('\r') && line.count(',') == 9) << line.toStdString();
}
