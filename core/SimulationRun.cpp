#include "core/SimulationRun.h"

#include "core/AddinEventSink.h"
#include "core/FerroElectroFluidProperty.h"
#include "core/SimulationManager.h"
#include "core/SimulationOutputHost.h"
#include "platform/archive/Archive.h"
#include "platform/com/ComRuntime.h"
#include "platform/com/SafeArray.h"
#include "platform/msgbox/MessageBoxService.h"
#include "platform/threadmsg/RunMemory.h"
#include "platform/threadmsg/ThreadMessage.h"
#include "platform/threadmsg/ThreadMsgGraphData.h"
#include "platform/threadmsg/ThreadTextPool.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string_view>

#include <locale.h>
#include <unistd.h>

namespace {

const QString kCsvFailure = QStringLiteral(
    "Unable to Open the CSV File for Writing Logs. Please Make sure You Save the project File First Before you "
    "log to the CSV File as the CSV file is Saved in the same Project File Path with the Same Name but with csv "
    "Extension.");

// Why a run ended before it was stopped: shown in the Status list and in a
// message box.
QString MemoryLimitText(bool budgetReached)
{
    if (!budgetReached)
        return QStringLiteral("The simulation stopped: the system had no more memory for the run's history. The steps "
                              "so far are kept; the program and its documents are as they were.");
    return QStringLiteral("The simulation stopped: the run's history reached its memory limit of %1 MB. The steps so "
                          "far are kept; the program and its documents are as they were.")
        .arg(qulonglong(tvmem::RunMemory().LimitMB()));
}

// Tells the user why the run ended, on the worker; nothing of it may end the
// program, not even memory that has run out.
void ReportRunFailure(const QString& text, bool toStatusList)
{
    try {
        // Sent, not posted: the queue of posts may be full after a run
        // without pause, and this line must not be dropped.
        if (toStatusList)
            SendThreadText(THREADMSG_ADD_OPERATION_STATUS, text);
        AfxMessageBox(text);
    } catch (...) {
    }
}

struct GraphSpec {
    const char* YTitle;
    double YMax;
};
// Refractive index, permeability, XY angle and XY-plane Z angle.
const GraphSpec kGraphs[4] = {{"Refractive Index", 3.0}, {"Permeability", 5.0}, {"XY Angle", 100.0},
                              {"XYPlane Z Angle", 100.0}};

double GraphY(const CPCLayerPropertyInfo& s, int graph)
{
    switch (graph) {
    case 0:
        return s.n2;
    case 1:
        return s.Ur2;
    case 2:
        return s.t2;
    default:
        return s.p2;
    }
}

// The text of the log with every line end as CR LF.
QByteArray LogBytes(const QString& text)
{
    QByteArray bytes = text.toLatin1();
    bytes.replace("\n", "\r\n");
    return bytes;
}

constexpr qsizetype kLogBufferSize = 64 * 1024;
// The most the messages of a run take on their way to the window: a full
// queue of posted step reports, the text pool's buffers and the graph
// updates handed over.
constexpr size_t kMessageBytes = size_t(16) << 20;
// The oldest line waiting in the buffer reaches the file after this long at
// most, whatever the pace of the run: a crash or a kill loses only the run's
// last moments.
constexpr std::chrono::milliseconds kLogBufferMaxAge{500};

} // namespace

const char* const CSimulationRun::kCsvHeader =
    "X,Y,Z,OrgDist,CondDist,XYAngle,XYZPlAngle,Permitiviy,Permeability,RIndex\n";

CSimulationRun::CSimulationRun(CSimulationManager& settings, ISimulationViewHooks& hooks)
    : m_Settings(settings), m_Hooks(hooks), m_pNotifier(std::make_unique<QObject>())
{
}

CSimulationRun::~CSimulationRun()
{
    m_bDestroying = true;
    if (m_bWorkerActive.load()) {
        // Only reached when the owner did not wait for OnSimulationEnded. The
        // worker may be inside a sent message or a message box that this very
        // thread must handle, so keep handling events while waiting for it.
        StopSimulation();
        const bool onOwnThread =
            QCoreApplication::instance() && m_pNotifier->thread() == QThread::currentThread();
        if (onOwnThread) {
            // The worker's last act is to tell the notifier; this loop ends then.
            QEventLoop loop;
            m_pEndLoop = &loop;
            if (m_bWorkerActive.load())
                loop.exec();
            m_pEndLoop = nullptr;
        }
    }
    if (m_pSimulationThread && m_pSimulationThread->joinable())
        m_pSimulationThread->join();
}

// ---- formats ---------------------------------------------------------------

QString CSimulationRun::CsvPathFor(const QString& documentPath)
{
    if (documentPath.isEmpty() || !documentPath.contains(QLatin1String(".tvl")))
        return QString();
    QString path = documentPath;
    return path.replace(QLatin1String(".tvl"), QLatin1String(".csv"));
}

namespace {

// Writes texts and numbers into a buffer exactly as the C library's "%.Nf"
// does in the C locale: the binary value is scaled by 10^N in 128-bit
// integers and rounded half to even, as the library rounds. A value out of
// that range, not finite, or a text that does not fit leaves the writer
// failed (the caller then asks the library).
class FixedWriter {
public:
    FixedWriter(char* out, size_t size) : m_Begin(out), m_Out(out), m_End(out + size) {}
    FixedWriter& operator<<(std::string_view text)
    {
        if (m_Out && size_t(m_End - m_Out) > text.size()) {
            std::memcpy(m_Out, text.data(), text.size());
            m_Out += text.size();
        } else {
            m_Out = nullptr;
        }
        return *this;
    }
    FixedWriter& Fixed(double value, int precision)
    {
        if (m_Out && !Put(value, precision))
            m_Out = nullptr;
        return *this;
    }
    // The length written, or -1 when the writer failed.
    int Length() const { return m_Out ? int(m_Out - m_Begin) : -1; }

private:
    using u128 = unsigned __int128;

    bool Put(double value, int precision)
    {
        if (!std::isfinite(value) || precision < 0 || precision > 6)
            return false;
        static constexpr uint64_t kPow10[7] = {1, 10, 100, 1000, 10000, 100000, 1000000};
        // |value| = m * 2^e exactly, read from the bits.
        const auto bits = std::bit_cast<uint64_t>(value);
        const auto biased = int((bits >> 52) & 0x7FF);
        const uint64_t fraction = bits & ((uint64_t(1) << 52) - 1);
        const uint64_t m = biased == 0 ? fraction : fraction | (uint64_t(1) << 52);
        const int e = biased == 0 ? -1074 : biased - 1075;
        u128 q = 0;
        if (precision <= 3 && e < 0) {
            // The common case: m * 10^precision < 2^63, so 64 bits hold it.
            const uint64_t scaled = m * kPow10[precision];
            const int shift = -e;
            if (shift < 64) {
                uint64_t q64 = scaled >> shift;
                const uint64_t rest = scaled & ((uint64_t(1) << shift) - 1);
                const uint64_t half = uint64_t(1) << (shift - 1);
                // Half to even, without a branch on the value.
                q64 += uint64_t(rest > half) | (uint64_t(rest == half) & q64 & 1);
                q = q64;
            } // else below one half of the last digit: 0
        } else if (const u128 scaled = u128(m) * kPow10[precision]; m == 0) {
            q = 0;
        } else if (e >= 0) {
            if (e > 127 - 74)
                return false;
            q = scaled << e;
        } else if (-e < 127) {
            const int shift = -e;
            q = scaled >> shift;
            const u128 rest = scaled & ((u128(1) << shift) - 1);
            const u128 half = u128(1) << (shift - 1);
            if (rest > half || (rest == half && (q & 1)))
                ++q;
        } // else far below one half of the last digit: 0
        if (q <= UINT64_MAX)
            return PutScaled(uint64_t(q), precision, std::signbit(value));
        // The digits of q from the last, two at a time, into the end of
        // digits; at least precision + 1 of them (leading zeros).
        char digits[48];
        char* const end = digits + sizeof(digits);
        char* first = end;
        while (q > UINT64_MAX) { // 128-bit division only for values past 10^19 / 10^precision
            *--first = char('0' + int(q % 10));
            q /= 10;
        }
        auto small = uint64_t(q);
        while (small >= 100) {
            const auto pair = unsigned(small % 100);
            small /= 100;
            first -= 2;
            std::memcpy(first, kDigitPairs + 2 * pair, 2);
        }
        if (small >= 10) {
            first -= 2;
            std::memcpy(first, kDigitPairs + 2 * small, 2);
        } else if (small != 0 || first == end) {
            *--first = char('0' + int(small));
        }
        while (end - first <= precision)
            *--first = '0';
        const size_t n = size_t(end - first);
        const size_t length = n + (precision > 0 ? 1 : 0) + (std::signbit(value) ? 1 : 0);
        if (size_t(m_End - m_Out) <= length)
            return false;
        if (std::signbit(value))
            *m_Out++ = '-';
        const size_t whole = n - size_t(precision);
        std::memcpy(m_Out, first, whole);
        m_Out += whole;
        if (precision > 0) {
            *m_Out++ = '.';
            std::memcpy(m_Out, first + whole, size_t(precision));
            m_Out += precision;
        }
        return true;
    }

    static constexpr uint64_t kPowersOf10[20] = {1,
                                                 10,
                                                 100,
                                                 1000,
                                                 10000,
                                                 100000,
                                                 1000000,
                                                 10000000,
                                                 100000000,
                                                 1000000000,
                                                 10000000000,
                                                 100000000000,
                                                 1000000000000,
                                                 10000000000000,
                                                 100000000000000,
                                                 1000000000000000,
                                                 10000000000000000,
                                                 100000000000000000,
                                                 1000000000000000000,
                                                 10000000000000000000u};

    // Writes q / 10^precision with its precision digits after the point.
    // Below 10^10 (the common case) the ten digits of q are made in two
    // independent halves and copied out in pieces of a fixed size, with no
    // branch that depends on the value; the pieces may write past the
    // number, into room that the next text takes.
    bool PutScaled(uint64_t q, int precision, bool negative)
    {
        // The number of digits before the point (at least one), without dividing.
        const uint64_t w = (q / kPowersOf10[precision]) | 1;
        const int guess = (int(std::bit_width(w)) * 1233) >> 12;
        const int wholeDigits = guess + 1 - (w < kPowersOf10[guess] ? 1 : 0);
        const size_t length =
            size_t(negative) + size_t(wholeDigits) + (precision > 0 ? size_t(precision) + 1 : 0);
        if (q >= kPowersOf10[10] || size_t(m_End - m_Out) <= length + 16)
            return PutScaledByDigit(q, precision, negative, length);
        char digits[32] = {};
        PutFive(digits, uint32_t(q / 100000));
        PutFive(digits + 5, uint32_t(q % 100000));
        char* out = m_Out;
        *out = '-';
        out += negative ? 1 : 0;
        const int wholeEnd = 10 - precision;
        std::memcpy(out, digits + wholeEnd - wholeDigits, 16);
        out += wholeDigits;
        *out = '.';
        out += precision > 0 ? 1 : 0;
        std::memcpy(out, digits + wholeEnd, 8);
        m_Out += length;
        return true;
    }
    // The five digits of v (below 100000), leading zeros included.
    static void PutFive(char* out, uint32_t v)
    {
        const uint32_t high = v / 1000, low = v % 1000;
        std::memcpy(out, kDigitPairs + 2 * high, 2);
        out[2] = char('0' + low / 100);
        std::memcpy(out + 3, kDigitPairs + 2 * (low % 100), 2);
    }
    // The same, one digit at a time from the last, for any q.
    bool PutScaledByDigit(uint64_t q, int precision, bool negative, size_t length)
    {
        if (size_t(m_End - m_Out) <= length)
            return false;
        uint64_t whole = q / kPowersOf10[precision];
        uint64_t fraction = q - whole * kPowersOf10[precision];
        char* p = m_Out + length;
        for (int i = 0; i < precision; ++i) {
            *--p = char('0' + int(fraction % 10));
            fraction /= 10;
        }
        if (precision > 0)
            *--p = '.';
        do {
            *--p = char('0' + int(whole % 10));
            whole /= 10;
        } while (whole != 0);
        if (negative)
            *--p = '-';
        m_Out += length;
        return true;
    }

    static constexpr char kDigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                          "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                          "8081828384858687888990919293949596979899";

    char* m_Begin;
    char* m_Out;
    char* m_End;
};

// The step report, formatted as the C library formats it.
int FormatStepReportTo(char* out, size_t size, const CPCLayerPropertyInfo& s, double F)
{
    FixedWriter w(out, size);
    w << "Current Point (";
    w.Fixed(double(s.CurrentPoint.x), 3) << ",";
    w.Fixed(double(s.CurrentPoint.y), 3) << ",";
    w.Fixed(double(s.CurrentPoint.z), 3) << ") | Next Point (";
    w.Fixed(double(s.NextPoint.x), 3) << ",";
    w.Fixed(double(s.NextPoint.y), 3) << ",";
    w.Fixed(double(s.NextPoint.z), 3) << ") | d1 = ";
    w.Fixed(F * s.d1, 3) << " mm | d2 = ";
    w.Fixed(F * s.d2, 3) << " mm |Ur1=";
    w.Fixed(s.Ur1, 6) << " ,Ur2=";
    w.Fixed(s.Ur2, 6) << " |Er1=";
    w.Fixed(s.Er1, 3) << " ,Er2=";
    w.Fixed(s.Er2, 3) << " | n1=";
    w.Fixed(s.n1, 3) << ",n2=";
    w.Fixed(s.n2, 3) << " | (r1=";
    w.Fixed(F * s.r1, 3) << ",t1=";
    w.Fixed(s.t1, 3) << ",p1=";
    w.Fixed(s.p1, 3) << ") |(r2=";
    w.Fixed(F * s.r2, 3) << ",t2=";
    w.Fixed(s.t2, 3) << ",p2=";
    w.Fixed(s.p2, 3) << ") ";
    return w.Length();
}

int PrintStepReportTo(char* out, size_t size, const CPCLayerPropertyInfo& s, double F)
{
    return std::snprintf(out, size,
                         "Current Point (%.3f,%.3f,%.3f) | Next Point (%.3f,%.3f,%.3f) | d1 = %.3f mm | d2 = "
                         "%.3f mm |Ur1=%f ,Ur2=%f |Er1=%.3f ,Er2=%.3f | n1=%.3f,n2=%.3f | "
                         "(r1=%.3f,t1=%.3f,p1=%.3f) |(r2=%.3f,t2=%.3f,p2=%.3f) ",
                         double(s.CurrentPoint.x), double(s.CurrentPoint.y), double(s.CurrentPoint.z),
                         double(s.NextPoint.x), double(s.NextPoint.y), double(s.NextPoint.z), F * s.d1, F * s.d2,
                         s.Ur1, s.Ur2, s.Er1, s.Er2, s.n1, s.n2, F * s.r1, s.t1, s.p1, F * s.r2, s.t2, s.p2);
}

// The CSV line with its line end as written to the file (CR LF).
int FormatCsvLineTo(char* out, size_t size, const CPCLayerPropertyInfo& s, double F)
{
    FixedWriter w(out, size);
    const double values[10] = {double(s.NextPoint.x), double(s.NextPoint.y), double(s.NextPoint.z), F * s.r2,
                               F * s.d2, s.t2, s.p2, s.Er2, s.Ur2, s.n2};
    for (int i = 0; i < 10; ++i)
        w.Fixed(values[i], 3) << (i < 9 ? std::string_view(",") : std::string_view("\r\n"));
    return w.Length();
}

int PrintCsvLineTo(char* out, size_t size, const CPCLayerPropertyInfo& s, double F)
{
    return std::snprintf(out, size, "%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f\r\n", double(s.NextPoint.x),
                         double(s.NextPoint.y), double(s.NextPoint.z), F * s.r2, F * s.d2, s.t2, s.p2, s.Er2, s.Ur2,
                         s.n2);
}

// The C locale: the texts have a decimal point whatever the user's locale.
locale_t ClassicLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return c;
}

// Formats into a stack buffer with the writer and hands the text to take
// (pointer and length) from there; a text too long for it (only values of
// hundreds of digits make one) goes through the C library in the C locale,
// into the heap.
template <class Fast, class Format, class Take>
void Formatted(Fast fast, Format format, Take take)
{
    char buffer[640];
    int n = fast(buffer, sizeof(buffer));
    if (n >= 0) {
        take(buffer, qsizetype(n));
        return;
    }
    struct ThreadLocale {
        locale_t Previous = uselocale(ClassicLocale());
        ~ThreadLocale() { uselocale(Previous); }
    } cLocale;
    n = format(buffer, sizeof(buffer));
    if (n < 0) {
        take(buffer, 0);
        return;
    }
    if (size_t(n) < sizeof(buffer)) {
        take(buffer, qsizetype(n));
        return;
    }
    QByteArray big(n, Qt::Uninitialized);
    format(big.data(), size_t(n) + 1);
    take(big.constData(), big.size());
}

template <class Fast, class Format>
QByteArray Formatted(Fast fast, Format format)
{
    QByteArray out;
    Formatted(fast, format, [&](const char* text, qsizetype n) { out = QByteArray(text, n); });
    return out;
}

} // namespace

QString CSimulationRun::FormatStepReport(const CPCLayerPropertyInfo& s, double F)
{
    QString text;
    Formatted([&](char* out, size_t size) { return FormatStepReportTo(out, size, s, F); },
              [&](char* out, size_t size) { return PrintStepReportTo(out, size, s, F); },
              [&](const char* out, qsizetype n) { text = QString::fromLatin1(out, n); });
    return text;
}

QString CSimulationRun::FormatCsvLine(const CPCLayerPropertyInfo& s, double F)
{
    QByteArray line = Formatted([&](char* out, size_t size) { return FormatCsvLineTo(out, size, s, F); },
                                 [&](char* out, size_t size) { return PrintCsvLineTo(out, size, s, F); });
    line.chop(2);
    return QString::fromLatin1(line + "\n");
}

// ---- commands --------------------------------------------------------------

void CSimulationRun::OnButtonStartSimulation()
{
    if (m_Settings.ExperimentType == 0) {
        AfxMessageBox(QStringLiteral("Select the Experiment Type"));
        return;
    }
    if (m_bWorkerActive.load())
        return; // Start is disabled while a worker exists
    try {
        m_Hooks.ReadExperimentCombo(m_strExperimentName, m_nAddinSessionID);
        // The combo box may stand on its placeholder: that is no experiment
        // either, and no worker is started for it.
        if (m_Settings.ExperimentType == 0 && m_nAddinSessionID < 0) {
            AfxMessageBox(QStringLiteral("Select the Experiment Type"));
            return;
        }
        PrepareSimulationOutputs();
        StopRequested = false;
        JoinEndedWorker();
        m_bWorkerActive = true;
        try {
            m_pSimulationThread = std::make_unique<std::thread>([this] { StartSimulationThreadRoutine(); });
        } catch (...) {
            m_bWorkerActive = false;
            throw;
        }
        return;
    } catch (const CSimulationTextError& e) {
        AfxMessageBox(e.Text);
    } catch (const CException& e) {
        AfxMessageBox(e.GetErrorMessage().left(255));
    } catch (...) {
        AfxMessageBox(QStringLiteral("Same Unknown error Occured"));
    }
    // Nothing of a failed preparation stays open.
    CloseLogFile();
    if (m_bRecorderStarted) {
        m_bRecorderStarted = false;
        m_Recorder.StopVideoRecording();
    }
    m_pRunMaterial.reset();
}

void CSimulationRun::StopSimulation()
{
    if (!m_bWorkerActive.load())
        return;
    if (m_nAddinSessionID < 0) {
        {
            std::lock_guard guard(m_StopLock);
            StopRequested = true;
        }
        m_StopSignal.notify_all();
        return;
    }
    // The add-in's run lasts as long as its OnStartSimulation; ask it to end.
    AddinEvents().FireOnStopSimulation(m_nAddinSessionID, m_strExperimentName);
}

bool CSimulationRun::RequestClose()
{
    if (!m_bWorkerActive.load()) {
        JoinEndedWorker();
        return true;
    }
    StopSimulation();
    return false;
}

void CSimulationRun::JoinEndedWorker()
{
    // A worker that has cleared its flag has nothing left to do but return.
    if (m_pSimulationThread && !m_bWorkerActive.load()) {
        if (m_pSimulationThread->joinable())
            m_pSimulationThread->join();
        m_pSimulationThread.reset();
    }
}

int32_t CSimulationRun::Switch(const int32_t& value) const
{
    // The user-interface thread may change a switch during the run; read it whole.
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(value)).load(std::memory_order_relaxed);
}

// ---- preparation (user-interface thread) ------------------------------------

void CSimulationRun::PrepareSimulationOutputs()
{
    const QString documentPath = m_Hooks.DocumentPath();
    const bool addin = m_nAddinSessionID >= 0;
    m_pRunMaterial = m_Settings.Material;
    m_bRecorderStarted = false;

    if (m_Settings.LogToCSVFileStatus) {
        const QString csvPath = CsvPathFor(documentPath);
        {
            std::lock_guard guard(m_LogLock);
            if (m_LogFile.isOpen())
                m_LogFile.close();
            m_LogBuffer.clear();
            m_bLogWriteFailed = false;
            m_strLogError.clear();
            if (csvPath.isEmpty())
                throw CSimulationTextError{kCsvFailure};
            m_LogFile.setFileName(csvPath);
            if (!m_LogFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
                throw CSimulationTextError{kCsvFailure};
            m_strLogFilePath = QFileInfo(csvPath).absoluteFilePath();
        }
        if (addin)
            AddinEvents().FireOnInitializeLogFileInfo(m_nAddinSessionID, m_strExperimentName);
        else if (m_Settings.ExperimentType == 1)
            WriteLogText(QString::fromLatin1(kCsvHeader));
    }

    if (!m_Settings.DisplayRealTimeGraphStatus) {
        SimulationOutputHost().ResetGraphs();
    } else if (!addin) {
        if (m_Settings.ExperimentType == 1)
            SetupRealTimeGraphs();
        m_PlotHistory.Clear();
    } else {
        AddinEvents().FireOnInitializeSimulationGraph(m_nAddinSessionID, m_strExperimentName);
    }

    if (m_Settings.RecordSimulationAsVideoStatus) {
        if (addin)
            AddinEvents().FireOnInitializeSimulationVideoRecording(m_nAddinSessionID, m_strExperimentName);
        const CVideoRecordingInfo recording = SimulationOutputHost().GetVideoRecordingSettings();
        QString videoPath = documentPath;
        videoPath.replace(QLatin1String(".tvl"), QStringLiteral(".") + recording.m_strVideoFormat);
        m_bRecorderStarted = m_Recorder.StartVideoRecording(videoPath, documentPath, recording);
    }
}

void CSimulationRun::SetupRealTimeGraphs()
{
    m_RayStep.m_StepInfo.Clear();
    ISimulationOutputHost& host = SimulationOutputHost();
    host.ResetGraphs();
    host.CreateGraphs(4, 0);
    const CPolygonCrystalPropertyBase* material = m_Settings.Material.get();
    for (int i = 0; i < 4; ++i) {
        const bool shown = material ? material->GraphSeriesFlags[i] != 0 : false;
        host.SetupGraph(i, QString(), QStringLiteral("Distance(mm)"), QString::fromLatin1(kGraphs[i].YTitle), shown);
        host.Set2dAxisRange(i, 1, 0.0, 60.0);
        host.Set2dAxisRange(i, 0, 0.0, kGraphs[i].YMax);
    }
    host.LayoutGraphs();
}

// ---- the worker ------------------------------------------------------------

void CSimulationRun::StartSimulationThreadRoutine()
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bool failed = true;
    try {
        RunSelectedExperiment();
        failed = false;
    } catch (const CSimulationTextError& e) {
        ReportRunFailure(e.Text, e.ToStatusList);
    } catch (const std::bad_alloc& e) {
        // The budget refused a store, or memory ran out anyway: the run ends
        // and lets go of its plot history; the program goes on.
        const bool budgetReached =
            dynamic_cast<const tvmem::CRunMemoryExhausted*>(&e) && !tvmem::RunMemory().OutOfMemory();
        m_PlotHistory.Clear();
        ReportRunFailure(MemoryLimitText(budgetReached), true);
    } catch (...) {
        ReportRunFailure(QStringLiteral("Unknown Error @ StartSimulation Thread Routine"), false);
    }
    // The last lines of the log reach the file only now (while the window
    // takes the last reports): a run that ended well but whose log could not
    // be written out is a failed run.
    bool logWritten = false;
    QString logFailure;
    try {
        logWritten = CloseLogFile(&logFailure);
    } catch (...) {
    }
    // The run is over for the window too only once it has taken every
    // graph update handed to it.
    WaitForHandOvers();
    if (!logWritten && !failed)
        ReportRunFailure(logFailure.isEmpty() ? QStringLiteral("Unknown Error @ StartSimulation Thread Routine")
                                              : logFailure,
                         !logFailure.isEmpty());
    FinishSimulationOutputs();
    CoUninitialize();
    m_bWorkerActive = false;
    // Tell the view on its own thread; it may now join this thread or close.
    // (The owner joins this thread before the notifier goes away.)
    QueueCallTo(
        m_pNotifier.get(),
        [this] {
            // A run that is being destroyed waits for this in a loop of its own.
            if (m_bDestroying.load()) {
                if (m_pEndLoop)
                    m_pEndLoop->quit();
                return;
            }
            // A run started again before this arrived tells its own end.
            if (m_bWorkerActive.load())
                return;
            JoinEndedWorker();
            m_Hooks.OnSimulationEnded();
        });
}

void CSimulationRun::RunSelectedExperiment()
{
    if (m_nAddinSessionID >= 0) {
        AddinEvents().FireOnStartSimulation(m_nAddinSessionID, m_strExperimentName);
        return;
    }
    PostThreadMessage(THREADMSG_RESET_ALL);
    switch (Switch(m_Settings.ExperimentType)) {
    case 1:
        RunPolygonCrystalExperiment();
        return;
    case 2:
        AfxMessageBox(QStringLiteral("Coupler"));
        return;
    default:
        throw CSimulationTextError{QStringLiteral("Error In Simulation .No Experimtent Selected. ")};
    }
}

void CSimulationRun::RunPolygonCrystalExperiment()
{
    const bool threeD = Switch(m_Settings.VisualizationMode) != 0;
    switch (Switch(m_Settings.CrystalMode)) {
    case 1:
        switch (Switch(m_Settings.GeometryType)) {
        case 1:
            if (threeD)
                RunPolygonCrystalSimulation();
            return;
        case 2:
            RunPolygonCrystalSimulation();
            return;
        default:
            throw CSimulationTextError{QStringLiteral("Error In Simulation .Geometry Not Implemented ")};
        }
    case 2:
        if (!threeD) {
            AfxMessageBox(QStringLiteral("2D Mode Not Implemented"));
            return;
        }
        RunPolygonCrystalSimulation();
        return;
    case 3:
        throw CSimulationTextError{QStringLiteral("Error In Simulation .ThinFilmMode Not Implemented ")};
    default:
        throw CSimulationTextError{QStringLiteral("Error In Simulation .PolygonCrystalMode Not Implemented ")};
    }
}

void CSimulationRun::RunPolygonCrystalSimulation()
{
    const auto* material = dynamic_cast<const CFerroElectroFluidProperty*>(m_pRunMaterial.get());
    if (!material)
        throw std::logic_error("the fluid modes always hold a fluid record");
    const CLightSource& lightSource = m_Settings.LightSource;
    const int32_t geometryType = Switch(m_Settings.GeometryType);

    const vector origin(0.0f, 0.0f, 0.0f);
    m_RayStep.m_OriginPoint = origin;
    m_Path.Clear(origin);
    // What earlier runs keep stays charged; this run is ended by its own.
    tvmem::CRunMemoryBudget& budget = tvmem::RunMemory();
    budget.Rearm();
    // The messages on their way to the window, and the texts' buffers that
    // come back from it, are bounded in number; their most is set aside for
    // as long as the run steps.
    tvmem::CRunMemoryCharge messages;
    messages.AddOrThrow(kMessageBytes);
    // The texts' buffers come back to the worker once the window is done
    // with them (the pool goes after the batch's last hand-over).
    CThreadTextPool texts;
    // The step reports reach the window in batches (the batch goes ahead of
    // each graph hand-over and before each pause).
    CThreadMessageBatch batch;
    m_pTexts = &texts;
    struct Unset {
        CThreadTextPool*& Pool;
        ~Unset() { Pool = nullptr; }
    } unset{m_pTexts};
    vector P = origin;
    bool batching = false;
    for (uint32_t step = 0; !StopRequested.load(); ++step) {
        // A store of the window's that went past the budget, or memory that
        // ran out there, ends the run here.
        if (budget.Reached())
            throw tvmem::CRunMemoryExhausted();
        const vector Q = m_RayStep.ComputeNextPoint(P, *material, lightSource, geometryType);
        m_Path.Append(Q);
        P = Q;
        m_Hooks.InvalidateView();
        ReportStep(*material);
        // Reports switched off meanwhile leave nothing waiting for long (a
        // look every 32 steps of a run without pause is soon enough).
        if (step % 32 == 0)
            CThreadMessageBatch::FlushIfDue();
        const int32_t interval = std::atomic_ref<int32_t>(const_cast<int32_t&>(material->SimulationInterval)).load();
        // Lines gather in the log's buffer only while the run does not pause:
        // at a paced run each step's line is in the file before the pause.
        // Without pause, the age of the oldest waiting line is looked at
        // every 64 steps.
        if (interval != 0 || !batching || step % 64 == 0) {
            std::lock_guard guard(m_LogLock);
            m_bLogBatching = batching = interval == 0;
            // Lines that waited long enough go too, also when this step wrote none.
            if ((!m_bLogBatching || LogBufferDueLocked()) && m_LogFile.isOpen() && !FlushLogBufferLocked())
                throw CSimulationTextError{LogWriteFailureText(), true};
        }
        // A recorder that ended by itself has failed to write its file: the
        // run stops too (looked at every 4,096 steps of a run without pause).
        if (m_bRecorderStarted && (interval != 0 || step % 4096 == 0)) {
            int exitCode = 0;
            if (m_Recorder.FailedMeanwhile(exitCode))
                throw CSimulationTextError{
                    QStringLiteral("The simulation stopped: the screen recorder ended while writing %1 (exit code %2).")
                        .arg(QDir::toNativeSeparators(m_Recorder.OutputPath()))
                        .arg(exitCode),
                    true};
        }
        if (interval != 0)
            CThreadMessageBatch::Flush();
        Pause(interval);
    }
}

void CSimulationRun::Pause(int32_t interval)
{
    // Taken as unsigned: -1 is the infinite wait, which only a stop ends.
    const auto ms = static_cast<uint32_t>(interval);
    if (ms == 0)
        return;
    std::unique_lock guard(m_StopLock);
    if (ms == UINT32_MAX) {
        m_bPausedUntilStop = true;
        m_StopSignal.wait(guard, [this] { return StopRequested.load(); });
        m_bPausedUntilStop = false;
    } else
        m_StopSignal.wait_for(guard, std::chrono::milliseconds(ms), [this] { return StopRequested.load(); });
}

void CSimulationRun::ReportStep(const CFerroElectroFluidProperty& material)
{
    if (Switch(m_Settings.DisplayExpParamStatus)) {
        const CPCLayerPropertyInfo& s = m_RayStep.m_StepInfo;
        const double F = material.ScreenMappingFactor;
        Formatted([&](char* out, size_t size) { return FormatStepReportTo(out, size, s, F); },
                  [&](char* out, size_t size) { return PrintStepReportTo(out, size, s, F); },
                  [&](const char* text, qsizetype n) { PostText(THREADMSG_ADD_OPERATION_STATUS, text, n); });
    }
    // (Whether the log is open is asked where the line is written, under the
    // log's lock.)
    if (Switch(m_Settings.LogToCSVFileStatus))
        LogStepToCsv(material);
    if (Switch(m_Settings.DisplayRealTimeGraphStatus))
        AddPlotPoint(material);
}

void CSimulationRun::LogStepToCsv(const CFerroElectroFluidProperty& material)
{
    if (Switch(m_Settings.ExperimentType) != 1)
        return;
    const CPCLayerPropertyInfo& step = m_RayStep.m_StepInfo;
    const double F = material.ScreenMappingFactor;
    // Formatted on the stack and copied straight into the log's buffer.
    Formatted([&](char* out, size_t size) { return FormatCsvLineTo(out, size, step, F); },
              [&](char* out, size_t size) { return PrintCsvLineTo(out, size, step, F); },
              [&](const char* line, qsizetype n) {
                  std::lock_guard guard(m_LogLock);
                  if (!m_LogFile.isOpen())
                      return;
                  AppendLogLocked(line, n);
                  if (m_bLogWriteFailed)
                      throw CSimulationTextError{LogWriteFailureText(), true};
              });
}

void CSimulationRun::AddPlotPoint(const CFerroElectroFluidProperty& material)
{
    m_PlotHistory.Add(m_RayStep.m_StepInfo);
    // "Plot Data Points Count =%d", made in one piece.
    char text[48] = "Plot Data Points Count =";
    constexpr int prefix = sizeof("Plot Data Points Count =") - 1;
    const auto r = std::to_chars(text + prefix, text + sizeof(text), static_cast<int>(m_PlotHistory.size()));
    PostStatusText(std::string_view(text, size_t(r.ptr - text)));
    UpdateRealTimeGraphs(material);
}

void CSimulationRun::UpdateRealTimeGraphs(const CFerroElectroFluidProperty& material)
{
    const size_t n = m_PlotHistory.size();
    if (n < 2 || n % 10 != 0)
        return;
    const double F = std::atomic_ref<double>(const_cast<double&>(material.ScreenMappingFactor)).load();
    std::vector<std::unique_ptr<CThreadMsgData>> blocks;
    blocks.reserve(4);
    for (int graph = 0; graph < 4; ++graph) {
        // Each block holds the graph's first n rows: rows already written
        // never change, so the graph takes only those it does not show yet.
        auto block = std::make_unique<CThreadMsgGraphData>(graph);
        block->ChartData.vt = VT_UNKNOWN;
        block->ChartData.punkVal = CreateChartRowSource(m_PlotHistory.Columns, m_PlotHistory.Id, graph, F, n);
        blocks.push_back(std::move(block));
    }
    // Graphs 0 to 3 in order, behind the step's reports. The run goes on
    // while the window takes them, unless it is far behind already: then it
    // waits for the window, asleep.
    HandOverThreadMessages(THREADMSG_GRAPH_DATA, std::move(blocks));
}

void CSimulationRun::PostStatusText(std::string_view latin1)
{
    PostText(THREADMSG_STATUS_PANE1, latin1.data(), qsizetype(latin1.size()));
}

void CSimulationRun::PostText(int32_t code, const char* latin1, qsizetype size)
{
    if (m_pTexts)
        m_pTexts->PostText(code, latin1, size);
    else
        PostThreadText(code, QString::fromLatin1(latin1, size));
}

// ---- finishing (worker) -----------------------------------------------------

void CSimulationRun::FinishSimulationOutputs()
{
    try {
        CloseLogFile();
    } catch (...) {
    }
    m_PlotHistory.Clear();
    if (m_bRecorderStarted) {
        m_bRecorderStarted = false;
        m_Recorder.StopVideoRecording();
    }
    m_pRunMaterial.reset();
}

bool CSimulationRun::CloseLogFile(QString* failure)
{
    std::lock_guard guard(m_LogLock);
    bool written = true;
    if (m_LogFile.isOpen()) {
        written = FlushLogBufferLocked() && m_LogFile.flush();
        if (!written && failure)
            *failure = LogWriteFailureText();
        m_LogFile.close();
    }
    m_LogBuffer.clear();
    m_LogBuffer.squeeze();
    m_bLogWriteFailed = false;
    m_bLogBatching = false;
    return written;
}

void CSimulationRun::AppendLogLocked(const QByteArray& bytes) { AppendLogLocked(bytes.constData(), bytes.size()); }

void CSimulationRun::AppendLogLocked(const char* bytes, qsizetype size)
{
    if (m_bLogWriteFailed)
        return;
    if (m_LogBuffer.isEmpty()) {
        m_LogBufferSince = std::chrono::steady_clock::now();
        if (m_LogBuffer.capacity() < kLogBufferSize)
            m_LogBuffer.reserve(kLogBufferSize + 1024);
    }
    m_LogBuffer.append(bytes, size);
    // The age of the oldest line is checked by the step loop, once a step.
    if (m_LogBuffer.size() >= kLogBufferSize)
        FlushLogBufferLocked();
}

bool CSimulationRun::LogBufferDueLocked() const
{
    return !m_LogBuffer.isEmpty() && std::chrono::steady_clock::now() - m_LogBufferSince >= kLogBufferMaxAge;
}

bool CSimulationRun::FlushLogBufferLocked()
{
    if (m_LogBuffer.isEmpty() || m_bLogWriteFailed)
        return !m_bLogWriteFailed;
    // Written straight to the file, so that a write that stops part-way is
    // seen with its reason: a disk that fills up on the way leaves part of
    // the buffer in the file, which is then cut back to the end of its last
    // whole line, so that every line in it is whole.
    const int fd = m_LogFile.handle();
    const off_t start = ::lseek(fd, 0, SEEK_CUR);
    const char* const data = m_LogBuffer.constData();
    const qsizetype size = m_LogBuffer.size();
    qsizetype done = 0;
    int error = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size_t(size - done));
        if (n > 0) {
            done += qsizetype(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            error = n < 0 ? errno : EIO;
            break;
        }
    }
    if (error != 0) {
        m_bLogWriteFailed = true;
        m_strLogError = qt_error_string(error);
        const qsizetype lastEnd = done > 0 ? m_LogBuffer.lastIndexOf('\n', done - 1) : -1;
        if (start >= 0 && lastEnd + 1 != done) {
            const off_t keep = start + off_t(lastEnd + 1);
            if (::ftruncate(fd, keep) == 0)
                ::lseek(fd, keep, SEEK_SET);
        }
    }
    m_LogBuffer.resize(0); // keeps its storage for the next lines
    return !m_bLogWriteFailed;
}

// ---- plot history ----------------------------------------------------------

void CSimulationRun::PlotHistory::Add(const CPCLayerPropertyInfo& step)
{
    if (!Columns) {
        Columns = std::make_shared<CPlotColumns>();
        Id = NewPlotHistoryId();
    }
    Columns->R2.push_back(step.r2);
    for (int graph = 0; graph < 4; ++graph)
        Columns->Y[graph].push_back(GraphY(step, graph));
}

void CSimulationRun::PlotHistory::Clear()
{
    Columns.reset();
    Id = 0;
}

// ---- path and log access ------------------------------------------------------

bool CSimulationRun::WriteLogText(const QString& text)
{
    const QByteArray bytes = LogBytes(text);
    std::lock_guard guard(m_LogLock);
    if (!m_LogFile.isOpen())
        return false;
    AppendLogLocked(bytes);
    // Outside a run that steps without pause, a text is in the file at once.
    if (!m_bLogBatching)
        FlushLogBufferLocked();
    return !m_bLogWriteFailed;
}

QString CSimulationRun::LogWriteFailureText() const
{
    return QStringLiteral("The simulation stopped: the CSV log file %1 could not be written (%2). Every line written "
                          "before is in the file.")
        .arg(QDir::toNativeSeparators(m_strLogFilePath),
             m_strLogError.isEmpty() ? QStringLiteral("unknown error") : m_strLogError);
}

bool CSimulationRun::IsLogOpen() const
{
    std::lock_guard guard(m_LogLock);
    return m_LogFile.isOpen();
}

bool CSimulationRun::OpenLogFile(const QString& path)
{
    std::lock_guard guard(m_LogLock);
    if (m_LogFile.isOpen()) {
        FlushLogBufferLocked();
        m_LogFile.close();
    }
    m_LogBuffer.clear();
    m_bLogWriteFailed = false;
    m_strLogError.clear();
    if (path.isEmpty())
        return false;
    m_LogFile.setFileName(path);
    if (!m_LogFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return false;
    m_strLogFilePath = QFileInfo(path).absoluteFilePath();
    return true;
}

QString CSimulationRun::LogFilePath() const
{
    std::lock_guard guard(m_LogLock);
    return m_strLogFilePath;
}
