// The bus server in this process on a private bus, called by other
// connections of the test (each a client of its own): creation by ProgID and
// CLSID, typed members and Invoke, ownership and release, the client's name
// around every member, and a table of malformed calls that must each get an
// error while the server goes on; what waits while a member runs a nested
// event loop, its bounds and the clients' turns. The objects served are the
// tests' own (BusTestObject).
#include "platform/com/CallContext.h"
#include "tests/platform/dbus/BusServerFixture.h"
#include "tests/platform/dbus/BusTestObject.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QEventLoop>
#include <QTimer>

#include <functional>
#include <optional>

#include <gtest/gtest.h>

namespace {

using tvdbus::CBusServer;
using tvtest::BusTestObject;

const QString kTest = QStringLiteral("org.tarvelin.IBusTest");
const QString kProgId = QStringLiteral("TarvelinTest.BusObject");

class BusServerTest : public tvtest::BusServerFixture {
protected:
    static void SetUpTestSuite() { qDBusRegisterMetaType<QList<QList<double>>>(); }

    void SetUp() override
    {
        BusTestObject::Install();
        BusTestObject::Shared() = {};
        BusServerFixture::SetUp();
    }

    // Runs `during` inside a member that runs a nested event loop (as a
    // message box does), called by the test's own client on the object
    // `held`; returns once the member has.
    void Hold(const QString& held, const std::function<void()>& during)
    {
        BusTestObject::Shared().hold = during;
        QDBusMessage hold = QDBusMessage::createMethodCall(tvdbus::kServiceName, held, kTest, QStringLiteral("Hold"));
        QDBusPendingCall answer = m_Client.asyncCall(hold, 120000);
        EXPECT_TRUE(WaitFor([&] { return answer.isFinished(); }));
        BusTestObject::Shared().hold = {};
    }
};

} // namespace

TEST_F(BusServerTest, ObjectsByProgIdAndClsidAnswerTypedMembersAndInvoke)
{
    const QString a = Create(kProgId);
    const QString b = Create(QStringLiteral("{6E2B9D41-7C3A-4F15-A8E6-1B9D4C72E053}"));
    EXPECT_TRUE(a.startsWith(QStringLiteral("/Objects/")));
    EXPECT_NE(a, b);
    EXPECT_EQ(m_Server->ObjectCount(m_Client.baseService()), 2);

    // Typed: a member's failure comes back as its HRESULT.
    QDBusMessage r = Call(a, kTest, QStringLiteral("Add"), {7, QStringLiteral("one")});
    EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage);
    r = Call(b, kTest, QStringLiteral("Add"), {7, QStringLiteral("one")});
    EXPECT_EQ(r.errorName(), tvdbus::kHResultError);
    EXPECT_EQ(r.errorMessage(), QStringLiteral("0x80004005"));

    // Getters return their value; pointer parameters come back.
    BusTestObject::Shared().state = 5;
    r = Call(a, kTest, QStringLiteral("get_State"));
    EXPECT_EQ(r.signature(), QStringLiteral("i"));
    EXPECT_EQ(r.arguments().value(0).toInt(), 5);
    r = Call(a, kTest, QStringLiteral("Lookup"), {QStringLiteral("before"), QVariant::fromValue(QList<int>{5})});
    ASSERT_EQ(r.signature(), QStringLiteral("sai"));
    EXPECT_EQ(r.arguments().value(0).toString(), QStringLiteral("before after"));
    EXPECT_EQ(qdbus_cast<QList<int>>(r.arguments().value(1)), QList<int>{6});

    // Late bound: the DISPID by name (in any case), then Invoke.
    r = Call(a, kDispatch, QStringLiteral("GetIDsOfNames"), {QStringLiteral("state")});
    ASSERT_EQ(r.arguments().value(0).toInt(), BusTestObject::kState);
    r = Call(a, kDispatch, QStringLiteral("Invoke"), {BusTestObject::kState, 2u, Av({})});
    ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    EXPECT_EQ(r.arguments().value(0).value<QDBusVariant>().variant().toInt(), 5);
    r = Call(a, kDispatch, QStringLiteral("Invoke"), {BusTestObject::kAdd, 1u, Av({7, QStringLiteral("one")})});
    EXPECT_EQ(r.errorMessage(), QStringLiteral("0x80004005"));

    // A window handle travels as its number.
    r = Call(a, kTest, QStringLiteral("get_Window"));
    ASSERT_EQ(r.signature(), QStringLiteral("v"));
    const QVariant handle = r.arguments().value(0).value<QDBusVariant>().variant();
    EXPECT_EQ(handle.metaType(), QMetaType::fromType<qulonglong>());
    EXPECT_EQ(handle.toULongLong(), BusTestObject::kWindowHandle);

    // The introspection data name the typed interface and the generic one.
    r = Call(a, QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    const QString xml = r.arguments().value(0).toString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<interface name=\"org.tarvelin.IBusTest\">")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<method name=\"get_Window\">")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<interface name=\"org.tarvelin.Dispatch\">")));

    // Release: gone for good.
    r = Call(a, kDispatch, QStringLiteral("Release"));
    EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(m_Server->ObjectCount(m_Client.baseService()), 1);
    r = Call(a, kTest, QStringLiteral("get_State"));
    EXPECT_EQ(r.errorName(), QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"));
}

TEST_F(BusServerTest, MembersKnowTheirClientAndAClientThatLeavesLeavesNothing)
{
    QString caller;
    bool remote = false;
    BusTestObject::Shared().hold = [&] {
        caller = tvcom::RemoteCaller();
        remote = tvcom::IsRemoteCall();
    };
    QStringList gone;
    const int handler = tvcom::AddRemoteCallerGoneHandler([&gone](const QString& c) { gone << c; });

    auto other = std::make_optional(m_Bus.Connect());
    const QString mine = Create(kProgId, &*other);
    Create(kProgId, &*other);
    QDBusMessage r = Call(*other, mine, kTest, QStringLiteral("Hold"));
    EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    EXPECT_EQ(caller, other->baseService());
    EXPECT_TRUE(remote);
    EXPECT_FALSE(tvcom::IsRemoteCall());
    BusTestObject::Shared().hold = {};

    // Another client's object is not there for this one.
    r = Call(mine, kTest, QStringLiteral("Add"), {1, QStringLiteral("theirs")});
    EXPECT_EQ(r.errorName(), QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"));
    EXPECT_FALSE(BusTestObject::Shared().names.contains(QStringLiteral("theirs")));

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
    const QString obj = Create(kProgId);
    const QString released = Create(kProgId);
    Call(released, kDispatch, QStringLiteral("Release"));
    QDBusConnection other = m_Bus.Connect();
    const QString foreign = Create(kProgId, &other);
    const QString big(10 * 1024 * 1024, u'x');
    QVariantMap dict{{QStringLiteral("k"), 1}};
    const int add = BusTestObject::kAdd, lookup = BusTestObject::kLookup;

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
        {"unknown ProgID", factory, cf, "CreateInstance", {QStringLiteral("TarvelinTest.Nothing")}, hresult,
         "0x80040154"},
        {"unknown CLSID", factory, cf, "CreateInstance", {QStringLiteral("{00000000-0000-0000-0000-000000000001}")},
         hresult, "0x80040154"},
        {"broken braces", factory, cf, "CreateInstance", {QStringLiteral("{nothing")}, hresult, "0x80040154"},
        {"a class of another server", factory, cf, "CreateInstance",
         {QStringLiteral("{00020400-0000-0000-C000-000000000046}")}, hresult, "0x80040154"},
        {"factory signature", factory, cf, "CreateInstance", {42}, invalidArgs, ""},
        {"factory method", factory, cf, "Destroy", {}, unknownMethod, ""},
        {"no such object", "/Objects/999999", kTest, "Hold", {}, unknownObject, ""},
        {"not a number", "/Objects/abc", kTest, "Hold", {}, unknownObject, ""},
        {"released object", released, kTest, "Hold", {}, unknownObject, ""},
        {"another client's object", foreign, kTest, "Hold", {}, unknownObject, ""},
        {"unknown member", obj, kTest, "Explode", {}, unknownMethod, ""},
        {"another interface", obj, "org.tarvelin.IOther", "Hold", {},
         "org.freedesktop.DBus.Error.UnknownInterface", ""},
        {"typed signature", obj, kTest, "Add", {QStringLiteral("1"), QStringLiteral("x")}, invalidArgs, ""},
        {"too few arguments", obj, kTest, "Add", {1}, invalidArgs, ""},
        {"unknown DISPID", obj, kDispatch, "Invoke", {999, 1u, Av({})}, hresult, "0x80020003"},
        {"argument count", obj, kDispatch, "Invoke", {add, 1u, Av({1})}, hresult, "0x8002000E"},
        {"text for a number", obj, kDispatch, "Invoke", {add, 1u, Av({QStringLiteral("abc"), QStringLiteral("x")})},
         hresult, "0x80020005"},
        {"a dictionary", obj, kDispatch, "Invoke", {add, 1u, Av({QVariant::fromValue(dict), QStringLiteral("x")})},
         hresult, "0x80020005"},
        {"a foreign object path", obj, kDispatch, "Invoke",
         {add, 1u, Av({QVariant::fromValue(QDBusObjectPath(foreign)), QStringLiteral("x")})}, hresult, "0x80020005"},
        {"ragged rows", obj, kDispatch, "Invoke",
         {add, 1u, Av({QVariant::fromValue(QList<QList<double>>{{1, 2}, {3}}), QStringLiteral("x")})}, hresult,
         "0x80020005"},
        {"flags out of range", obj, kDispatch, "Invoke", {add, 0x10001u, Av({})}, hresult, "0x80070057"},
        {"Invoke signature", obj, kDispatch, "Invoke", {1, 1}, invalidArgs, ""},
        {"GetIDsOfNames of nothing", obj, kDispatch, "GetIDsOfNames", {QStringLiteral("Nothing")}, hresult,
         "0x80020006"},
        {"Release with arguments", obj, kDispatch, "Release", {1}, invalidArgs, ""},
        {"a 10 MB text to a member that fails", obj, kTest, "Write", {big}, hresult, "0x80004005"},
        {"a pointer of the wrong kind", obj, kDispatch, "Invoke", {lookup, 1u, Av({1, 2})}, hresult, "0x80020005"},
    };
    for (const Case& c : cases) {
        const QDBusMessage r = Call(c.path, c.itf, c.member, c.args);
        EXPECT_EQ(r.type(), QDBusMessage::ErrorMessage) << c.what;
        EXPECT_EQ(r.errorName(), c.error) << c.what;
        EXPECT_TRUE(r.errorMessage().startsWith(c.message)) << c.what << ": " << r.errorMessage().toStdString();
    }
    // Still serving, the objects as they were.
    EXPECT_EQ(Call(obj, kTest, QStringLiteral("Hold")).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(m_Server->ObjectCount(m_Client.baseService()), 1);
}

TEST_F(BusServerTest, ACallWaitsWhileAnotherMemberRunsANestedEventLoop)
{
    // The first member runs an event loop of its own (as a message box does);
    // the second client's call arrives meanwhile and must wait for it.
    const QString name = QStringLiteral("waiting");
    auto listed = [&name] { return BusTestObject::Shared().names.contains(name); };
    bool listedDuringFirst = true;
    BusTestObject::Shared().hold = [&] {
        QEventLoop loop;
        QTimer::singleShot(400, &loop, &QEventLoop::quit);
        loop.exec();
        listedDuringFirst = listed();
    };
    const QString held = Create(kProgId);
    QDBusConnection other = m_Bus.Connect();
    const QString obj = Create(kProgId, &other);

    QDBusMessage first = QDBusMessage::createMethodCall(tvdbus::kServiceName, held, kTest, QStringLiteral("Hold"));
    QDBusPendingCall a = m_Client.asyncCall(first);
    QTimer::singleShot(100, [&] {
        QDBusMessage second = QDBusMessage::createMethodCall(tvdbus::kServiceName, obj, kTest, QStringLiteral("Add"));
        second.setArguments({0, name});
        other.asyncCall(second);
    });
    EXPECT_TRUE(WaitFor([&] { return a.isFinished() && listed(); }));
    EXPECT_FALSE(a.isError());
    EXPECT_FALSE(listedDuringFirst);
    BusTestObject::Shared().hold = {};
}

// While a member runs a nested event loop, what waits is bounded: a call
// beyond the bounds is answered at once, the connection goes on reading,
// and the calls within them are served after.
TEST_F(BusServerTest, WaitingCallsAreBoundedAndTheConnectionGoesOnReading)
{
    constexpr int MB = 1024 * 1024;
    const QString busy = QStringLiteral("0x8001010A"), tooLarge = QStringLiteral("0x8007000E");
    const QString served = QStringLiteral("0x80004005"); // the member's own failure: nothing to write to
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
    const QString held = Create(kProgId);
    for (const Case& c : cases) {
        QDBusConnection flood = m_Bus.Connect();
        const QString obj = Create(kProgId, &flood);
        QList<QDBusPendingCall> calls;
        bool refusedWhileHeld = false;
        Hold(held, [&] {
            for (int mb : c.megabytes) {
                QDBusMessage m =
                    QDBusMessage::createMethodCall(tvdbus::kServiceName, obj, kTest, QStringLiteral("Write"));
                m.setArguments({QString(mb * MB + 1, u'x')});
                calls << flood.asyncCall(m, 240000);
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
        EXPECT_EQ(Call(flood, obj, kTest, QStringLiteral("get_State")).type(), QDBusMessage::ReplyMessage) << c.what;
    }
}

// The clients take turns, and one that floods the server is refused while a
// quiet one goes on being served.
TEST_F(BusServerTest, OnlyTheFloodingClientIsRefused)
{
    constexpr int MB = 1024 * 1024;
    const QString held = Create(kProgId);
    QList<QDBusConnection> floods;
    QList<QString> objects;
    for (int i = 0; i < 5; ++i) {
        floods << m_Bus.Connect();
        objects << Create(kProgId, &floods.last());
    }
    QDBusConnection quiet = m_Bus.Connect();
    const QString obj = Create(kProgId, &quiet);
    QList<QDBusPendingCall> big;
    std::optional<QDBusPendingCall> answer;
    bool fifthRefusedWhileHeld = false;
    Hold(held, [&] {
        // Five clients with 10 MB each pass the server's bound: the fifth is
        // refused. Each call is sent once the one before waits at the server
        // (the bus passes on calls of different clients in any order).
        const int waiting = m_Server->WaitingCalls();
        for (int i = 0; i < 5; ++i) {
            QDBusMessage m =
                QDBusMessage::createMethodCall(tvdbus::kServiceName, objects[i], kTest, QStringLiteral("Write"));
            m.setArguments({QString(10 * MB, u'x')});
            big << floods[i].asyncCall(m, 240000);
            if (i < 4) {
                EXPECT_TRUE(WaitFor([&] { return m_Server->WaitingCalls() == waiting + i + 1; })) << i;
            }
        }
        fifthRefusedWhileHeld = WaitFor([&] { return big.last().isFinished(); });
        // A quiet client's small call still gets in.
        QDBusMessage get = QDBusMessage::createMethodCall(tvdbus::kServiceName, obj, kTest, QStringLiteral("get_State"));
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
    const QString obj = Create(kProgId);
    const QDBusMessage r =
        Call(obj, kDispatch, QStringLiteral("Invoke"),
             {BusTestObject::kLookup, 1u, Av({QStringLiteral("before"), QVariant::fromValue(QList<int>{5})})});
    ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    ASSERT_EQ(r.signature(), QStringLiteral("vav"));
    const QList<QVariant> after = qdbus_cast<QList<QVariant>>(r.arguments().value(1));
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[0].toString(), QStringLiteral("before after"));
    EXPECT_EQ(qdbus_cast<QList<int>>(after[1]), QList<int>{6});

    // Arguments that are no pointers come back as they were sent.
    const QDBusMessage added = Call(obj, kDispatch, QStringLiteral("Invoke"),
                                    {BusTestObject::kAdd, 1u, Av({3, QStringLiteral("invoked")})});
    ASSERT_EQ(added.type(), QDBusMessage::ReplyMessage) << added.errorMessage().toStdString();
    const QList<QVariant> sent = qdbus_cast<QList<QVariant>>(added.arguments().value(1));
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].toInt(), 3);
    EXPECT_EQ(sent[1].toString(), QStringLiteral("invoked"));
}

// A bus library without the receive-limit setter is said at start-up, once:
// the connection then keeps the library's own limit.
TEST_F(BusServerTest, AMissingReceiveLimitSetterIsReportedOnce)
{
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext&, const QString& m) {
            if (type == QtWarningMsg)
                warnings << m;
        });
    const bool missingSet = tvdbus::SetReceiveLimit(m_Client, CBusServer::kReceiveLimit, "tv_no_receive_limit_setter");
    tvdbus::SetReceiveLimit(m_Client, CBusServer::kReceiveLimit, "tv_no_receive_limit_setter");
    const bool realSet = tvdbus::SetReceiveLimit(m_Client, CBusServer::kReceiveLimit);
    CBusServer another(m_Bus.Connect());
    EXPECT_TRUE(another.Start(false));
    qInstallMessageHandler(previous);

    EXPECT_FALSE(missingSet);
    EXPECT_TRUE(realSet);
    ASSERT_EQ(warnings.size(), 1) << warnings.join(u'\n').toStdString();
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("tv_no_receive_limit_setter")));
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("receive limit is the library's default")));
}

namespace {

// A fixed object that looks at the server while it says whether it is ready
// and answers its calls with the number of calls waiting.
class CountingFixedObject : public tvdbus::IFixedObject {
public:
    explicit CountingFixedObject(const CBusServer& server) : m_Server(server) {}
    Admission Admit(const QDBusMessage&) const override { return {}; }
    bool IsReady() const override
    {
        ++asked;
        return m_Server.WaitingCalls() >= 0;
    }
    void Serve(const QDBusMessage& call, const QDBusConnection& connection, bool) override
    {
        connection.send(call.createReply(m_Server.WaitingCalls()));
    }
    QString Introspection() const override { return QString(); }

    mutable int asked = 0;

private:
    const CBusServer& m_Server;
};

} // namespace

TEST_F(BusServerTest, FixedObjectMayCallTheServerWhileSayingItIsReady)
{
    CountingFixedObject fixed(*m_Server);
    const QString path = QStringLiteral("/Fixed/Counting");
    ASSERT_TRUE(m_Server->AddFixedObject(path, &fixed));
    const QDBusMessage r = Call(path, QStringLiteral("org.tarvelin.Counting"), QStringLiteral("Count"));
    ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    EXPECT_EQ(r.arguments().value(0).toInt(), 0);
    EXPECT_GT(fixed.asked, 0);
    m_Server->RemoveFixedObject(path);
}
