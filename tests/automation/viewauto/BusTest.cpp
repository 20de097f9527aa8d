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
#include <QDBusConnectionInterface>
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
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app->MainFrame(), 60000));
        view = app->MainFrame()->ActiveSimulationView();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(tvtest::SettleStartUp(view));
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
        // A result of tens of megabytes may take long to cross a busy bus.
        return client.call(m, QDBus::BlockWithGui, 60000);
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

// What a client could crash, lose or be silently refused: client arrays,
// long texts, a bracket another client holds, a script's failure and a
// result too large for the bus.
TEST_F(BusTest, RefusalsAndResultsAClientIsOwed)
{
    const QString av = Create(QStringLiteral("Tarvelin.ApplicationView"));
    const QString gl = Create(QStringLiteral("Tarvelin.OpenGLView"));
    const QString AV = QStringLiteral("IApplicationView"), GL = QStringLiteral("IOpenGLView");
    auto error = [&](const QString& path, const QString& itf, const QString& member, const QList<QVariant>& args) {
        const QDBusMessage r = Call(path, QStringLiteral("org.tarvelin.") + itf, member, args);
        EXPECT_EQ(r.type(), QDBusMessage::ErrorMessage) << member.toStdString();
        return r.errorMessage();
    };
    Ok(av, AV, QStringLiteral("BeginGraphicsCommands"));

    // The arrays' pointers can't be set from here: neither enabling them nor
    // drawing from arrays enabled in the program is allowed.
    EXPECT_TRUE(error(gl, GL, QStringLiteral("glEnableClientState"), {uint(GL_VERTEX_ARRAY)})
                    .startsWith(QStringLiteral("0x80020005")));
    view->MakeContextCurrent();
    ::glEnableClientState(GL_COLOR_ARRAY);
    for (const auto& [member, args] : std::initializer_list<std::pair<QString, QList<QVariant>>>{
             {QStringLiteral("glArrayElement"), {0}},
             {QStringLiteral("glDrawArrays"), {uint(GL_TRIANGLES), 0, 3000000}}})
        EXPECT_TRUE(error(gl, GL, member, args).startsWith(QStringLiteral("0x80020005"))) << member.toStdString();
    view->MakeContextCurrent();
    ::glDisableClientState(GL_COLOR_ARRAY);
    Ok(gl, GL, QStringLiteral("glDrawArrays"), {uint(GL_POINTS), 0, 0});

    // A text longer than the least storage comes back whole.
    view->MakeContextCurrent();
    const QByteArray extensions(reinterpret_cast<const char*>(::glGetString(GL_EXTENSIONS)));
    QList<QVariant> out =
        Ok(gl, GL, QStringLiteral("glGetString"), {uint(GL_EXTENSIONS), QByteArray(extensions.size() + 4, 'x')});
    EXPECT_EQ(out.value(0).toByteArray(), extensions + QByteArray(4, 'x'));
    const QByteArray padded(8192, 'x');
    out = Ok(gl, GL, QStringLiteral("glGetString"), {uint(GL_VERSION), padded});
    EXPECT_EQ(out.value(0).toByteArray().size(), 8192);

    // Another client's bracket: the view is busy.
    QDBusConnection second = m_Bus.Connect();
    QDBusMessage create = QDBusMessage::createMethodCall(tvdbus::kServiceName, tvdbus::kClassObjectsPath,
                                                         tvdbus::kClassFactoryInterface,
                                                         QStringLiteral("CreateInstance"));
    create.setArguments({QStringLiteral("Tarvelin.ApplicationView")});
    const QString secondView =
        second.call(create, QDBus::BlockWithGui).arguments().value(0).value<QDBusObjectPath>().path();
    const QDBusMessage begin = QDBusMessage::createMethodCall(tvdbus::kServiceName, secondView,
                                                              QStringLiteral("org.tarvelin.IApplicationView"),
                                                              QStringLiteral("BeginGraphicsCommands"));
    EXPECT_TRUE(second.call(begin, QDBus::BlockWithGui).errorMessage().startsWith(QStringLiteral("0x800700AA")));
    Ok(av, AV, QStringLiteral("EndGraphicsCommands"));
    EXPECT_EQ(second.call(begin, QDBus::BlockWithGui).type(), QDBusMessage::ReplyMessage);

    // A script's failure carries its text, as the member hands it back.
    const QString broken = QStringLiteral("var x = ;");
    BSTR text = nullptr;
    CComPtr<IApplicationView> local;
    ASSERT_EQ(CoCreateInstance(CLSID_ApplicationView, nullptr, CLSCTX_INPROC_SERVER, IID_IApplicationView,
                               reinterpret_cast<void**>(&local)),
              S_OK);
    ASSERT_EQ(local->RunScriptEx(CComBSTR(broken), 2, &text), E_FAIL);
    const QString failure = QStringFromBstr(text);
    SysFreeString(text);
    ASSERT_FALSE(failure.isEmpty());
    // The text ends with the thread's last system error, which is whatever
    // the serving thread met last: the texts agree up to it.
    const auto upToLastError = [](const QString& text) { return text.left(text.lastIndexOf(u"=>")); };
    EXPECT_EQ(upToLastError(error(av, AV, QStringLiteral("RunScriptEx"), {broken, 2, QString()})),
              upToLastError(QStringLiteral("0x80004005 ") + failure));
    EXPECT_TRUE(failure.contains(u"GetLastError() Returns =>")) << failure.toStdString();
    EXPECT_EQ(error(av, AV, QStringLiteral("RunScript"), {broken, QString()}).left(10), QStringLiteral("0x80004005"));

    // A result larger than the bus carries (45 M characters of three bytes
    // each) is an error; the program keeps its connection and its name.
    EXPECT_TRUE(error(av, AV, QStringLiteral("RunScriptEx"),
                      {QStringLiteral("new Array(45000001).join('\u4e2d')"), 2, QString()})
                    .startsWith(QStringLiteral("0x8007000E")));
    EXPECT_EQ(Ok(av, AV, QStringLiteral("RunScriptEx"), {QStringLiteral("1+1"), 2, QString()}).value(0).toString(),
              QStringLiteral("2"));
    EXPECT_TRUE(client.interface()->isServiceRegistered(tvdbus::kServiceName).value());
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
