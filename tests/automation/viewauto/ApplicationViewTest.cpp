// The view object as add-ins and scripts use it: drawing into the active
// view's context between BeginGraphicsCommands and EndGraphicsCommands, the
// view's own display list and the stock lists, read back from real OpenGL.
#include "automation/ApplicationView.h"
#include "automation/OpenGLView.h"
#include "core/AddinEventSink.h"
#include "platform/splitter/SplitterWnd.h"
#include "shell/ChildFrame.h"
#include "shell/OutputList.h"
#include "shell/OutputWnd.h"
#include "tests/automation/viewauto/AppFixture.h"

#include <QApplication>
#include <QTimer>

#include <GL/gl.h>

namespace {

using tvautotest::CountColour;

class ApplicationViewTest : public tvautotest::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        if (HasFatalFailure())
            return;
        av = Create<IApplicationView>(CLSID_ApplicationView);
        gl = Create<IOpenGLView>(CLSID_OpenGLView);
        ASSERT_TRUE(av && gl);
    }

    // Begins the graphics commands and sets up a pixel-exact projection over
    // the view's framebuffer, cleared to black.
    void BeginPixelDrawing()
    {
        ASSERT_EQ(av->BeginGraphicsCommands(), S_OK);
        ASSERT_TRUE(view->IsContextCurrent());
        const LONG w = view->ToDevicePixels(view->width()), h = view->ToDevicePixels(view->height());
        gl->glViewport(0, 0, w, h);
        gl->glMatrixMode(GL_PROJECTION);
        gl->glLoadIdentity();
        gl->glOrtho(0, w, 0, h, -1, 1);
        gl->glMatrixMode(GL_MODELVIEW);
        gl->glLoadIdentity();
        gl->glDisable(GL_DEPTH_TEST);
        gl->glDisable(GL_TEXTURE_2D);
        gl->glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        gl->glClearColor(0, 0, 0, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        gl->glColor3f(1, 1, 1);
    }

    // Whether the pixel at (x, y) was drawn (read through glReadPixels).
    bool Lit(LONG x, LONG y)
    {
        unsigned char rgba[4] = {};
        VARIANT buffer;
        buffer.vt = VT_BYREF | VT_UI1;
        buffer.pbVal = rgba;
        gl->glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &buffer);
        return rgba[0] > 128;
    }

    GLint ListIndex()
    {
        LONG index = 0;
        gl->glGetIntegerv(GL_LIST_INDEX, &index);
        return index;
    }

    QImage Frame()
    {
        QCoreApplication::processEvents();
        return view->grabFramebuffer();
    }

    CComPtr<IApplicationView> av;
    CComPtr<IOpenGLView> gl;
};

// A client compiles into the view's own list; the view's frames replay it. A
// second compile reuses the id and replaces the contents; ResetScene empties it.
TEST_F(ApplicationViewTest, OwnDisplayListIsReusedReplacedAndEmptied)
{
    const QRgb magenta = qRgb(255, 0, 255), cyan = qRgb(0, 255, 255);
    auto compile = [&](float r, float g, float b) {
        ASSERT_EQ(av->BeginGraphicsCommands(), S_OK);
        ASSERT_EQ(av->StartNewDisplayList(), S_OK);
        EXPECT_EQ(ListIndex(), GLint(view->m_SceneList.m_nListId));
        av->SetColorf(r, g, b);
        av->DrawRectangle(-1.5f, -1.5f, 1.5f, 1.5f, 1);
        ASSERT_EQ(av->EndNewDisplayList(), S_OK);
        EXPECT_EQ(ListIndex(), 0);
        av->EndGraphicsCommands();
    };

    compile(1, 0, 1);
    const unsigned id = view->m_SceneList.m_nListId;
    ASSERT_NE(id, 0u);
    QImage frame = Frame();
    EXPECT_GT(CountColour(frame, magenta), 500);

    compile(0, 1, 1);
    EXPECT_EQ(view->m_SceneList.m_nListId, id);
    frame = Frame();
    EXPECT_EQ(CountColour(frame, magenta), 0);
    EXPECT_GT(CountColour(frame, cyan), 500);

    ASSERT_EQ(av->ResetScene(), S_OK);
    EXPECT_EQ(view->m_SceneList.m_nListId, id);
    frame = Frame();
    EXPECT_EQ(CountColour(frame, cyan), 0);
    EXPECT_EQ(CountColour(frame, magenta), 0);
}

// With bFill 0 the polygon mode becomes lines and stays so, also for later
// filled rectangles and polygons, until the client changes it.
TEST_F(ApplicationViewTest, RectanglesAndPolygonsFillOrOutlineAndTheLineModeCarriesOver)
{
    BeginPixelDrawing();

    // Corners (0, 0) and (1, 2): x from 0 to 1, y from 0 to 2.
    av->DrawRectangle(0, 0, 1, 2, 1);
    EXPECT_TRUE(Lit(0, 0));
    EXPECT_TRUE(Lit(0, 1));
    EXPECT_FALSE(Lit(1, 0));
    EXPECT_FALSE(Lit(0, 2));

    av->DrawRectangle(10, 10, 30, 50, 1);
    EXPECT_TRUE(Lit(20, 30));

    av->DrawRectangle(40, 10, 60, 50, 0);
    EXPECT_FALSE(Lit(50, 30));
    EXPECT_TRUE(Lit(39, 30) || Lit(40, 30));
    LONG mode[2] = {};
    gl->glGetIntegerv(GL_POLYGON_MODE, mode);
    EXPECT_EQ(mode[0], GL_LINE);

    // Filled afterwards, yet drawn as outlines.
    av->DrawRectangle(70, 10, 90, 50, 1);
    EXPECT_FALSE(Lit(80, 30));
    float xs[] = {100, 140, 120}, ys[] = {10, 10, 50};
    av->DrawPolygon(xs, ys, 3, 1);
    EXPECT_FALSE(Lit(120, 25));

    gl->glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    av->DrawPolygon(xs, ys, 3, 1);
    EXPECT_TRUE(Lit(120, 25));

    // No vertex: glBegin and glEnd alone, which OpenGL accepts.
    ULONG error = 1;
    gl->glGetError(&error);
    for (LONG count : {0, -3}) {
        EXPECT_EQ(av->DrawPolygon(nullptr, nullptr, count, 1), S_OK);
        gl->glGetError(&error);
        EXPECT_EQ(error, ULONG(GL_NO_ERROR)) << count;
    }
    av->EndGraphicsCommands();
}

TEST_F(ApplicationViewTest, StockLists)
{
    // The axes list goes into slot 0; a client's definition takes the next.
    ASSERT_EQ(av->InitializeEnvironment(1), S_OK);
    BeginPixelDrawing();
    ASSERT_NE(view->m_nStockList[0], 0u);
    ASSERT_EQ(av->StartStockDListDef(), S_OK);
    const unsigned stock = view->m_nStockList[1];
    ASSERT_NE(stock, 0u);
    EXPECT_EQ(ListIndex(), GLint(stock));
    // A second start while one is open opens nothing.
    av->StartStockDListDef();
    EXPECT_EQ(view->m_nStockList[2], 0u);
    av->SetColorf(1, 1, 1);
    av->DrawRectangle(10, 10, 30, 30, 1);
    // Ending the view's own list leaves the stock list open.
    av->EndNewDisplayList();
    EXPECT_EQ(ListIndex(), GLint(stock));
    av->EndStockListDef();
    // The axes' definition made the context current, so every end of a
    // definition releases it from then on.
    EXPECT_FALSE(view->IsContextCurrent());
    av->BeginGraphicsCommands();
    EXPECT_EQ(ListIndex(), 0);
    EXPECT_FALSE(Lit(20, 20));

    av->DrawStockDispLists();
    EXPECT_TRUE(Lit(20, 20));

    // Forgotten slots: nothing is drawn, the lists stay allocated.
    gl->glClear(GL_COLOR_BUFFER_BIT);
    av->InitailizeDisplayLists();
    for (unsigned id : view->m_nStockList)
        EXPECT_EQ(id, 0u);
    av->DrawStockDispLists();
    EXPECT_FALSE(Lit(20, 20));
    BYTE isList = 0;
    gl->glIsList(stock, &isList);
    EXPECT_EQ(isList, 1);
    av->EndGraphicsCommands();
}

TEST_F(ApplicationViewTest, SizeOwnerDrawAndTrackball)
{
    LONG l = -1, t = -1, r = -1, b = -1, w = -1, h = -1;
    ASSERT_EQ(av->GetClientRectInfo(&l, &t, &r, &b), S_OK);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(r, view->width());
    EXPECT_EQ(b, view->height());
    av->ClientRectWidth(&w);
    av->ClientRectHeight(&h);
    EXPECT_EQ(w, r);
    EXPECT_EQ(h, b);

    LONG owner = -1;
    av->put_EnableOwnerDraw(1);
    av->get_EnableOwnerDraw(&owner);
    EXPECT_EQ(owner, 1);
    EXPECT_EQ(view->m_bOwnerDraw, 1);
    av->Initialize();
    EXPECT_EQ(view->m_bOwnerDraw, 0);

    // IssueRotation multiplies the current matrix by the trackball's rotation.
    av->BeginGraphicsCommands();
    gl->glMatrixMode(GL_MODELVIEW);
    gl->glLoadIdentity();
    av->IssueRotation();
    float m[16] = {};
    gl->glGetFloatv(GL_MODELVIEW_MATRIX, m);
    const tmatrix expected = view->m_Trackball.m_qRotation.rotationMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(m[i], expected.m[i]) << i;
    av->EndGraphicsCommands();
}

// With a split window an add-in's drawing event comes with every pane's
// frame: the drawing members called then act for the pane being drawn, not
// for the active one.
TEST_F(ApplicationViewTest, DrawingInsideAPanesFrameActsForThatPane)
{
    auto* window = qobject_cast<CChildFrame*>(frame->ActiveDocumentWindow());
    ASSERT_TRUE(window && window->Splitter());
    ASSERT_TRUE(window->Splitter()->SplitRow(window->Splitter()->height() / 2));
    auto* pane = qobject_cast<CTarvelinView*>(window->Splitter()->GetPane(1, 0));
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(frame->ActiveSimulationView(), view);
    pane->m_Trackball.Key(37); // turned apart from the active pane

    struct Sink : IAddinEventSink {
        std::function<void()> onDraw;
        void FireOnDrawSimulation(int32_t) override { onDraw(); }
    } sink;
    float m[16] = {};
    int calls = 0;
    sink.onDraw = [&] {
        gl->glMatrixMode(GL_MODELVIEW);
        gl->glPushMatrix();
        gl->glLoadIdentity();
        av->IssueRotation();
        gl->glGetFloatv(GL_MODELVIEW_MATRIX, m);
        gl->glPopMatrix();
        ++calls;
    };
    SetAddinEventSink(&sink);
    pane->m_nAddinSessionID = 3;
    (void)pane->grabFramebuffer();
    SetAddinEventSink(nullptr);
    ASSERT_GE(calls, 1);
    const tmatrix expected = pane->m_Trackball.m_qRotation.rotationMatrix();
    const tmatrix active = view->m_Trackball.m_qRotation.rotationMatrix();
    bool differs = false;
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(m[i], expected.m[i]) << i;
        differs = differs || expected.m[i] != active.m[i];
    }
    EXPECT_TRUE(differs);
}

TEST_F(ApplicationViewTest, ScriptMembers)
{
    // Any type but 0 to 2 runs nothing.
    BSTR result = nullptr;
    EXPECT_EQ(av->RunScriptEx(CComBSTR(u"1+1"), 5, &result), S_OK);
    EXPECT_EQ(QStringFromBstr(result), QString());
    SysFreeString(result);

    // The script's last value is the result text.
    result = nullptr;
    EXPECT_EQ(av->RunScriptEx(CComBSTR(u"6*7"), 2, &result), S_OK);
    EXPECT_EQ(QStringFromBstr(result), QStringLiteral("42"));
    SysFreeString(result);
    result = nullptr;
    EXPECT_EQ(av->RunScript(CComBSTR(u"6*7"), &result), S_OK);
    EXPECT_EQ(QStringFromBstr(result), QStringLiteral("42"));
    SysFreeString(result);

    // RunScript always takes the Python engine, whatever the text is.
    result = nullptr;
    const HRESULT hr = av->RunScript(CComBSTR(u"Dim x\nx = 1"), &result);
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_TRUE(QStringFromBstr(result).contains(QStringLiteral("Python"))) << QStringFromBstr(result).toStdString();
    SysFreeString(result);
}

// VBScript macros run through RunScriptEx in the program, each showing its
// answer in the status list.
TEST_F(ApplicationViewTest, VBScriptCornersThroughRunScriptEx)
{
    const char* const cases[][2] = {
        {"Dim a()\nOn Error Resume Next\nn = UBound(a)\nr = Err.Number & \" \" & UBound(Array())", "9 -1"},
        {"ReDim a(2)\nErase a\nOn Error Resume Next\nn = LBound(a)\nr = Err.Number & \" \" & Err.Description",
         "9 Subscript out of range"},
        {"On Error Resume Next\nFor Each v In 5 : Next\nr = Err.Number & \" \" & Err.Description",
         "451 Object not a collection"},
        {"r = Len(UCase(\"stra\u00dfe\")) & \" \" & Len(LCase(ChrW(304)))", "6 1"},
        {"Set v = CreateObject(\"Tarvelin.ApplicationView\")\nOn Error Resume Next\nv.RunScriptEx \"x = \", 1, res\n"
         "r = Err.Number & \" \" & res",
         "-2147467259 Error In VBScript Parsing Script."},
    };
    COutputList* list = frame->GetOutputPane()->GetStatusList();
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c[0])
                             + QStringLiteral("\nCreateObject(\"Tarvelin.MainWindow\").AddOperationStatus r, 0");
        BSTR result = nullptr;
        EXPECT_EQ(av->RunScriptEx(CComBSTR(text), 1, &result), S_OK) << c[0];
        EXPECT_EQ(QStringFromBstr(result), QString()) << QStringFromBstr(result).toStdString();
        SysFreeString(result);
        ASSERT_GT(list->GetCount(), 0);
        EXPECT_TRUE(list->GetText(list->GetCount() - 1).startsWith(QString::fromUtf8(c[1])))
            << c[0] << "\n" << list->GetText(list->GetCount() - 1).toStdString();
    }
}

// JScript macros run through RunScriptEx in the program: dates, octal
// literals, the engine's name, RegExp's match position and the texts of
// errors, each giving its answer as the result.
TEST_F(ApplicationViewTest, JScriptCornersThroughRunScriptEx)
{
    const char* const cases[][2] = {
        {"String(Date.parse('1/2/2000 10:11:12 PM') === new Date(2000, 0, 2, 22, 11, 12).getTime())"
         " + new Date('Sat, 1 Jan 2000 10:00:00 GMT+0100').getTime()",
         "true946717200000"},
        {"[010, '\\101', 08].join()", "8,A,8"},
        {"ScriptEngine() + ScriptEngineMajorVersion() + '.' + ScriptEngineMinorVersion()", "JScript5.8"},
        {"/b(c)/.exec('abcd'); [RegExp.index, RegExp.lastIndex, RegExp.$1, RegExp.leftContext].join()", "1,3,c,a"},
        {"try { new ActiveXObject('Tarvelin.MainWindow').NoSuch() } catch (e) { [e.number & 0xFFFF, e.message].join() }",
         "438,Object doesn't support this property or method"},
        {"try { var f = 1; f() } catch (e) { [e.number & 0xFFFF, e.message, e.description].join() }",
         "5002,Function expected,Function expected"},
        {"try { nope + 1 } catch (e) { [e.number & 0xFFFF, e.message].join() }", "5009,'nope' is undefined"},
    };
    for (const auto& c : cases) {
        BSTR result = nullptr;
        EXPECT_EQ(av->RunScriptEx(CComBSTR(QString::fromUtf8(c[0])), 2, &result), S_OK) << c[0];
        EXPECT_EQ(QStringFromBstr(result), QString::fromUtf8(c[1])) << c[0];
        SysFreeString(result);
    }
}

TEST_F(ApplicationViewTest, ScriptDialogOpensModallyForTheActiveView)
{
    QString title;
    QTimer::singleShot(200, [&] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            title = dialog->windowTitle();
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        }
    });
    EXPECT_EQ(av->LaunchManageScriptDialog(), S_OK);
    EXPECT_EQ(title, QStringLiteral("Manage Macros | Scripts"));
}

TEST_F(ApplicationViewTest, WithoutADocumentWindow)
{
    CloseAllDocuments();
    ASSERT_EQ(frame->ActiveSimulationView(), nullptr);
    EXPECT_EQ(av->StartNewDisplayList(), E_FAIL);
    EXPECT_EQ(av->ResetScene(), S_OK);
    EXPECT_EQ(av->BeginGraphicsCommands(), S_OK);
    EXPECT_EQ(av->EndGraphicsCommands(), S_OK);
    EXPECT_EQ(av->InitializeEnvironment(1), S_OK);
    EXPECT_EQ(av->Initialize(), S_OK);
    // Plain OpenGL members need no view.
    EXPECT_EQ(av->SetColorf(1, 0, 0), S_OK);
    EXPECT_EQ(av->DrawRectangle(0, 0, 1, 1, 0), S_OK);
    EXPECT_EQ(av->LaunchManageScriptDialog(), E_FAIL);
    LONG width = -1;
    EXPECT_EQ(av->ClientRectWidth(&width), E_FAIL);
    EXPECT_EQ(width, -1);
}

} // namespace
