// A getter's latency while other clients flood a client's server: five
// clients each keep a call of a 10 MB text in flight
// (IExperiment.WriteToCSVLogFile, which fails at once without a log) for the
// whole run, while another client calls get_SimulationState every 10 ms.
// The bare reference is the same flood and getter against a trivial echo
// service on the same bus (what the bus and its library cost alone); the
// program's getter without a flood is shown too. Prints the getters'
// p50/p99/max, the flood's calls served and refused, and the program's
// resident memory (at the start, its highest during the flood, after).
//
//   tv_bench_bus_flood [seconds=30] [clients=5] [in flight per client=1]
//
// Each client is a process of its own (the bench runs itself for them), so
// that no client waits on another's marshalling.
#include "BenchServer.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace {

const QString kName = QStringLiteral("org.tarvelin.Tarvelin");
const QString kExperiment = QStringLiteral("org.tarvelin.IExperiment");

struct Latencies {
    std::vector<double> ms;
    int failed = 0;
    void Print(const char* what) const
    {
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        if (s.empty()) {
            std::printf("%-28s no calls\n", what);
            return;
        }
        const auto at = [&](double q) { return s[std::min(s.size() - 1, size_t(q * double(s.size())))]; };
        std::printf("%-28s %6zu calls  p50 %7.2f ms  p99 %7.2f ms  max %7.2f ms  failed %d\n", what, s.size(),
                    at(0.5), at(0.99), s.back(), failed);
    }
};

// The call of the getter and of a flooding client: to the program (an
// experiment object of the client's own), or to the echo service, the bare
// reference, which answers every call at once.
QDBusMessage CallOf(const QDBusConnection& c, bool echo, bool flood)
{
    if (echo)
        return QDBusMessage::createMethodCall(QStringLiteral("org.tarvelin.BenchEcho"), QStringLiteral("/Echo"),
                                              QStringLiteral("org.tarvelin.Echo"), QStringLiteral("Ping"));
    const QString exp = CBenchServer::CreateObject(c, QStringLiteral("Tarvelin.Experiment"), 20000);
    return QDBusMessage::createMethodCall(kName, exp, kExperiment,
                                          flood ? QStringLiteral("WriteToCSVLogFile")
                                                : QStringLiteral("get_SimulationState"));
}

// A child process: the getter, every 10 ms for `seconds`; prints its
// latencies in ms, one a line, and "failed <n>".
int RunGetter(const QString& address, int seconds, bool echo)
{
    QDBusConnection c = QDBusConnection::connectToBus(address, QStringLiteral("getter"));
    const QDBusMessage get = CallOf(c, echo, false);
    int failed = 0;
    QElapsedTimer all;
    all.start();
    while (all.elapsed() < seconds * 1000) {
        QElapsedTimer t;
        t.start();
        const QDBusMessage r = c.call(get, QDBus::Block, 20000);
        std::printf("%.3f\n", double(t.nsecsElapsed()) / 1e6);
        if (r.type() != QDBusMessage::ReplyMessage)
            ++failed;
        QThread::msleep(10);
    }
    std::printf("failed %d\n", failed);
    return 0;
}

// A child process: one flooding client keeping `inFlight` calls of a 10 MB
// text going for `seconds`; prints "served <n> refused <n> other <n>".
int RunFlood(QCoreApplication& app, const QString& address, int seconds, int inFlight, bool echo)
{
    QDBusConnection c = QDBusConnection::connectToBus(address, QStringLiteral("flood"));
    const QDBusMessage call = CallOf(c, echo, true);
    const QString text(10 * 1024 * 1024, u'x');
    int served = 0, refused = 0, other = 0;
    bool flooding = true;
    std::function<void()> send = [&] {
        if (!flooding)
            return;
        QDBusMessage m = call;
        m.setArguments({text});
        auto* w = new QDBusPendingCallWatcher(c.asyncCall(m, 60000));
        QObject::connect(w, &QDBusPendingCallWatcher::finished, [&, w] {
            const QString message = w->reply().errorMessage();
            if (message.startsWith(QStringLiteral("0x80004005")) || !w->isError())
                ++served;
            else if (message.startsWith(QStringLiteral("0x8001010A")) ||
                     message.startsWith(QStringLiteral("0x8007000E")))
                ++refused;
            else
                ++other;
            w->deleteLater();
            send();
        });
    };
    for (int k = 0; k < inFlight; ++k)
        send();
    QTimer::singleShot(seconds * 1000, [&] {
        flooding = false;
        app.quit();
    });
    app.exec();
    std::printf("served %d refused %d other %d\n", served, refused, other);
    return 0;
}

Latencies ReadGetter(QProcess& p)
{
    Latencies out;
    p.waitForFinished(-1);
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        if (line.startsWith("failed "))
            out.failed = line.mid(7).toInt();
        else if (!line.isEmpty())
            out.ms.push_back(line.toDouble());
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QStringLiteral("--getter"))
        return RunGetter(args.value(2), args.value(3).toInt(), args.value(4) == QStringLiteral("echo"));
    if (args.value(1) == QStringLiteral("--flood"))
        return RunFlood(app, args.value(2), args.value(3).toInt(), args.value(4).toInt(),
                        args.value(5) == QStringLiteral("echo"));

    const int seconds = argc > 1 ? std::max(3, atoi(argv[1])) : 30;
    const int clients = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const int inFlight = argc > 3 ? std::max(1, atoi(argv[3])) : 1;
    CBenchServer server;
    QProcess echo;
    if (!server.StartWithEcho(echo, QStringLiteral(TV_ECHO)))
        return 1;
    // One object kept for the whole run, so the server stays.
    QDBusConnection keeper = server.Connect(QStringLiteral("bench-keeper"));
    CBenchServer::CreateObject(keeper, QStringLiteral("Tarvelin.Experiment"), 20000);
    const QString address = server.Environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    const QString self = QCoreApplication::applicationFilePath();
    const double rssStart = CBenchServer::ResidentMiB(server.ProgramPid());

    struct Phase {
        Latencies getter;
        int served = 0, refused = 0, other = 0;
        double rssHigh = 0;
    };
    auto run = [&](const QString& target, int floodClients) {
        Phase out;
        std::vector<std::unique_ptr<QProcess>> floods;
        for (int i = 0; i < floodClients; ++i) {
            floods.push_back(std::make_unique<QProcess>());
            floods.back()->start(self, {QStringLiteral("--flood"), address, QString::number(seconds + 1),
                                        QString::number(inFlight), target});
        }
        if (floodClients > 0)
            QThread::msleep(1000);
        QProcess getter;
        getter.start(self, {QStringLiteral("--getter"), address, QString::number(seconds - 1), target});
        QElapsedTimer t;
        t.start();
        while (getter.state() != QProcess::NotRunning && t.elapsed() < (seconds + 60) * 1000) {
            out.rssHigh = std::max(out.rssHigh, CBenchServer::ResidentMiB(server.ProgramPid()));
            getter.waitForFinished(250);
        }
        out.getter = ReadGetter(getter);
        for (auto& p : floods) {
            p->waitForFinished(-1);
            const QList<QByteArray> words = p->readAllStandardOutput().simplified().split(' ');
            out.served += words.value(1).toInt();
            out.refused += words.value(3).toInt();
            out.other += words.value(5).toInt();
        }
        return out;
    };
    const Phase quiet = run(QStringLiteral("program"), 0);
    const Phase flooded = run(QStringLiteral("program"), clients);
    QThread::msleep(2000);
    const double rssAfter = CBenchServer::ResidentMiB(server.ProgramPid());
    const Phase bare = run(QStringLiteral("echo"), clients);
    echo.terminate();
    echo.waitForFinished(5000);

    std::printf("%d clients, each with %d call(s) of a 10 MB text in flight, for %d s:\n", clients, inFlight,
                seconds);
    quiet.getter.Print("program getter, no flood");
    flooded.getter.Print("program getter, flood");
    bare.getter.Print("echo getter, flood (bare)");
    std::printf("program flood: %d served, %d refused at once, %d other; echo flood: %d answered\n",
                flooded.served, flooded.refused, flooded.other, bare.served);
    std::printf("program resident memory: %.1f MiB at the start, %.1f MiB at most during the flood, %.1f MiB after\n",
                rssStart, flooded.rssHigh, rssAfter);
    std::printf("server %s\n", server.ProgramRunning() ? "still running" : "GONE");
    return flooded.getter.failed == 0 && server.ProgramRunning() ? 0 : 1;
}
