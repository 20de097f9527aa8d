// Starting and stopping recorder processes: a stand-in recorder that records
// its arguments and its interrupt, one that ignores the interrupt, a missing
// one, and one real short recording of the X display.
#include "core/VideoRecorder.h"

#include "tests/support/FileBytes.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtCore/qtestsupport_core.h>

#include <csignal>
#include <mutex>
#include <unistd.h>

namespace {

void WriteScript(const QString& path, const QByteArray& body)
{
    tvtest::WriteExecutable(path, "#!/bin/sh\n" + body);
}

QString ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool Alive(pid_t pid) { return ::kill(pid, 0) == 0; }

class RecorderProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tvtest::MessageBoxes().Clear();
        dir = tvtest::NewTempDir("recorder");
        recorder.SetProgramFolder(dir);
        recorder.SetWaits({/*startup*/ 200, /*pause*/ 10, /*interrupt*/ 10000, /*kill*/ 1000});
    }
    // Until the stand-in has set up its interrupt handler (a busy machine may
    // start it slowly).
    void WaitForStandIn()
    {
        EXPECT_TRUE(QTest::qWaitFor([this] { return QFile::exists(dir + "/started.txt"); }, 60000));
    }
    QStringList Texts()
    {
        std::lock_guard guard(lock);
        return texts;
    }

    QString dir;
    std::mutex lock;
    QStringList texts;
    CVideoRecorder recorder{[this](const QString& t) {
        std::lock_guard guard(lock);
        texts << t;
    }};
};

// Writes its arguments, one a line, then waits; an interrupt is noted before it ends.
const QByteArray kStandIn = "d=$(dirname \"$0\")\n"
                            "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$d/args.txt\"\n"
                            "trap 'echo INT >> \"$d/signals.txt\"; exit 0' INT\n"
                            "echo started > \"$d/started.txt\"\n"
                            "while :; do sleep 0.02; done\n";

} // namespace

TEST_F(RecorderProcessTest, StandInGetsArgumentsAndInterrupt)
{
    WriteScript(dir + "/Framorix", kStandIn);
    CVideoRecordingInfo s;
    const QString out = dir + "/my run.mp4";
    ASSERT_TRUE(recorder.StartVideoRecording(out, dir + "/my run.tvl", s));
    ASSERT_TRUE(recorder.HasProcess());
    // The recorder leads a process group of its own.
    EXPECT_EQ(::getpgid(recorder.ProcessId()), recorder.ProcessId());
    EXPECT_NE(::getpgid(recorder.ProcessId()), ::getpgrp());
    const pid_t pid = recorder.ProcessId();

    WaitForStandIn();
    recorder.StopVideoRecording();
    EXPECT_FALSE(recorder.HasProcess());
    EXPECT_FALSE(Alive(pid));
    EXPECT_EQ(ReadAll(dir + "/args.txt"), "-v\ntrue\n-f\n15\n-c\n25\n-o\n" + out + "\n");
    EXPECT_EQ(ReadAll(dir + "/signals.txt"), "INT\n");
    EXPECT_EQ(Texts(), QStringList({"Initializing the Video Recording...",
                                    "Stoping the Video Recording App Framorix ...", "Done..."}));
    EXPECT_EQ(tvtest::MessageBoxes().Count(), 0);
}

TEST_F(RecorderProcessTest, RecorderStillFinishingAfterTheWaitIsForgottenNotKilled)
{
    // A recorder that takes longer than the wait to finish its file: it
    // finishes once the test has seen the stop return (or after 20 s).
    WriteScript(dir + "/Framorix", "d=$(dirname \"$0\")\n"
                                   "trap 'n=0; while [ ! -e \"$d/go.txt\" ] && [ $n -lt 1000 ]; do sleep 0.02; n=$((n+1)); done; "
                                   "echo done > \"$d/finished.txt\"; exit 0' INT\n"
                                   "echo started > \"$d/started.txt\"\n"
                                   "while :; do sleep 0.02; done\n");
    recorder.SetWaits({100, 10, 300, 1000});
    ASSERT_TRUE(recorder.StartVideoRecording(dir + "/a.mp4", dir + "/a.tvl", CVideoRecordingInfo()));
    const pid_t pid = recorder.ProcessId();
    WaitForStandIn();
    QElapsedTimer t;
    t.start();
    recorder.StopVideoRecording();
    EXPECT_GE(t.elapsed(), 300) << "the interrupt wait is given in full";
    EXPECT_FALSE(recorder.HasProcess());
    EXPECT_TRUE(Alive(pid)) << "the recorder is left to finish its file";
    EXPECT_FALSE(QFile::exists(dir + "/finished.txt"));
    // It finishes and is reaped (no zombie stays behind).
    QFile go(dir + "/go.txt");
    ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    go.close();
    EXPECT_TRUE(QTest::qWaitFor([pid] { return !Alive(pid); }, 60000));
    EXPECT_EQ(ReadAll(dir + "/finished.txt"), "done\n");
}

TEST_F(RecorderProcessTest, MissingRecorderIsReportedAndStopOnlyPostsTexts)
{
    // Still a recording to stop for the run, though no process is held.
    EXPECT_TRUE(recorder.StartVideoRecording(dir + "/a.mp4", dir + "/a.tvl", CVideoRecordingInfo()));
    EXPECT_FALSE(recorder.HasProcess());
    EXPECT_EQ(tvtest::MessageBoxes().Texts(), QStringList({"Couldn't create stream with these parameters"}));
    recorder.StopVideoRecording();
    EXPECT_EQ(Texts(), QStringList({"Initializing the Video Recording...",
                                    "Stoping the Video Recording App Framorix ...", "Done..."}));
}

TEST_F(RecorderProcessTest, NoRecorderForAnEmptyPathOrTheDocumentItself)
{
    WriteScript(dir + "/Framorix", kStandIn);
    EXPECT_FALSE(recorder.StartVideoRecording("", "", CVideoRecordingInfo()));
    EXPECT_FALSE(recorder.StartVideoRecording(dir + "/doc", dir + "/doc", CVideoRecordingInfo()));
    EXPECT_FALSE(recorder.HasProcess());
    EXPECT_FALSE(QFile::exists(dir + "/args.txt"));
    EXPECT_EQ(tvtest::MessageBoxes().Count(), 0);
}

TEST_F(RecorderProcessTest, DateTimeReachesTheRecorder)
{
    WriteScript(dir + "/Framorix", kStandIn);
    CVideoRecordingInfo s;
    s.m_bAddDateTime = 1;
    ASSERT_TRUE(recorder.StartVideoRecording(dir + "/run.mp4", dir + "/run.tvl", s));
    WaitForStandIn();
    recorder.StopVideoRecording();
    const QStringList args = ReadAll(dir + "/args.txt").split('\n');
    ASSERT_GE(args.size(), 8);
    EXPECT_TRUE(QRegularExpression("/run_[A-Z][a-z]{2}_[A-Z][a-z]+_\\d\\d_\\d{4}_\\d\\d_\\d\\d_\\d\\d\\.mp4$")
                    .match(args[7])
                    .hasMatch())
        << args[7].toStdString();
}

// Framorix killed outright (not interrupted): its ffmpeg is still
// interrupted rather than killed, and the file it leaves can be read.
TEST_F(RecorderProcessTest, KilledFramorixStillLeavesAReadableFile)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X display";
    const QString ffprobe = QStandardPaths::findExecutable("ffprobe");
    if (ffprobe.isEmpty() || QStandardPaths::findExecutable("ffmpeg").isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    QFile::copy(QCoreApplication::applicationDirPath() + "/Framorix", dir + "/Framorix");
    const QString out = dir + "/killed.mp4";
    recorder.SetWaits({500, 10, 10000, 1000});
    ASSERT_TRUE(recorder.StartVideoRecording(out, dir + "/run.tvl", CVideoRecordingInfo()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(out).size() > 0; }, 60000));
    // A short stretch of recording before Framorix is killed.
    QTest::qWait(300);
    ASSERT_EQ(::kill(recorder.ProcessId(), SIGKILL), 0);
    recorder.StopVideoRecording(); // reaps Framorix
    const auto readable = [&] {
        QProcess probe;
        probe.start(ffprobe, {"-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", out});
        return probe.waitForFinished(20000) && probe.exitCode() == 0
               && QString::fromUtf8(probe.readAllStandardOutput()).trimmed() == "h264";
    };
    EXPECT_TRUE(QTest::qWaitFor(readable, 60000));
}

// One real recording of the X display: through ffmpeg directly and through
// the program's own recorder.
TEST_F(RecorderProcessTest, RealRecordingsCanBeRead)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X display";
    const QString ffprobe = QStandardPaths::findExecutable("ffprobe");
    if (ffprobe.isEmpty() || QStandardPaths::findExecutable("ffmpeg").isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    const QString framorix = QCoreApplication::applicationDirPath() + "/Framorix";
    ASSERT_TRUE(QFile::exists(framorix)) << "Framorix is built beside the tests";
    QFile::copy(framorix, dir + "/Framorix");

    for (const char* app : {"FFMPEG", "Framorix"}) {
        SCOPED_TRACE(app);
        CVideoRecordingInfo s;
        s.m_strRecorderApp = app;
        const QString out = dir + "/" + app + " run.mp4";
        recorder.SetWaits({500, 10, 10000, 1000});
        ASSERT_TRUE(recorder.StartVideoRecording(out, dir + "/run.tvl", s));
        // ffmpeg probes its input before it writes anything (with -probesize
        // 10M over two seconds of a small screen, longer on a busy machine):
        // stop once the file has begun.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(out).size() > 0; }, 60000));
        QTest::qWait(300); // the recording's own length
        recorder.StopVideoRecording();
        ASSERT_TRUE(QFile::exists(out));
        QProcess probe;
        probe.start(ffprobe, {"-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", out});
        ASSERT_TRUE(probe.waitForFinished(120000));
        EXPECT_EQ(probe.exitCode(), 0);
        EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(), "h264");
    }
}

TEST_F(RecorderProcessTest, AudioDeviceNameMappedToTheSystemsSource)
{
    WriteScript(dir + "/Framorix", kStandIn);
    CVideoRecordingInfo s;
    s.m_bRecordWithAudio = 1;
    s.m_strAudioDevice = "Built-in Audio Analog Stereo";
    CVideoRecorder::SetAudioSourceResolver([](const QString& name) {
        return name == "Built-in Audio Analog Stereo" ? QString("alsa_input.pci-0000_00_1f.3.analog-stereo")
                                                      : QString();
    });
    const QString out = dir + "/run.mp4";
    ASSERT_TRUE(recorder.StartVideoRecording(out, dir + "/run.tvl", s));
    WaitForStandIn();
    recorder.StopVideoRecording();
    EXPECT_TRUE(ReadAll(dir + "/args.txt").endsWith("-a\naudio=alsa_input.pci-0000_00_1f.3.analog-stereo\n"));

    // A name the system does not know goes as it stands.
    s.m_strAudioDevice = "USB Mic";
    QFile::remove(dir + "/started.txt");
    ASSERT_TRUE(recorder.StartVideoRecording(out, dir + "/run.tvl", s));
    WaitForStandIn();
    recorder.StopVideoRecording();
    CVideoRecorder::SetAudioSourceResolver(nullptr);
    EXPECT_TRUE(ReadAll(dir + "/args.txt").endsWith("-a\naudio=USB Mic\n"));
}
