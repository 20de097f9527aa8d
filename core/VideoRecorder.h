#pragma once
// Control of the outside screen recorder of a simulation run: builds the
// recorder's argument vector from the recording settings, starts it in a
// process group of its own, and stops it with an interrupt (after which the
// recorder finishes its file), killing it only when the interrupt cannot be
// sent; one that has not ended when the wait is over is forgotten and left to
// finish. The start runs on the user-interface thread, the stop on the
// thread that finishes the run; the waits of the stop block only that thread.

#include "core/VideoRecordingInfo.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <sys/types.h>

class CVideoRecorder {
public:
    // Where the status-bar texts go (status pane 1).
    using StatusSink = std::function<void(const QString&)>;

    // Waits in milliseconds: after the start, before the interrupt, for the
    // recorder to end after the interrupt, and after a kill.
    struct Waits {
        int StartupMs = 1000;
        int PauseMs = 2000;
        int InterruptMs = 10000;
        int KillMs = 1000;
    };

    // Without a sink the texts are posted to the main frame's status pane 1.
    explicit CVideoRecorder(StatusSink postStatus = {});
    ~CVideoRecorder();
    CVideoRecorder(const CVideoRecorder&) = delete;
    CVideoRecorder& operator=(const CVideoRecorder&) = delete;

    // Starts the recorder for the output path unless it is empty or the
    // document's own path. False only for such a refused path: a recorder
    // that cannot be started is reported in a message box and still counts
    // as a recording to stop, whose stop then only posts its texts.
    bool StartVideoRecording(const QString& outputPath, const QString& documentPath,
                             const CVideoRecordingInfo& settings);
    // Stops the recorder started last, if any; never throws.
    void StopVideoRecording();

    bool HasProcess() const { return m_Pid > 0; }
    // Whether the recorder started last has ended by itself since, having
    // failed (its file could not be written, say); it is reaped then, and
    // exitCode receives its exit code (-1 when a signal ended it).
    bool FailedMeanwhile(int& exitCode);
    // The file the recorder started last writes.
    const QString& OutputPath() const { return m_strOutputPath; }
    pid_t ProcessId() const { return m_Pid; }

    void SetWaits(const Waits& waits) { m_Waits = waits; }
    // Folder holding "Framorix" (and optionally "ffmpeg"); by default the
    // folder of the running executable.
    void SetProgramFolder(const QString& folder) { m_strProgramFolder = folder; }

    // Maps the audio device name of the settings (the name the recording
    // page lists) to the recorder's audio input (a PulseAudio source name).
    // The shell installs one that knows the system's devices; without one,
    // or when it gives nothing, the name is passed as it stands.
    using AudioSourceResolver = std::function<QString(const QString& deviceName)>;
    static void SetAudioSourceResolver(AudioSourceResolver resolver);

    // The recorder selected by the settings: "Framorix" when the setting is
    // exactly that text, else "ffmpeg".
    static QString RecorderProgramName(const CVideoRecordingInfo& settings);
    // The recorder's arguments (without the program name). display is the X
    // display that ffmpeg grabs.
    static QStringList BuildArguments(const CVideoRecordingInfo& settings, const QString& outputPath,
                                      const QString& display);
    // Inserts "_" and the time before every "." + format of the path.
    static QString AddDateTimeToPath(const QString& path, const QString& format, const QDateTime& when);

private:
    QString ResolveProgram(const QString& name) const;
    void PostStatusText(const QString& text);
    // Waits up to ms for the recorder to end; true when it has ended (reaped).
    bool WaitForExit(int ms);

    StatusSink m_PostStatus;
    Waits m_Waits;
    QString m_strProgramFolder;
    QString m_strRecorderInUse;
    pid_t m_Pid = 0;
    bool m_bEndedDuringStartup = false;
    QString m_strOutputPath;
};
