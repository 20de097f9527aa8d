#pragma once
// One simulation view's run: prepares the outputs on the user-interface thread
// (CSV log beside the document, the four real-time graphs, the screen
// recorder), steps the light ray on a worker thread with its reports to the
// main frame, and finishes the outputs when the run ends. The view owns one
// and forwards its Start and Stop commands; the views' drawing reads the path
// as the worker appends to it.
//
// Threads: Start, Stop and the preparation run on the user-interface thread,
// the steps and the finishing on the worker. The user-interface thread never
// waits for the worker: the worker may itself be waiting in a graph-data hand-
// over to that thread. A view that is asked to close during a run calls
// RequestClose, keeps its window, and closes it when OnSimulationEnded comes.

#include "core/PCLayerPropertyInfo.h"
#include "core/RayPath.h"
#include "core/RayStep.h"
#include "core/SimulationViewHooks.h"
#include "core/Vector.h"
#include "core/VideoRecorder.h"
#include "platform/threadmsg/ChartRowSource.h"

#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

class CFerroElectroFluidProperty;
class CPolygonCrystalPropertyBase;
class CSimulationManager;
class CThreadTextPool;
class QEventLoop;
class QObject;

// A failure raised as a text: shown as it stands.
struct CSimulationTextError {
    QString Text;
    // Also added to the Status list (a run that ended by what it met, rather
    // than by what it was asked).
    bool ToStatusList = false;
};

class CSimulationRun {
public:
    // The settings block and the hooks belong to the view's document and the
    // view; both must outlive the run.
    CSimulationRun(CSimulationManager& settings, ISimulationViewHooks& hooks);
    // Never leaves a worker behind: a run still active is stopped and waited
    // for while the user-interface thread goes on handling events.
    ~CSimulationRun();
    CSimulationRun(const CSimulationRun&) = delete;
    CSimulationRun& operator=(const CSimulationRun&) = delete;

    // ---- commands (user-interface thread) ----
    void OnButtonStartSimulation();
    void StopSimulation();
    // True while a worker exists (Stop enabled, Start disabled).
    bool IsSimulationRunning() const { return m_bWorkerActive.load(); }
    // Whether the worker waits out an unbounded pause (interval -1) now: it
    // takes no further step until it is stopped.
    bool IsPausedUntilStop() const { return m_bPausedUntilStop.load(); }
    // True when the view may close now. Otherwise the run is asked to stop and
    // the hooks' OnSimulationEnded tells when it has; the caller keeps its
    // window until then.
    bool RequestClose();

    // ---- the ray path (any thread) ----
    // The points of the path: a view reads the points it has not taken yet
    // with Path().ReadFrom (several views may read one path).
    const CRayPath& Path() const { return m_Path; }
    std::vector<vector> PathCopy() const { return m_Path.Copy(); }

    // ---- the CSV log, also written by the experiment object for add-ins ----
    // Writes text with each "\n" as CR LF under m_LogLock; false when no log is open.
    bool WriteLogText(const QString& text);
    bool IsLogOpen() const;
    // Opens path as the log (created or emptied, text mode); an open log is
    // closed first. False when it can't be opened (no log is open then).
    bool OpenLogFile(const QString& path);
    // Writes out what is buffered and closes the log; false when some of the
    // log's text could not be written (nothing, true, when none is open).
    // failure, when given, receives the message of a log that could not be
    // written whole.
    bool CloseLogFile(QString* failure = nullptr);
    // The full path the log was last opened with; empty if it never was.
    QString LogFilePath() const;

    // ---- state the view and the experiment object read ----
    const QString& ExperimentName() const { return m_strExperimentName; }
    // The ray step with m_StepInfo and the two reference points.
    CRayStep& RayStep() { return m_RayStep; }
    CVideoRecorder& Recorder() { return m_Recorder; }

    // ---- formats ----
    // The document's path with every ".tvl" replaced by ".csv"; empty when it has none.
    static QString CsvPathFor(const QString& documentPath);
    static QString FormatStepReport(const CPCLayerPropertyInfo& s, double factor);
    static QString FormatCsvLine(const CPCLayerPropertyInfo& s, double factor);
    static const char* const kCsvHeader;

private:
    void PrepareSimulationOutputs();
    void SetupRealTimeGraphs();
    void StartSimulationThreadRoutine();
    void RunSelectedExperiment();
    void RunPolygonCrystalExperiment();
    void RunPolygonCrystalSimulation();
    void ReportStep(const CFerroElectroFluidProperty& material);
    void LogStepToCsv(const CFerroElectroFluidProperty& material);
    void AddPlotPoint(const CFerroElectroFluidProperty& material);
    void UpdateRealTimeGraphs(const CFerroElectroFluidProperty& material);
    void PostStatusText(std::string_view latin1);
    // Posts a Latin-1 text, in a buffer of the step loop's pool while it runs.
    void PostText(int32_t code, const char* latin1, qsizetype size);
    void Pause(int32_t interval);
    void FinishSimulationOutputs();
    // Writes out the buffered log text; false (and the log marked failed)
    // when the file does not take all of it. Called with m_LogLock held.
    bool FlushLogBufferLocked();
    // Whether the oldest line in the buffer has waited its longest. Called with m_LogLock held.
    bool LogBufferDueLocked() const;
    void AppendLogLocked(const QByteArray& bytes);
    void AppendLogLocked(const char* bytes, qsizetype size);
    void JoinEndedWorker();
    int32_t Switch(const int32_t& value) const;

    CSimulationManager& m_Settings;
    ISimulationViewHooks& m_Hooks;

    std::unique_ptr<std::thread> m_pSimulationThread;
    std::atomic<bool> m_bWorkerActive{false};
    std::atomic<bool> StopRequested{false};
    std::mutex m_StopLock; // with m_StopSignal, ends the pause at once on a stop
    std::condition_variable m_StopSignal;
    std::atomic<bool> m_bPausedUntilStop{false};

    CRayStep m_RayStep; // m_StepInfo, m_ConductorPoint, m_OriginPoint
    // Written by the worker alone; read by the views on any thread.
    CRayPath m_Path;
    // The plotted steps, in columns shared with the row sources handed to the
    // graphs; emptying starts a new history (sources out there keep theirs).
    struct PlotHistory {
        std::shared_ptr<CPlotColumns> Columns;
        uint64_t Id = 0;
        size_t size() const { return Columns ? Columns->R2.size() : 0; }
        void Add(const CPCLayerPropertyInfo& step);
        void Clear();
    };
    PlotHistory m_PlotHistory;
    CThreadTextPool* m_pTexts = nullptr; // the step loop's, while it runs (worker only)
    QFile m_LogFile;
    // The log's lines wait here until 64 KB have gathered, or the oldest has
    // waited half a second (or the log closes, or the run pauses); a write
    // that fails is remembered and ends the run at its next step.
    QByteArray m_LogBuffer;
    std::chrono::steady_clock::time_point m_LogBufferSince;
    bool m_bLogWriteFailed = false;
    QString m_strLogError; // why the failed write failed
    // The message of a run ended by a log that could not be written: the
    // file's name and the reason.
    QString LogWriteFailureText() const;
    // Set while the run steps without pause: only then do texts wait in the
    // buffer; otherwise each write reaches the file at once.
    bool m_bLogBatching = false;
    QString m_strLogFilePath;
    mutable std::mutex m_LogLock;

    QString m_strExperimentName;
    int32_t m_nAddinSessionID = -1;

    // The material record this run started with, alive until the run ends
    // even when the settings block replaces its record.
    std::shared_ptr<CPolygonCrystalPropertyBase> m_pRunMaterial;
    CVideoRecorder m_Recorder;
    bool m_bRecorderStarted = false;

    // Lives on the user-interface thread: the worker's end is reported there.
    std::unique_ptr<QObject> m_pNotifier;
    std::atomic<bool> m_bDestroying{false};
    QEventLoop* m_pEndLoop = nullptr; // the destructor's wait for the worker's end
};
