// The bus server in this process on a private bus, called by other
// connections of the test (each a client of its own): creation by ProgID and
// CLSID, typed members and Invoke, ownership and release, the client's name
// around every member, and a table of malformed calls that must each get an
// error while the server goes on.
#include "automation/MainApplication.h"
#include "core/ExperimentInfo.h"
#include "platform/com/CallContext.h"
#include "platform/dbus/BusNames.h"
#include "platform/dbus/BusServer.h"
#include "shell/TarvelinModule.h"
#include "tests/support/PrivateBus.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QCoreApplication>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>
#include <optional>

#include <gtest/gtest.h>

namespace {

using tvdbus::CBusServer;

class BusServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        qDBusRegisterMetaType<QList<QList<double>>>();
        s_Module = new CTarvelinModule();
        s_Module->UpdateRegistryClasses(true);
        s_Module->RegisterClassObjects();
    }
    static void TearDownTestSuite()
    {
        s_Module->RevokeClassObjects();
        delete s_Module;
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_Bus.IsRunning());
        m_Server = std::make_unique<CBusServer>(m_Bus.Connect());
        ASSERT_TRUE(m_Server->Start(true));
        m_Client = m_Bus.Connect();
        ASSERT_TRUE(m_Client.isConnected());
    }
    void TearDown() override { m_Server.reset(); }

    // Calls and waits while this thread goes on serving.
    QDBusMessage Call(const QDBusConnection& c, const QString& path, const QString& itf, const QString& member,
                      const QList<QVariant>& args = {})
    {
        QDBusMessage m = QDBusMessage::createMethodCall(tvdbus::kServiceName, path, itf, member);
        m.setArguments(args);
        return c.call(m, QDBus::BlockWithGui, 20000);
    }
    QDBusMessage Call(const QString& path, const QString& itf, const QString& member, const QList<QVariant>& args = {})
    {
        return Call(m_Client, path, itf, member, args);
    }
    QString Create(const QString& name, const QDBusConnection* c = nullptr)
    {
        const QDBusMessage r = Call(c ? *c : m_Client, tvdbus::kClassObjectsPath, tvdbus::kClassFactoryInterface,
                                    QStringLiteral("CreateInstance"), {name});
        EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
        return r.arguments().value(0).value<QDBusObjectPath>().path();
    }
    // Waits until the condition holds, serving meanwhile. Calls of tens of
    // megabytes cross the bus slowly on a busy machine: the deadline is generous.
    template <class F>
    bool WaitFor(F f, int ms = 60000)
    {
        QElapsedTimer t;
        t.start();
        while (!f() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return f();
    }

    // Runs `during` inside a member that runs a nested event loop (as a
    // message box does), called by the test's own client on the object `app`
    // (a MainApplication); returns once the member has.
    void Hold(const QString& app, const std::function<void()>& during)
    {
        CMainApplication::SetAddInInfoReader([&](LONG, LONGLONG, const QString&, LONGLONG, const QString&) {
            during();
            return S_OK;
        });
        QDBusMessage hold = QDBusMessage::createMethodCall(tvdbus::kServiceName, app,
                                                           QStringLiteral("org.tarvelin.IMainApplication"),
                                                           QStringLiteral("SetAddInInfo"));
        hold.setArguments({1, qlonglong(0), QString(), qlonglong(0), QString()});
        QDBusPendingCall held = m_Client.asyncCall(hold, 120000);
        EXPECT_TRUE(WaitFor([&] { return held.isFinished(); }));
        CMainApplication::SetAddInInfoReader({});
    }

    static CTarvelinModule* s_Module;
    tvtest::PrivateBus m_Bus;
    std::unique_ptr<CBusServer> m_Server;
    QDBusConnection m_Client{QString()};
};

CTarvelinModule* BusServerTest::s_Module = nullptr;

const QString kExperiment = QStringLiteral("org.tarvelin.IExperiment");
const QString kDispatch = QStringLiteral("org.tarvelin.Dispatch");

QVariant Av(const QList<QVariant>& items)
{
    QDBusArgument arg;
    arg.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const QVariant& v : items)
        arg << QDBusVariant(v);
    arg.endArray();
    return QVariant::fromValue(arg);
}

} // namespace

TEST_F(BusServerTest, ObjectsByProgIdAndClsidAnswerTypedMembersAndInvoke)
{
    const QString a = Create(QStringLiteral("Tarvelin.Experiment"));
    const QString b = Create(QStringLiteral("{0F56F152-82CD-4B00-9A56-EAE622E22554}"));
    EXPECT_TRUE(a.startsWith(QStringLiteral("/Objects/")));
    EXPECT_NE(a, b);
    EXPECT_EQ(m_Server->ObjectCount(m_Client.baseService()), 2);

    // Typed: a duplicate experiment is refused with the member's HRESULT.
    const QString name = QStringLiteral("Bus experiment %1").arg(g_ExperimentList.GetSize());
    QDBusMessage r = Call(a, kExperiment, QStringLiteral("AddExperiment"), {7, name});
    EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage);
    r = Call(b, kExperiment, QStringLiteral("AddExperiment"), {7, name});
    EXPECT_EQ(r.errorName(), tvdbus::kHResultError);
    EXPECT_EQ(r.errorMessage(), QStringLiteral("0x80004005"));

    // Getters return their value; pointer parameters come back.
    r = Call(a, kExperiment, QStringLiteral("get_SimulationState"));
    EXPECT_EQ(r.signature(), QStringLiteral("i"));
    EXPECT_EQ(r.arguments().value(0).toInt(), 0);
    r = Call(a, kExperiment, QStringLiteral("GetSelectedExperiment"),
             {QStringLiteral("before"), QVariant::fromValue(QList<int>{5})});
    ASSERT_EQ(r.signature(), QStringLiteral("sai"));
    EXPECT_EQ(r.arguments().value(0).toString(), QString());
    EXPECT_EQ(qdbus_cast<QList<int>>(r.arguments().value(1)), QList<int>{-1});

    // Late bound: the DISPID by name, then Invoke.
    r = Call(a, kDispatch, QStringLiteral("GetIDsOfNames"), {QStringLiteral("simulationstate")});
    ASSERT_EQ(r.arguments().value(0).toInt(), 8);
    r = Call(a, kDispatch, QStringLiteral("Invoke"), {8, 2u, Av({})});
    ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    EXPECT_EQ(r.arguments().value(0).value<QDBusVariant>().variant().toInt(), 0);
    r = Call(a, kDispatch, QStringLiteral("Invoke"), {1, 1u, Av({7, name})});
    EXPECT_EQ(r.errorMessage(), QStringLiteral("0x80004005"));

    // A window handle travels as its number.
    const QString mw = Create(QStringLiteral("Tarvelin.MainWindow.1"));
    r = Call(mw, QStringLiteral("org.tarvelin.IMainWindow"), QStringLiteral("get_Window"));
    ASSERT_EQ(r.signature(), QStringLiteral("v"));
    EXPECT_EQ(r.arguments().value(0).value<QDBusVariant>().variant().metaType(), QMetaType::fromType<qulonglong>());

    // The introspection data name the typed interface and the generic one.
    r = Call(a, QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    const QString xml = r.arguments().value(0).toString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<interface name=\"org.tarvelin.IExperiment\">")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<method name=\"get_LogFilePath\">")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<interface name=\"org.tarvelin.Dispatch\">")));

    // Release: gone for good.
    r = Call(a, kDispatch, QStringLiteral("Release"));
    EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(m_Server->ObjectCount(m_Client.baseService()), 2);
    r = Call(a, kExperiment, QStringLiteral("get_SimulationState"));
    EXPECT_EQ(r.errorName(), QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"));
}

TEST_F(BusServerTest, MembersKnowTheirClientAndAClientThatLeavesLeavesNothing)
{
    QString caller;
    CMainApplication::SetAddInInfoReader([&caller](LONG, LONGLONG, const QString&, LONGLONG, const QString&) {
        caller = tvcom::RemoteCaller();
        return S_OK;
    });
    QStringList gone;
    const int handler = tvcom::AddRemoteCallerGoneHandler([&gone](const QString& c) { gone << c; });

    auto other = std::make_optional(m_Bus.Connect());
    const QString mine = Create(QStringLiteral("Tarvelin.MainApplication"), &*other);
    Create(QStringLiteral("Tarvelin.ApplicationSettings"), &*other);
    QDBusMessage r = Call(*other, mine, QStringLiteral("org.tarvelin.IMainApplication"), QStringLiteral("SetAddInInfo"),
                          {1, qlonglong(0), QStringLiteral("<customUI/>"), qlonglong(0), QString()});
    EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    EXPECT_EQ(caller, other->baseService());
    EXPECT_FALSE(tvcom::IsRemoteCall());
    CMainApplication::SetAddInInfoReader({});

    // Another client's object is not there for this one.
    r = Call(mine, QStringLiteral("org.tarvelin.IMainApplication"), QStringLiteral("SetGraphInfo"), {1, 2});
    EXPECT_EQ(r.errorName(), QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"));

    const QString name = other->baseService();
    EXPECT_EQ(m_Server->ObjectCount(name), 2);
    // The connection closes with its last holder.
    m_Bus.Disconnect(*other);
    other.reset();
    EXPECT_TRUE(WaitFor([&] { return m_Server->ObjectCount() == 0; }));
    EXPECT_TRUE(gone.contains(name));
    tvcom::RemoveRemoteCallerGoneHandler(handler);
}

TEST_F(BusServerTest, MalformedCallsEachGetAnErrorAndTheServerGoesOn)
{
    const QString exp = Create(QStringLiteral("Tarvelin.Experiment"));
    const QString pw = Create(QStringLiteral("Tarvelin.PropertyWindow"));
    const QString released = Create(QStringLiteral("Tarvelin.Experiment"));
    Call(released, kDispatch, QStringLiteral("Release"));
    QDBusConnection other = m_Bus.Connect();
    const QString foreign = Create(QStringLiteral("Tarvelin.Experiment"), &other);
    const QString big(10 * 1024 * 1024, u'x');
    QVariantMap dict{{QStringLiteral("k"), 1}};

    const QString factory = tvdbus::kClassObjectsPath;
    const QString cf = tvdbus::kClassFactoryInterface;
    const QString unknownObject = QStringLiteral("org.freedesktop.DBus.Error.UnknownObject");
    const QString unknownMethod = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
    const QString invalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
    const QString hresult = tvdbus::kHResultError;
    struct Case {
        const char* what;
        QString path, itf, member;
        QList<QVariant> args;
        QString error;
        QString message; // its start, when it matters
    };
    const Case cases[] = {
        {"unknown ProgID", factory, cf, "CreateInstance", {QStringLiteral("Tarvelin.Nothing")}, hresult, "0x80040154"},
        {"unknown CLSID", factory, cf, "CreateInstance", {QStringLiteral("{00000000-0000-0000-0000-000000000001}")},
         hresult, "0x80040154"},
        {"broken braces", factory, cf, "CreateInstance", {QStringLiteral("{nothing")}, hresult, "0x80040154"},
        {"a class of another server", factory, cf, "CreateInstance",
         {QStringLiteral("{00020400-0000-0000-C000-000000000046}")}, hresult, "0x80040154"},
        {"factory signature", factory, cf, "CreateInstance", {42}, invalidArgs, ""},
        {"factory method", factory, cf, "Destroy", {}, unknownMethod, ""},
        {"no such object", "/Objects/999999", kExperiment, "StopSimulation", {}, unknownObject, ""},
        {"not a number", "/Objects/abc", kExperiment, "StopSimulation", {}, unknownObject, ""},
        {"released object", released, kExperiment, "StopSimulation", {}, unknownObject, ""},
        {"another client's object", foreign, kExperiment, "StopSimulation", {}, unknownObject, ""},
        {"unknown member", exp, kExperiment, "Explode", {}, unknownMethod, ""},
        {"another interface", exp, "org.tarvelin.IMainWindow", "ResetAllStatusWindows", {},
         "org.freedesktop.DBus.Error.UnknownInterface", ""},
        {"typed signature", exp, kExperiment, "AddExperiment", {QStringLiteral("1"), QStringLiteral("x")}, invalidArgs,
         ""},
        {"too few arguments", exp, kExperiment, "AddExperiment", {1}, invalidArgs, ""},
        {"unknown DISPID", exp, kDispatch, "Invoke", {999, 1u, Av({})}, hresult, "0x80020003"},
        {"argument count", exp, kDispatch, "Invoke", {1, 1u, Av({1})}, hresult, "0x8002000E"},
        {"text for a number", exp, kDispatch, "Invoke", {1, 1u, Av({QStringLiteral("abc"), QStringLiteral("x")})},
         hresult, "0x80020005"},
        {"a dictionary", exp, kDispatch, "Invoke", {1, 1u, Av({QVariant::fromValue(dict), QStringLiteral("x")})},
         hresult, "0x80020005"},
        {"a foreign object path", exp, kDispatch, "Invoke",
         {1, 1u, Av({QVariant::fromValue(QDBusObjectPath(foreign)), QStringLiteral("x")})}, hresult, "0x80020005"},
        {"ragged rows", exp, kDispatch, "Invoke",
         {1, 1u, Av({QVariant::fromValue(QList<QList<double>>{{1, 2}, {3}}), QStringLiteral("x")})}, hresult,
         "0x80020005"},
        {"flags out of range", exp, kDispatch, "Invoke", {1, 0x10001u, Av({})}, hresult, "0x80070057"},
        {"Invoke signature", exp, kDispatch, "Invoke", {1, 1}, invalidArgs, ""},
        {"GetIDsOfNames of nothing", exp, kDispatch, "GetIDsOfNames", {QStringLiteral("Nothing")}, hresult,
         "0x80020006"},
        {"Release with arguments", exp, kDispatch, "Release", {1}, invalidArgs, ""},
        {"a 10 MB text without a log", exp, kExperiment, "WriteToCSVLogFile", {big}, hresult, "0x80004005"},
        {"a 10 MB group name", pw, "org.tarvelin.IPropertyWindow", "AddPropertyGroup", {big}, hresult, "0x80004005"},
        {"a pointer of the wrong kind", exp, kDispatch, "Invoke", {11, 1u, Av({1, 2})}, hresult, "0x80020005"},
    };
    for (const Case& c : cases) {
        const QDBusMessage r = Call(c.path, c.itf, c.member, c.args);
        EXPECT_EQ(r.type(), QDBusMessage::ErrorMessage) << c.what;
        EXPECT_EQ(r.errorName(), c.error) << c.what;
        EXPECT_TRUE(r.errorMessage().startsWith(c.message)) << c.what << ": " << r.errorMessage().toStdString();
    }
    // Still serving, the objects as they were.
    EXPECT_EQ(Call(exp, kExperiment, QStringLiteral("StopSimulation")).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(m_Server->ObjectCount(m_Client.baseService()), 2);
}

TEST_F(BusServerTest, ACallWaitsWhileAnotherMemberRunsANestedEventLoop)
{
    // The first member runs an event loop of its own (as a message box does);
    // the second client's call arrives meanwhile and must wait for it.
    const QString name = QStringLiteral("Waiting experiment %1").arg(g_ExperimentList.GetSize());
    auto listed = [&name] {
        for (const CExperimentInfo* e : g_ExperimentList.Entries())
            if (e->ExperimentName == name)
                return true;
        return false;
    };
    bool listedDuringFirst = true;
    CMainApplication::SetAddInInfoReader([&](LONG, LONGLONG, const QString&, LONGLONG, const QString&) {
        QEventLoop loop;
        QTimer::singleShot(400, &loop, &QEventLoop::quit);
        loop.exec();
        listedDuringFirst = listed();
        return S_OK;
    });
    const QString app = Create(QStringLiteral("Tarvelin.MainApplication"));
    QDBusConnection other = m_Bus.Connect();
    const QString exp = Create(QStringLiteral("Tarvelin.Experiment"), &other);

    QDBusMessage first = QDBusMessage::createMethodCall(tvdbus::kServiceName, app,
                                                        QStringLiteral("org.tarvelin.IMainApplication"),
                                                        QStringLiteral("SetAddInInfo"));
    first.setArguments({1, qlonglong(0), QString(), qlonglong(0), QString()});
    QDBusPendingCall a = m_Client.asyncCall(first);
    QTimer::singleShot(100, [&] {
        QDBusMessage second = QDBusMessage::createMethodCall(tvdbus::kServiceName, exp, kExperiment,
                                                             QStringLiteral("AddExperiment"));
        second.setArguments({0, name});
        other.asyncCall(second);
    });
    EXPECT_TRUE(WaitFor([&] { return a.isFinished() && listed(); }));
    EXPECT_FALSE(a.isError());
    EXPECT_FALSE(listedDuringFirst);
    CMainApplication::SetAddInInfoReader({});
}

// While a member runs a nested event loop, what waits is bounded: a call
// beyond the bounds is answered at once, the connection goes on reading,
// and the calls within them are served after.
TEST_F(BusServerTest, WaitingCallsAreBoundedAndTheConnectionGoesOnReading)
{
    constexpr int MB = 1024 * 1024;
    const QString busy = QStringLiteral("0x8001010A"), tooLarge = QStringLiteral("0x8007000E");
    const QString served = QStringLiteral("0x80004005"); // the member's own failure: no log is open
    struct Case {
        const char* what;
        QList<int> megabytes;   // one client's calls, sent without waiting
        QList<QString> answers; // their errors' HRESULTs
    } const cases[] = {
        {"one 66 MB call", {66}, {tooLarge}},
        {"a 40 MB text, then three 10 MB calls", {40, 10, 10, 10}, {tooLarge, served, busy, busy}},
        {"eight 10 MB calls", {10, 10, 10, 10, 10, 10, 10, 10}, {served, busy, busy, busy, busy, busy, busy, busy}},
        {"many small calls", QList<int>(CBusServer::kMaxClientCalls + 2, 0),
         QList<QString>(CBusServer::kMaxClientCalls, served) + QList<QString>{busy, busy}},
    };
    const QString app = Create(QStringLiteral("Tarvelin.MainApplication"));
    for (const Case& c : cases) {
        QDBusConnection flood = m_Bus.Connect();
        const QString exp = Create(QStringLiteral("Tarvelin.Experiment"), &flood);
        QList<QDBusPendingCall> calls;
        bool refusedWhileHeld = false;
        Hold(app, [&] {
            for (int mb : c.megabytes) {
                QDBusMessage m = QDBusMessage::createMethodCall(tvdbus::kServiceName, exp, kExperiment,
                                                                QStringLiteral("WriteToCSVLogFile"));
                m.setArguments({QString(mb * MB + 1, u'x')});
                calls << flood.asyncCall(m, 60000);
            }
            // The refusals come while the member still runs.
            refusedWhileHeld = WaitFor([&] {
                for (int i = 0; i < calls.size(); ++i)
                    if (c.answers[i] != served && !calls[i].isFinished())
                        return false;
                return true;
            });
        });
        EXPECT_TRUE(refusedWhileHeld) << c.what;
        EXPECT_TRUE(WaitFor([&] {
            for (const QDBusPendingCall& call : calls)
                if (!call.isFinished())
                    return false;
            return true;
        })) << c.what;
        for (int i = 0; i < calls.size(); ++i)
            EXPECT_TRUE(calls[i].reply().errorMessage().startsWith(c.answers[i]))
                << c.what << " #" << i << ": " << calls[i].reply().errorMessage().left(80).toStdString();
        // Everyone is served again, the flooding client too.
        EXPECT_EQ(Call(flood, exp, kExperiment, QStringLiteral("get_SimulationState")).type(),
                  QDBusMessage::ReplyMessage)
            << c.what;
    }
}

// The clients take turns, and one that floods the server is refused while a
// quiet one goes on being served.
TEST_F(BusServerTest, OnlyTheFloodingClientIsRefused)
{
    constexpr int MB = 1024 * 1024;
    const QString app = Create(QStringLiteral("Tarvelin.MainApplication"));
    QList<QDBusConnection> floods;
    QList<QString> objects;
    for (int i = 0; i < 5; ++i) {
        floods << m_Bus.Connect();
        objects << Create(QStringLiteral("Tarvelin.Experiment"), &floods.last());
    }
    QDBusConnection quiet = m_Bus.Connect();
    const QString exp = Create(QStringLiteral("Tarvelin.Experiment"), &quiet);
    QList<QDBusPendingCall> big;
    std::optional<QDBusPendingCall> answer;
    bool fifthRefusedWhileHeld = false;
    Hold(app, [&] {
        // Five clients with 10 MB each pass the server's bound: the fifth is refused.
        for (int i = 0; i < 5; ++i) {
            QDBusMessage m = QDBusMessage::createMethodCall(tvdbus::kServiceName, objects[i], kExperiment,
                                                            QStringLiteral("WriteToCSVLogFile"));
            m.setArguments({QString(10 * MB, u'x')});
            big << floods[i].asyncCall(m, 60000);
            WaitFor([] { return false; }, 100);
        }
        fifthRefusedWhileHeld = WaitFor([&] { return big.last().isFinished(); });
        // A quiet client's small call still gets in.
        QDBusMessage get = QDBusMessage::createMethodCall(tvdbus::kServiceName, exp, kExperiment,
                                                          QStringLiteral("get_SimulationState"));
        answer = quiet.asyncCall(get);
        WaitFor([] { return false; }, 200);
    });
    EXPECT_TRUE(fifthRefusedWhileHeld);
    EXPECT_TRUE(big.last().reply().errorMessage().startsWith(QStringLiteral("0x8001010A")));
    ASSERT_TRUE(WaitFor([&] { return answer->isFinished(); }));
    EXPECT_FALSE(answer->isError()) << answer->error().message().toStdString();
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(WaitFor([&] { return big[i].isFinished(); }));
        EXPECT_TRUE(big[i].reply().errorMessage().startsWith(QStringLiteral("0x80004005"))) << i;
    }
}

// Late binding hands back the by-reference arguments as the typed call does.
TEST_F(BusServerTest, InvokeHandsBackTheArgumentsAfterTheCall)
{
    const QString exp = Create(QStringLiteral("Tarvelin.Experiment"));
    const QDBusMessage r = Call(exp, kDispatch, QStringLiteral("Invoke"),
                                {11, 1u, Av({QStringLiteral("before"), QVariant::fromValue(QList<int>{5})})});
    ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    ASSERT_EQ(r.signature(), QStringLiteral("vav"));
    const QList<QVariant> after = qdbus_cast<QList<QVariant>>(r.arguments().value(1));
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[0].toString(), QString());
    EXPECT_EQ(qdbus_cast<QList<int>>(after[1]), QList<int>{-1});

    // Arguments that are no pointers come back as they were sent.
    const QString name = QStringLiteral("Invoked experiment %1").arg(g_ExperimentList.GetSize());
    const QDBusMessage added = Call(exp, kDispatch, QStringLiteral("Invoke"), {1, 1u, Av({3, name})});
    ASSERT_EQ(added.type(), QDBusMessage::ReplyMessage) << added.errorMessage().toStdString();
    const QList<QVariant> sent = qdbus_cast<QList<QVariant>>(added.arguments().value(1));
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].toInt(), 3);
    EXPECT_EQ(sent[1].toString(), name);
}
