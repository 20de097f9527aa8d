// 10,000 malformed calls to a client's server from outside: wrong
// signatures, unknown paths, members and DISPIDs, VARIANTs of every wrong
// type, 10 MB strings, calls on released objects and clients that leave
// while their call is under way. Every call must get a D-Bus error, the
// server must stay up, and its resident memory must come back to where it
// was after a warm-up round of the same calls.
//
//   tv_bench_bus_malformed [calls=10000]
#include "BenchServer.h"
#include "tests/support/BusArguments.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <functional>
#include <vector>

namespace {

using tvtest::Av;

const QString kName = QStringLiteral("org.tarvelin.Tarvelin");

// Builds a call to the service named kName. An empty args list sends a message with no body
// arguments.
QDBusMessage Method(const QString& path, const QString& itf, const QString& member, const QList<QVariant>& args = {})
{
    QDBusMessage m = QDBusMessage::createMethodCall(kName, path, itf, member);
    m.setArguments(args);
    return m;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Lets QtDBus marshal the nested int-list entry in wrongVariants; without this registration,
    // that entry could not be put into a message.
    qDBusRegisterMetaType<QList<QList<int>>>();
    // The count never drops below 100: "50" or a non-numeric argument (atoi gives 0) both become
    // 100.
    const int calls = argc > 1 ? std::max(100, atoi(argv[1])) : 10000;
    CBenchServer server;
    if (!server.Start()) {
        std::fprintf(stderr, "the program did not start as a server\n");
        return 1;
    }
    // Every counted call goes over this one connection; the mid-call leavers below open
    // connections of their own.
    QDBusConnection c = server.Connect(QStringLiteral("bench-client"));
    const auto create = [&](const QString& progId) {
        return c.call(Method(QStringLiteral("/ClassObjects"), QStringLiteral("org.tarvelin.ClassFactory"),
                             QStringLiteral("CreateInstance"), {progId}))
            .arguments()
            .value(0)
            .value<QDBusObjectPath>()
            .path();
    };
    // One object kept for the whole run, so the server stays.
    const QString exp = create(QStringLiteral("Tarvelin.Experiment"));
    // Used only by the put_LogToCSVFileStatus case, which passes a double.
    const QString doc = create(QStringLiteral("Tarvelin.ApplicationDocument"));
    const QString ie = QStringLiteral("org.tarvelin.IExperiment");
    const QString id = QStringLiteral("org.tarvelin.IApplicationDocument");
    const QString disp = QStringLiteral("org.tarvelin.Dispatch");
    // Ten million QChars, which is about 20 MB in memory as UTF-16, sent whole in each OpenLogFile
    // call.
    const QString big(10 * 1024 * 1024, u'x');

    QVariantMap dict{{QStringLiteral("k"), 1}};
    // Holds 15 values, each picked by index modulo the list size. The cases below wrap each value
    // in an Av argument for Invoke.
    const QList<QVariant> wrongVariants = {
        true, QVariant::fromValue(uchar(1)), QVariant::fromValue(short(1)), QVariant::fromValue(ushort(1)),
        QVariant::fromValue(uint(1)), QVariant::fromValue(qlonglong(1)), QVariant::fromValue(qulonglong(1)), 1.5,
        QStringLiteral("text"), QVariant::fromValue(QDBusObjectPath(QStringLiteral("/Objects/123456"))),
        QVariant::fromValue(QList<int>{1, 2}), QStringList{QStringLiteral("a")},
        QVariant::fromValue(QList<QList<int>>{{1, 2}, {3}}), QVariant::fromValue(dict),
        QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(1))))};

    // Holds 15 builders, chosen by the round index modulo the list size. For example, i = 37 gives
    // 37 % 15 = 7, the put_LogToCSVFileStatus call. Each builder gets i so paths, DISPIDs and
    // arguments vary from call to call.
    std::vector<std::function<QDBusMessage(int)>> cases = {
        [&](int) { return Method(QStringLiteral("/ClassObjects"), QStringLiteral("org.tarvelin.ClassFactory"),
                                 QStringLiteral("CreateInstance"), {QStringLiteral("Tarvelin.Nothing")}); },
        [&](int i) { return Method(QStringLiteral("/ClassObjects"), QStringLiteral("org.tarvelin.ClassFactory"),
                                   QStringLiteral("CreateInstance"), {i}); },
        [&](int i) { return Method(QStringLiteral("/Objects/%1").arg(1000000 + i), ie, QStringLiteral("StopSimulation")); },
        [&](int) { return Method(QStringLiteral("/Nowhere"), ie, QStringLiteral("StopSimulation")); },
        [&](int) { return Method(exp, ie, QStringLiteral("NoSuchMember")); },
        [&](int) { return Method(exp, QStringLiteral("org.tarvelin.INothing"), QStringLiteral("StopSimulation")); },
        [&](int i) { return Method(exp, ie, QStringLiteral("AddExperiment"), {QString::number(i), i}); },
        [&](int) { return Method(doc, id, QStringLiteral("put_LogToCSVFileStatus"), {1.0}); },
        [&](int i) { return Method(exp, disp, QStringLiteral("Invoke"), {1000 + i, 1u, Av({})}); },
        [&](int) { return Method(exp, disp, QStringLiteral("Invoke"), {1, 1u, Av({1, 2, 3})}); },
        [&](int i) {
            // Uses DISPID 1 and flag 1u, with a wrong-typed value first, followed by a string.
            return Method(exp, disp, QStringLiteral("Invoke"),
                          {1, 1u, Av({wrongVariants[i % wrongVariants.size()], QStringLiteral("x")})});
        },
        [&](int i) {
            // Uses DISPID 11 and two wrong-typed values, taken three places apart in
            // wrongVariants.
            return Method(exp, disp, QStringLiteral("Invoke"),
                          {11, 1u, Av({wrongVariants[i % wrongVariants.size()], wrongVariants[(i + 3) % wrongVariants.size()]})});
        },
        [&](int) { return Method(exp, disp, QStringLiteral("GetIDsOfNames"), {QStringLiteral("Nothing")}); },
        [&](int) { return Method(exp, disp, QStringLiteral("Release"), {1}); },
        [&](int i) {
            // A released object.
            const QString gone = create(QStringLiteral("Tarvelin.MainWindow"));
            // Building this case makes two extra calls on c, a create and this Release. Their
            // results are not counted, and the call that is counted then targets the released
            // path.
            c.call(Method(gone, disp, QStringLiteral("Release")));
            // Odd i sends no arguments and even i sends one int, so both a matching and a
            // non-matching signature reach the released object.
            return Method(gone, QStringLiteral("org.tarvelin.IMainWindow"), QStringLiteral("ResetAllStatusWindows"),
                          i % 2 ? QList<QVariant>{} : QList<QVariant>{1});
        },
    };

    // leavers joins the printed call total but is kept apart from errors and replies, since those
    // calls get no awaited answer.
    int errors = 0, replies = 0, bigCalls = 0, leavers = 0;
    double rssWarm = 0;
    // Special slots come before the cases. With n = 10000, slot 999 of every 1000 gives 10
    // big-string calls, and slot 250 of every 500 gives 20 leavers (250, 750, …, 9750). The two
    // never collide, because 999 % 500 is 499.
    auto round = [&](int n) {
        for (int i = 0; i < n; ++i) {
            QDBusMessage m;
            if (i % 1000 == 999) {
                // 10 MB texts where a member fails without a document.
                m = Method(exp, ie, QStringLiteral("OpenLogFile"), {big});
                ++bigCalls;
            } else if (i % 500 == 250) {
                // A client that leaves while its call is under way.
                QDBusConnection leaver = server.Connect(QStringLiteral("bench-leaver-%1").arg(i));
                // NoBlock sends without waiting, and disconnecting right after leaves the reply
                // with nowhere to go.
                leaver.call(Method(QStringLiteral("/ClassObjects"), QStringLiteral("org.tarvelin.ClassFactory"),
                                   QStringLiteral("CreateInstance"), {QStringLiteral("Tarvelin.Experiment")}),
                            QDBus::NoBlock);
                QDBusConnection::disconnectFromBus(leaver.name());
                ++leavers;
                continue;
            } else {
                m = cases[size_t(i) % cases.size()](i);
            }
            // A 20 s timeout. A call that times out comes back as an ErrorMessage, so it is
            // counted in errors.
            const QDBusMessage r = c.call(m, QDBus::Block, 20000);
            if (r.type() == QDBusMessage::ErrorMessage)
                ++errors;
            else
                ++replies;
        }
    };
    // This reading is taken before any malformed call.
    const double rssStart = CBenchServer::ResidentMiB(server.ProgramPid());
    round(1000);
    QThread::msleep(500);
    rssWarm = CBenchServer::ResidentMiB(server.ProgramPid());
    // Zeroing here makes the printed totals cover only the measured round, not the 1000 warm-up
    // calls.
    errors = replies = bigCalls = leavers = 0;
    round(calls);
    // A few ordinary calls, as any client goes on with its work.
    for (int i = 0; i < 20; ++i)
        c.call(Method(exp, ie, QStringLiteral("get_SimulationState")));
    QThread::msleep(500);
    // This liveness check decides the exit code; the call must come back as a ReplyMessage.
    const QDBusMessage alive = c.call(Method(exp, ie, QStringLiteral("get_SimulationState")));
    const double rssAfter = CBenchServer::ResidentMiB(server.ProgramPid());
    std::printf("calls %d: errors %d, unexpected replies %d (10 MB texts %d, clients that left mid-call %d)\n",
                errors + replies + leavers, errors, replies, bigCalls, leavers);
    std::printf("server %s; resident memory at the start %.1f MiB, after a warm-up of 1000 calls %.1f MiB, "
                "after the run %.1f MiB\n",
                alive.type() == QDBusMessage::ReplyMessage && server.ProgramRunning() ? "still serving" : "GONE",
                rssStart, rssWarm, rssAfter);
    // Exits 0 only if no malformed call drew a reply and the liveness call was answered. The
    // memory readings and ProgramRunning are printed but do not affect the exit code.
    return replies == 0 && alive.type() == QDBusMessage::ReplyMessage ? 0 : 1;
}
