#include "core/VideoRecorder.h"

#include "platform/msgbox/MessageBoxService.h"
#include "platform/threadmsg/ThreadMessage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

QString Num(int value) { return QString::number(value); }

// The recorder's own audio input on this system: the named PulseAudio source,
// or the default one when no device is chosen.
QString PulseSource(const QString& device) { return device.isEmpty() ? QStringLiteral("default") : device; }

std::mutex g_ResolverLock;
CVideoRecorder::AudioSourceResolver g_AudioSourceResolver;

QString ResolveAudioSource(const QString& device)
{
    CVideoRecorder::AudioSourceResolver resolver;
    {
        std::lock_guard guard(g_ResolverLock);
        resolver = g_AudioSourceResolver;
    }
    if (!resolver || device.isEmpty())
        return device;
    const QString source = resolver(device);
    return source.isEmpty() ? device : source;
}

} // namespace

void CVideoRecorder::SetAudioSourceResolver(AudioSourceResolver resolver)
{
    std::lock_guard guard(g_ResolverLock);
    g_AudioSourceResolver = std::move(resolver);
}

CVideoRecorder::CVideoRecorder(StatusSink postStatus) : m_PostStatus(std::move(postStatus)) {}

CVideoRecorder::~CVideoRecorder()
{
    // A recorder still held here was never stopped by a finished run: ask it
    // to finish its file, without waiting for it.
    if (m_Pid > 0)
        ::kill(-m_Pid, SIGINT);
}

QString CVideoRecorder::RecorderProgramName(const CVideoRecordingInfo& settings)
{
    return settings.m_strRecorderApp == QLatin1String("Framorix") ? QStringLiteral("Framorix")
                                                                   : QStringLiteral("ffmpeg");
}

QStringList CVideoRecorder::BuildArguments(const CVideoRecordingInfo& settings, const QString& outputPath,
                                           const QString& display)
{
    const bool audio = settings.m_bRecordWithAudio != 0;
    if (RecorderProgramName(settings) == QLatin1String("Framorix")) {
        QStringList args{QStringLiteral("-v"), QStringLiteral("true")};
        if (audio)
            args << QStringLiteral("-m") << QStringLiteral("true");
        args << QStringLiteral("-f") << Num(settings.m_nFrameRate) << QStringLiteral("-c")
             << Num(settings.m_nVideoQuality) << QStringLiteral("-o") << outputPath;
        if (audio)
            args << QStringLiteral("-a") << QStringLiteral("audio=") + settings.m_strAudioDevice;
        return args;
    }
    QStringList args{QStringLiteral("-rtbufsize"), QStringLiteral("1500M")};
    if (audio)
        args << QStringLiteral("-f") << QStringLiteral("pulse") << QStringLiteral("-i")
             << PulseSource(settings.m_strAudioDevice);
    // Overwrite an earlier recording of the same document instead of asking
    // on a console nobody sees.
    args << QStringLiteral("-y") << QStringLiteral("-rtbufsize") << QStringLiteral("100M") << QStringLiteral("-f")
         << QStringLiteral("x11grab") << QStringLiteral("-t") << QStringLiteral("00:00:30")
         << QStringLiteral("-framerate") << Num(settings.m_nFrameRate) << QStringLiteral("-probesize")
         << QStringLiteral("10M") << QStringLiteral("-draw_mouse") << QStringLiteral("1") << QStringLiteral("-i")
         << display << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-r")
         << QStringLiteral("30") << QStringLiteral("-preset") << QStringLiteral("ultrafast") << QStringLiteral("-tune")
         << QStringLiteral("zerolatency") << QStringLiteral("-crf") << Num(settings.m_nVideoQuality)
         << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << outputPath;
    return args;
}

QString CVideoRecorder::AddDateTimeToPath(const QString& path, const QString& format, const QDateTime& when)
{
    // Abbreviated weekday, full month, day, year, 24-hour time, always in
    // English so that file names do not depend on the user's language.
    const QString stamp = QLocale::c().toString(when, QStringLiteral("ddd_MMMM_dd_yyyy_HH_mm_ss")).left(127);
    QString result = path;
    result.replace(QStringLiteral(".") + format, QStringLiteral("_%1.%2").arg(stamp, format));
    return result;
}

QString CVideoRecorder::ResolveProgram(const QString& name) const
{
    const QString folder =
        m_strProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_strProgramFolder;
    const QString beside = folder + QLatin1Char('/') + name;
    if (name == QLatin1String("Framorix") || QFileInfo(beside).isExecutable())
        return beside;
    // The system's ffmpeg, from the system folders only, never from the
    // caller's search path.
    const QString system = QStandardPaths::findExecutable(
        name, {QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    return system.isEmpty() ? beside : system;
}

void CVideoRecorder::PostStatusText(const QString& text)
{
    if (m_PostStatus)
        m_PostStatus(text);
    else
        PostThreadText(THREADMSG_STATUS_PANE1, text);
}

bool CVideoRecorder::StartVideoRecording(const QString& outputPath, const QString& documentPath,
                                         const CVideoRecordingInfo& settings)
{
    m_strRecorderInUse = settings.m_strRecorderApp;
    PostStatusText(QStringLiteral("Initializing the Video Recording..."));
    // Never hand the document itself to a recorder that would overwrite it.
    if (outputPath.isEmpty() || outputPath == documentPath)
        return false;

    QString path = outputPath;
    if (settings.m_bAddDateTime)
        path = AddDateTimeToPath(path, settings.m_strVideoFormat, QDateTime::currentDateTime());

    m_strOutputPath = path;
    const QString program = ResolveProgram(RecorderProgramName(settings));
    QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        display = QStringLiteral(":0");
    CVideoRecordingInfo effective(settings);
    if (effective.m_bRecordWithAudio)
        effective.m_strAudioDevice = ResolveAudioSource(effective.m_strAudioDevice);
    const QStringList args = BuildArguments(effective, path, display);

    // A start replaces the process of an earlier recording.
    m_Pid = 0;
    m_bEndedDuringStartup = false;

    std::vector<QByteArray> storage;
    storage.reserve(args.size() + 1);
    storage.push_back(QFile::encodeName(program));
    for (const QString& a : args)
        storage.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    // No console here: the recorder reads nothing and its output is dropped.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Its own process group, so the interrupt reaches the recorder and its
    // helpers but never this program; default signal handling whatever this
    // program ignores or blocks.
    sigset_t defaults, mask;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGHUP);
    sigemptyset(&mask);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &mask);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        AfxMessageBox(QStringLiteral("Couldn't create stream with these parameters"), MB_ICONSTOP);
        return true;
    }
    m_Pid = pid;
    // Give the recorder time to open its display and file before the run
    // starts drawing; a recorder that ends at once is not reported.
    if (WaitForExit(m_Waits.StartupMs))
        m_bEndedDuringStartup = true;
    return true;
}

bool CVideoRecorder::WaitForExit(int ms)
{
    if (m_Pid <= 0)
        return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(m_Pid, &status, WNOHANG);
        if (r == m_Pid || (r < 0 && errno == ECHILD)) {
            // Reaped: the id may now be reused, so it must not be signalled again.
            m_Pid = -m_Pid;
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool CVideoRecorder::FailedMeanwhile(int& exitCode)
{
    if (m_Pid <= 0)
        return false;
    int status = 0;
    if (::waitpid(m_Pid, &status, WNOHANG) != m_Pid)
        return false;
    // Reaped: the id may now be reused, so it must not be signalled again.
    m_Pid = -m_Pid;
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return exitCode != 0;
}

void CVideoRecorder::StopVideoRecording()
{
    try {
        PostStatusText(QStringLiteral("Stoping the Video Recording App ") + m_strRecorderInUse +
                       QStringLiteral(" ..."));
        if (m_Pid != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(m_Waits.PauseMs));
            if (m_Pid > 0) {
                const pid_t group = m_Pid;
                if (::kill(-group, SIGINT) == 0) {
                    // A recorder still finishing its file after the wait is
                    // left to finish it: forgotten here, and reaped by a
                    // thread of its own whenever it ends.
                    if (!WaitForExit(m_Waits.InterruptMs)) {
                        std::thread([group] {
                            int status = 0;
                            while (::waitpid(group, &status, 0) < 0 && errno == EINTR) {
                            }
                        }).detach();
                    }
                } else {
                    // The interrupt could not be sent: the recorder is ended.
                    ::kill(-group, SIGKILL);
                    WaitForExit(m_Waits.KillMs);
                }
            }
            m_Pid = 0;
        }
        PostStatusText(QStringLiteral("Done..."));
    } catch (...) {
    }
}
