// The program's own objects served on the bus in this process, on a private
// bus, called by another connection of the test: its classes by ProgID and
// CLSID, the type library's typed members and DISPIDs, a window handle, the
// introspection data of its interfaces, and its members' answers to
// by-reference arguments and to arguments of ten megabytes.
#include "core/ExperimentInfo.h"
#include "shell/TarvelinModule.h"
#include "tests/platform/dbus/BusServerFixture.h"

#include <QDBusMessage>
#include <QDBusVariant>

#include <gtest/gtest.h>

namespace {

class ProgramObjectsOnBusTest : public tvtest::BusServerFixture {
protected:
    static void SetUpTestSuite()
    {
        s_Module = new CTarvelinModule();
        s_Module->UpdateRegistryClasses(true);
        s_Module->RegisterClassObjects();
    }
    static void TearDownTestSuite()
    {
        s_Module->RevokeClassObjects();
        delete s_Module;
    }

    static CTarvelinModule* s_Module;
};

CTarvelinModule* ProgramObjectsOnBusTest::s_Module = nullptr;

const QString kExperiment = QStringLiteral("org.tarvelin.IExperiment");

} // namespace

TEST_F(ProgramObjectsOnBusTest, ObjectsByProgIdAndClsidAnswerTypedMembersAndInvoke)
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

// The program's members answer arguments of ten megabytes with their own
// failure, and the server goes on.
TEST_F(ProgramObjectsOnBusTest, TheProgramsMembersAnswerTenMegabyteArguments)
{
    const QString exp = Create(QStringLiteral("Tarvelin.Experiment"));
    const QString pw = Create(QStringLiteral("Tarvelin.PropertyWindow"));
    const QString big(10 * 1024 * 1024, u'x');
    struct Case {
        const char* what;
        QString path, itf, member;
    };
    const Case cases[] = {
        {"a 10 MB text without a log", exp, kExperiment, "WriteToCSVLogFile"},
        {"a 10 MB group name", pw, "org.tarvelin.IPropertyWindow", "AddPropertyGroup"},
    };
    for (const Case& c : cases) {
        const QDBusMessage r = Call(c.path, c.itf, c.member, {big});
        EXPECT_EQ(r.errorName(), tvdbus::kHResultError) << c.what;
        EXPECT_TRUE(r.errorMessage().startsWith(QStringLiteral("0x80004005")))
            << c.what << ": " << r.errorMessage().left(80).toStdString();
    }
    // Still serving, the objects as they were.
    EXPECT_EQ(Call(exp, kExperiment, QStringLiteral("StopSimulation")).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(m_Server->ObjectCount(m_Client.baseService()), 2);
}

// Late binding hands back the by-reference arguments as the typed call does.
TEST_F(ProgramObjectsOnBusTest, InvokeHandsBackTheArgumentsAfterTheCall)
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
