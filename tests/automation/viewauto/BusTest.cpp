// The view, OpenGL and chart objects called by another process over the bus:
// this process runs the program as a user starts it and is its own client
// through a connection of its own.
#include "core/view/TarvelinView.h"
#include "graphs/GraphCtrl2d.h"
#include "platform/chartkit/ChartCtrl.h"
#include "platform/dbus/BusNames.h"
#include "shell/MainFrame.h"
#include "shell/OutputWnd.h"
#include "shell/TarvelinApp.h"
#include "tests/automation/viewauto/AppFixture.h"
#include "tests/support/PrivateBus.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <GL/gl.h>

namespace {

class BusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Bus.IsRunning());
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_Bus.Address().toUtf8());
        qDBusRegisterMetaType<QList<QList<double>>>();
        m_OldDir = QDir::currentPath();
        QDir::setCurrent(tvtest::NewTempDir(QStringLiteral("viewbus")));
        tvtest::MessageBoxes().Clear();
        tvtest::EmptyAppProfile();
        app = std::make_unique<CTarvelinApp>();
        app->SetShellRegistrationEnabled(false);
        ASSERT_TRUE(app->InitInstance(QStringList()));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app->MainFrame()));
        // What the start-up left queued (pane sizes, the view's first frame)
        // is done before a client draws.
        QTest::qWait(200);
        view = app->MainFrame()->ActiveSimulationView();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->HasContext());
        client = m_Bus.Connect();
        ASSERT_TRUE(client.isConnected());
    }
    void TearDown() override
    {
        if (app)
            app->ExitInstance();
        app.reset();
        QDir::setCurrent(m_OldDir);
    }

    QString Create(const QString& progId)
    {
        const QDBusMessage reply = Call(tvdbus::kClassObjectsPath, tvdbus::kClassFactoryInterface,
                                        QStringLiteral("CreateInstance"), {progId});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply.arguments().value(0).value<QDBusObjectPath>().path();
    }

    QDBusMessage Call(const QString& path, const QString& itf, const QString& member, const QList<QVariant>& args = {})
    {
        QDBusMessage m = QDBusMessage::createMethodCall(tvdbus::kServiceName, path, itf, member);
        m.setArguments(args);
        return client.call(m, QDBus::BlockWithGui, 20000);
    }

    // A member of the object's typed interface that must succeed.
    QList<QVariant> Ok(const QString& path, const QString& itf, const QString& member,
                       const QList<QVariant>& args = {})
    {
        const QDBusMessage reply = Call(path, QStringLiteral("org.tarvelin.") + itf, member, args);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << member.toStdString() << ": "
                                                             << reply.errorMessage().toStdString();
        return reply.arguments();
    }

    template <class T>
    static T Out(const QVariant& v)
    {
        return qdbus_cast<T>(v);
    }

    tvtest::PrivateBus m_Bus;
    QDBusConnection client{QString()};
    std::unique_ptr<CTarvelinApp> app;
    CTarvelinView* view = nullptr;

private:
    QString m_OldDir;
};

TEST_F(BusTest, ClientDrawsIntoTheViewsListAndGetsResultsBack)
{
    const QString av = Create(QStringLiteral("Tarvelin.ApplicationView"));
    const QString gl = Create(QStringLiteral("Tarvelin.OpenGLView"));
    const QString AV = QStringLiteral("IApplicationView"), GL = QStringLiteral("IOpenGLView");

    // Outside the client's bracket its OpenGL calls do nothing.
    QList<QVariant> out = Ok(gl, GL, QStringLiteral("glGenLists"), {1, QVariant::fromValue(QList<uint>{0})});
    EXPECT_EQ(Out<QList<uint>>(out.value(0)), QList<uint>{0});

    Ok(av, AV, QStringLiteral("BeginGraphicsCommands"));
    out = Ok(gl, GL, QStringLiteral("glGenLists"), {1, QVariant::fromValue(QList<uint>{0})});
    const QList<uint> list = Out<QList<uint>>(out.value(0));
    ASSERT_EQ(list.size(), 1);
    EXPECT_NE(list[0], 0u);

    Ok(gl, GL, QStringLiteral("glEnable"), {uint(GL_CULL_FACE)});
    out = Ok(gl, GL, QStringLiteral("glIsEnabled"), {uint(GL_CULL_FACE), QByteArray(1, '\0')});
    EXPECT_EQ(out.value(0).toByteArray(), QByteArray(1, '\1'));
    Ok(gl, GL, QStringLiteral("glDisable"), {uint(GL_CULL_FACE)});

    Ok(gl, GL, QStringLiteral("glEnable"), {uint(0x1234)});
    out = Ok(gl, GL, QStringLiteral("glGetError"), {QVariant::fromValue(QList<uint>{0})});
    EXPECT_EQ(Out<QList<uint>>(out.value(0)), QList<uint>{GL_INVALID_ENUM});

    view->MakeContextCurrent();
    const QByteArray version(reinterpret_cast<const char*>(::glGetString(GL_VERSION)));
    out = Ok(gl, GL, QStringLiteral("glGetString"), {uint(GL_VERSION), QByteArray(version.size() + 4, 'x')});
    EXPECT_EQ(out.value(0).toByteArray(), version + QByteArray(4, 'x'));

    // A VARIANT's value would be an address: refused.
    const QDBusMessage refused = Call(gl, QStringLiteral("org.tarvelin.IOpenGLView"), QStringLiteral("glVertexPointer"),
                                      {2, uint(GL_FLOAT), 0, QVariant::fromValue(QDBusVariant(qlonglong(4096)))});
    EXPECT_EQ(refused.type(), QDBusMessage::ErrorMessage);
    EXPECT_TRUE(refused.errorMessage().startsWith(QStringLiteral("0x80020005"))) << refused.errorMessage().toStdString();

    // Compiled call by call, with the event loop running in between.
    Ok(av, AV, QStringLiteral("StartNewDisplayList"));
    Ok(av, AV, QStringLiteral("SetColorf"), {1.0, 0.0, 1.0});
    const QList<double> xs{-1.5, 1.5, 1.5, -1.5}, ys{-1.5, -1.5, 1.5, 1.5};
    Ok(av, AV, QStringLiteral("DrawPolygon"),
       {QVariant::fromValue(xs), QVariant::fromValue(ys), 4, 1});
    Ok(av, AV, QStringLiteral("EndNewDisplayList"));
    Ok(av, AV, QStringLiteral("EndGraphicsCommands"));

    out = Ok(av, AV, QStringLiteral("ClientRectWidth"), {QVariant::fromValue(QList<int>{0})});
    EXPECT_EQ(Out<QList<int>>(out.value(0)), QList<int>{view->width()});

    const QImage frame = view->grabFramebuffer();
    EXPECT_GT(tvautotest::CountColour(frame, qRgb(255, 0, 255)), 500);
}

TEST_F(BusTest, ClientMakesAndFeedsAChart)
{
    const QString chart = Create(QStringLiteral("Tarvelin.ApplicationChart"));
    const QString CH = QStringLiteral("IApplicationChart");
    Ok(chart, CH, QStringLiteral("DeleteAllCharts"));
    Ok(chart, CH, QStringLiteral("Initialize2dChart"), {2});
    Ok(chart, CH, QStringLiteral("Set2dGraphInfo"),
       {0, QStringLiteral("Field"), QStringLiteral("Distance"), QStringLiteral("Strength"), 1});
    Ok(chart, CH, QStringLiteral("Set2dAxisRange"), {0, 1, 0.0, 10.0});
    Ok(chart, CH, QStringLiteral("ResizeChartWindow"));
    QList<QList<double>> rows;
    for (int r = 1; r <= 10; ++r)
        rows.append({double(r), r * 3.0});
    Ok(chart, CH, QStringLiteral("Set2dChartData"), {0, QVariant::fromValue(QDBusVariant(QVariant::fromValue(rows)))});

    COutputWnd* pane = app->MainFrame()->GetOutputPane();
    ASSERT_EQ(pane->GetGraphCount(), 2);
    auto* c = pane->GetGraph(0)->findChild<CChartCtrl*>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetTitle()->Lines(), QStringList{QStringLiteral("Field")});
    ASSERT_EQ(c->GetFirstSerie()->GetPointsCount(), 10u);
    EXPECT_DOUBLE_EQ(c->GetFirstSerie()->GetYPointValue(9), 30.0);
}

} // namespace
