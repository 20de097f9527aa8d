// Round trip of a simple member from an outside process
// (IApplicationDocument.get_LogToCSVFileStatus on a client's server), next to
// a bare call of a trivial echo service on the same private bus, alternating
// in rounds so both see the same machine: p50 and p99 latency, calls per
// second, and the ratio of the two.
//
//   tv_bench_bus_roundtrip [calls=20000]
#include "BenchServer.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>

#include <algorithm>
#include <vector>

namespace {

// us holds one latency per call in microseconds. seconds adds up the wall time of every Measure
// round fed into this series.
struct Series {
    std::vector<double> us;
    double seconds = 0;
    void Print(const char* what) const
    {
        std::vector<double> s = us;
        std::sort(s.begin(), s.end());
        // Takes the sorted index q·size, clamped to the last element. With 2000 samples, p50 is
        // index 1000 and p99 is index 1980.
        const auto at = [&](double q) { return s[std::min(s.size() - 1, size_t(q * double(s.size())))]; };
        // Throughput is the sample count divided by the summed round time, not by the sum of the
        // per-call latencies.
        std::printf("%-34s p50 %7.1f us  p99 %7.1f us  %8.0f calls/s\n", what, at(0.5), at(0.99),
                    double(s.size()) / seconds);
    }
};

// Makes n blocking calls and times each one. It returns false at the first non-reply, and in that
// case out.seconds is left unchanged.
bool Measure(const QDBusConnection& c, const QDBusMessage& call, int n, Series& out)
{
    QElapsedTimer all;
    all.start();
    for (int i = 0; i < n; ++i) {
        QElapsedTimer t;
        t.start();
        const QDBusMessage r = c.call(call, QDBus::Block, 10000);
        out.us.push_back(double(t.nsecsElapsed()) / 1000.0);
        if (r.type() != QDBusMessage::ReplyMessage) {
            std::fprintf(stderr, "call failed: %s\n", qPrintable(r.errorMessage()));
            return false;
        }
    }
    // Uses +=, so the ten rounds of one series add up to a single throughput figure.
    out.seconds += double(all.nsecsElapsed()) / 1e9;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int calls = argc > 1 ? std::max(100, atoi(argv[1])) : 20000;
    CBenchServer server;
    QProcess echo;
    if (!server.StartWithEcho(echo, QStringLiteral(TV_ECHO)))
        return 1;

    QDBusConnection c = server.Connect(QStringLiteral("bench-client"));
    const QString path = CBenchServer::CreateObject(c, QStringLiteral("Tarvelin.ApplicationDocument"));
    const QDBusMessage member = QDBusMessage::createMethodCall(
        QStringLiteral("org.tarvelin.Tarvelin"), path, QStringLiteral("org.tarvelin.IApplicationDocument"),
        QStringLiteral("get_LogToCSVFileStatus"));
    const QDBusMessage ping = QDBusMessage::createMethodCall(QStringLiteral("org.tarvelin.BenchEcho"),
                                                             QStringLiteral("/Echo"), QStringLiteral("org.tarvelin.Echo"),
                                                             QStringLiteral("Ping"));
    Series typed, bare;
    // Warm-up, then alternating rounds.
    Series warm;
    // The warm series is thrown away; it only primes both paths before the measured rounds.
    if (!Measure(c, member, 500, warm) || !Measure(c, ping, 500, warm))
        return 1;
    const int rounds = 10;
    // Ten rounds each run calls/10 pings, then calls/10 member calls. For example, 20000 gives
    // 2000 per round and 20000 samples per series; 105 gives 10 per round, so the remainder is
    // dropped.
    for (int r = 0; r < rounds; ++r) {
        if (!Measure(c, ping, calls / rounds, bare) || !Measure(c, member, calls / rounds, typed))
            return 1;
    }
    bare.Print("bare ping (echo service)");
    typed.Print("get_LogToCSVFileStatus");
    std::vector<double> a = typed.us, b = bare.us;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    // The first ratio is the typed median over the bare median. The second is bare calls/s over
    // typed calls/s. In both, a value above 1 means the typed member is slower.
    std::printf("ratio p50 %.2f  calls/s %.2f (goal: within 2x, at least 5000 calls/s)\n", a[a.size() / 2] / b[b.size() / 2],
                (double(b.size()) / bare.seconds) / (double(a.size()) / typed.seconds));
    // The echo helper is stopped, and the program waits up to 5 s for it to exit.
    echo.terminate();
    echo.waitForFinished(5000);
    return 0;
}
