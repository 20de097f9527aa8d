/*
 * Exercises an OpenGL view base class through a subclass whose drawing can be swapped per test,
 * with each test showing the view and waiting for a live context first. The tests cover the stock
 * display-list slots: filling them in order, replaying them in feedback mode to read back their
 * pass-through values, and clearing or forgetting them. They also cover making the context current
 * around graphics commands, zero-size resizes, copying a frame and stretching it onto a page, GL
 * errors that block later drawing, quadric and font-list setup, and frames drawn ahead of a paint.
 * The drawing guard is class-wide, so it is reset around every test.
 */
#include "core/view/GLEnabledView.h"
#include "core/view/GLQuadric.h"
#include "tests/core/view/GLTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QOpenGLContext>

#include <GL/gl.h>
#include <GL/glu.h>

#include <functional>
#include <vector>

namespace {

// Runs draw when one is set and otherwise falls back to the base drawing. resizeGL is made public
// so tests can call it directly.
class TestGLView : public CGLEnabledView {
public:
    std::function<void()> draw;
    void OnDrawGL() override
    {
        if (draw)
            draw();
        else
            CGLEnabledView::OnDrawGL();
    }
    using CGLEnabledView::resizeGL;
};

class GLEnabledViewTest : public ::testing::Test {
protected:
    // Clears recorded message boxes and the class-wide drawing guard, so an error left by an
    // earlier test neither blocks drawing nor appears in this test's checks.
    void SetUp() override
    {
        tvtest::MessageBoxes().Clear();
        CGLEnabledView::ResetDrawingGuard();
        ASSERT_TRUE(tvviewtest::ShowAndWait(view));
        ASSERT_TRUE(view.HasContext());
    }
    void TearDown() override { CGLEnabledView::ResetDrawingGuard(); }

    // Replays the stock lists in feedback mode and answers the pass-through
    // tokens they left, in order.
    std::vector<int> StockListTokens()
    {
        // glRenderMode returns the number of floats written while in feedback mode. The lists
        // replayed here hold only glPassThrough calls, so the buffer is a run of token/value pairs
        // and stepping by two stays aligned. The 256 floats are enough for all the slots' pairs.
        view.MakeContextCurrent();
        std::vector<GLfloat> buffer(256);
        glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
        glRenderMode(GL_FEEDBACK);
        view.DrawStockDispLists();
        const int n = glRenderMode(GL_RENDER);
        std::vector<int> tokens;
        for (int i = 0; i + 1 < n; i += 2)
            if (static_cast<int>(buffer[i]) == GL_PASS_THROUGH_TOKEN)
                tokens.push_back(static_cast<int>(buffer[i + 1]));
        view.ReleaseContext();
        return tokens;
    }

    TestGLView view;
};

// Each definition takes the next free slot, so replaying yields 0..kStockListCount-1 in order. A
// start with every slot full opens nothing. Clearing zeroes every slot, and the next definition
// goes back to slot 0.
TEST_F(GLEnabledViewTest, StockListsFillTwentySlotsInOrderAndClear)
{
    for (int i = 0; i < CGLEnabledView::kStockListCount; ++i) {
        view.StartStockDListDef();
        // A second start while one is open opens nothing.
        view.StartStockDListDef();
        glPassThrough(static_cast<GLfloat>(i));
        view.EndStockListDef();
    }
    for (int i = 0; i < CGLEnabledView::kStockListCount; ++i)
        EXPECT_NE(view.m_nStockList[i], 0u) << i;

    std::vector<int> expected;
    for (int i = 0; i < CGLEnabledView::kStockListCount; ++i)
        expected.push_back(i);
    EXPECT_EQ(StockListTokens(), expected);

    // All slots in use: a further definition finds no slot and opens nothing.
    view.StartStockDListDef();
    EXPECT_EQ(view.m_bStockListOpen, 0);

    view.ClearStockDispLists();
    for (uint32_t id : view.m_nStockList)
        EXPECT_EQ(id, 0u);
    EXPECT_TRUE(StockListTokens().empty());

    view.StartStockDListDef();
    glPassThrough(42.0f);
    view.EndStockListDef();
    EXPECT_NE(view.m_nStockList[0], 0u);
    EXPECT_EQ(view.m_nStockList[1], 0u);
    EXPECT_EQ(StockListTokens(), std::vector<int>{42});
    // After defining and replaying, the view has released its context.
    EXPECT_FALSE(view.IsContextCurrent());
}

// InitializeStockSlots zeroes the slots so nothing replays, but the GL list under the old id still
// exists in the context.
TEST_F(GLEnabledViewTest, InitializingSlotsForgetsListsWithoutDeletingThem)
{
    view.StartStockDListDef();
    glPassThrough(7.0f);
    view.EndStockListDef();
    const GLuint id = view.m_nStockList[0];
    view.InitializeStockSlots();
    EXPECT_TRUE(StockListTokens().empty());
    view.MakeContextCurrent();
    EXPECT_TRUE(glIsList(id));
    view.ReleaseContext();
}

// BeginGraphicsCommands records whether it made the context current itself: 0 when the context was
// already current, 1 otherwise. EndGraphicsCommands then releases the context it took.
TEST_F(GLEnabledViewTest, BeginGraphicsCommandsMakesCurrentOnlyWhenNeeded)
{
    view.MakeContextCurrent();
    view.BeginGraphicsCommands();
    EXPECT_EQ(view.m_bBeginMadeCurrent, 0);
    view.ReleaseContext();
    view.BeginGraphicsCommands();
    EXPECT_EQ(view.m_bBeginMadeCurrent, 1);
    EXPECT_TRUE(view.IsContextCurrent());
    view.EndGraphicsCommands();
    EXPECT_FALSE(view.IsContextCurrent());
}

// The first frame sets the client rect to 240x180 and the aspect to 240/180. A resizeGL with
// either side 0 leaves the rect, the aspect and the GL viewport untouched, and so does a widget
// resize to 0x0.
TEST_F(GLEnabledViewTest, ResizeToZeroChangesNothing)
{
    view.grabFramebuffer();
    const GLViewRect rect = view.m_rcClient;
    const double aspect = view.m_dAspect;
    EXPECT_EQ(rect, (GLViewRect{0, 0, 240, 180}));
    EXPECT_DOUBLE_EQ(aspect, 240.0 / 180.0);

    view.MakeContextCurrent();
    view.resizeGL(0, 50);
    view.resizeGL(50, 0);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    view.ReleaseContext();
    EXPECT_EQ(view.m_rcClient, rect);
    EXPECT_DOUBLE_EQ(view.m_dAspect, aspect);
    EXPECT_EQ(viewport[2], 240);
    EXPECT_EQ(viewport[3], 180);

    view.resize(0, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.m_rcClient, rect);
}

TEST_F(GLEnabledViewTest, FrameIsCopiedAndPrintedStretched)
{
    // Draws a red left half and a green right half under identity matrices with depth testing off.
    // The previous matrices are restored so later frames are not affected.
    view.draw = [] {
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glColor3f(1, 0, 0);
        glRectf(-1, -1, 0, 1);
        glColor3f(0, 1, 0);
        glRectf(0, -1, 1, 1);
        glEnable(GL_DEPTH_TEST);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    };
    view.grabFramebuffer();
    EXPECT_TRUE(view.m_MemDC.IsEmpty()) << "frames are not copied as they are drawn";
    // Frames are not copied as they are drawn; TakePrintCopy copies the last one at the view's
    // 240x180 size.
    view.TakePrintCopy();
    ASSERT_FALSE(view.m_MemDC.IsEmpty());
    const QImage& frame = view.m_MemDC.Image();
    EXPECT_EQ(frame.size(), QSize(240, 180));
    EXPECT_EQ(frame.pixel(10, 10), qRgb(255, 0, 0));
    EXPECT_EQ(frame.pixel(230, 170), qRgb(0, 255, 0));

    QImage page(600, 400, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter p(&page);
        // The target QRect(100,50,400,300) becomes m_rcPrint {100,50,500,350}, right and bottom
        // being 100+400 and 50+300. The frame is stretched over it, so pixels just inside each
        // corner take the edge colours and pixels outside stay white.
        view.OnPrint(p, QRect(100, 50, 400, 300));
    }
    EXPECT_EQ(view.m_rcPrint, (GLViewRect{100, 50, 500, 350}));
    EXPECT_EQ(page.pixel(50, 20), qRgb(255, 255, 255));
    EXPECT_EQ(page.pixel(110, 60), qRgb(255, 0, 0));
    EXPECT_EQ(page.pixel(490, 340), qRgb(0, 255, 0));
    EXPECT_EQ(page.pixel(550, 380), qRgb(255, 255, 255));
}

// PrintTo takes its image from the last frame drawn and stretches it over the printer's whole
// paint rect in device pixels. A PDF over 1000 bytes shows that something was written.
TEST_F(GLEnabledViewTest, PrintingToAFileUsesTheLastFrame)
{
    view.grabFramebuffer();
    const QString path = tvtest::NewTempDir() + QStringLiteral("/page.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    view.PrintTo(printer);
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    EXPECT_EQ(view.m_rcPrint, (GLViewRect{0, 0, page.width(), page.height()}));
    EXPECT_GT(QFileInfo(path).size(), 1000);
}

TEST_F(GLEnabledViewTest, QuickPrintUsesThePrinterChosenInPrintSetup)
{
    view.grabFramebuffer();
    const QString path = tvtest::NewTempDir() + QStringLiteral("/quick.pdf");
    // SetPrinterSetup installs a class-wide configurer that OnFilePrintDirect applies. It is
    // emptied afterwards so later tests do not print into this file.
    CGLEnabledView::SetPrinterSetup([path](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
    });
    view.OnFilePrintDirect(); // no dialog: straight to the chosen printer
    CGLEnabledView::SetPrinterSetup({});
    EXPECT_GT(QFileInfo(path).size(), 1000);
}

// The enable call leaves GL_INVALID_ENUM, which the view stores and reports, and it also sets the
// class-wide guard. The second grab therefore never calls draw and frames stays 1.
TEST_F(GLEnabledViewTest, OpenGLErrorIsReportedAndStopsDrawing)
{
    int frames = 0;
    view.draw = [&frames] {
        ++frames;
        glEnable(0x7FFF);
    };
    view.grabFramebuffer();
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(view.m_nLastGLError, static_cast<uint32_t>(GL_INVALID_ENUM));
    EXPECT_TRUE(CGLEnabledView::IsDrawingBlocked());
    // The message box is checked only after events are processed, when its text names the GL
    // error.
    QCoreApplication::processEvents();
    EXPECT_EQ(tvtest::MessageBoxes().Texts(),
              QStringList{QStringLiteral("GLEnabledView:\n\tAn OpenGL error occurred: invalid enumerant\n")});
    view.grabFramebuffer();
    EXPECT_EQ(frames, 1);
}

TEST_F(GLEnabledViewTest, QuadricErrorMessageAndSettings)
{
    // The callback turns a GLU error code into the box text shown by the test's message-box
    // recorder.
    CGLEnabledView::QuadricErrorCallback(GLU_INVALID_ENUM);
    EXPECT_EQ(tvtest::MessageBoxes().LastText(), QStringLiteral("Tessellation/Quadric Error: invalid enumerant\n"));

    CGLQuadric quadric;
    view.CreateQuadric(quadric, GLU_FILL, GLU_SMOOTH, GLU_INSIDE);
    ASSERT_NE(quadric.m_pQuadric, nullptr);
    view.CreateQuadric(quadric, GLU_LINE, GLU_NONE, GLU_OUTSIDE);
    ASSERT_NE(quadric.m_pQuadric, nullptr);
    // An invalid draw style goes to the callback.
    tvtest::MessageBoxes().Clear();
    // An invalid draw style reaches the same callback, so the quadric made by CreateQuadric has
    // the error callback attached. CreateQuadric can also be called again on the same quadric.
    gluQuadricDrawStyle(quadric.m_pQuadric, 12345);
    EXPECT_EQ(tvtest::MessageBoxes().LastText(), QStringLiteral("Tessellation/Quadric Error: invalid enumerant\n"));
}

TEST_F(GLEnabledViewTest, FontListsDrawText)
{
    view.MakeContextCurrent();
    // A build leaves m_nFontListBase above 0, with one list per character at base plus its code,
    // as the check for 'A' shows. A second build replaces these lists.
    view.BuildFontDisplayLists(QStringLiteral("Arial"), 20, 0, 0);
    const int base = view.m_nFontListBase;
    ASSERT_GT(base, 0);
    EXPECT_TRUE(glIsList(static_cast<GLuint>(base + 'A')));
    // A second build replaces the lists.
    view.BuildFontDisplayLists(QStringLiteral("Arial"), 12, 1, 1);
    EXPECT_GT(view.m_nFontListBase, 0);
    view.ReleaseContext();

    view.draw = [this] {
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glColor3f(1, 1, 1);
        glRasterPos2f(-0.9f, 0.0f);
        glListBase(static_cast<GLuint>(view.m_nFontListBase));
        const char text[] = "WWWW";
        // With the list base set, each byte of "WWWW" calls its glyph list at the raster position,
        // so more than 20 white pixels show the text was drawn.
        glCallLists(4, GL_UNSIGNED_BYTE, text);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    };
    const QImage image = view.grabFramebuffer();
    EXPECT_GT(tvviewtest::CountColour(image, qRgb(255, 255, 255)), 20);
}

// RenderAhead draws once right away and leaves no context current, and the next paint shows that
// frame without drawing again. After a resize that comes before the paint, the paint draws at the
// new size, so draws goes to 3: one ahead and one for the resize.
TEST_F(GLEnabledViewTest, AFrameDrawnAheadIsShownOnceTheRendererIsDoneAndANewSizeIsDrawnAnew)
{
    int draws = 0;
    float colour[3] = {0, 1, 0};
    view.draw = [&] {
        ++draws;
        glClearColor(colour[0], colour[1], colour[2], 1);
        glClear(GL_COLOR_BUFFER_BIT);
    };
    const auto onScreen = [&] {
        // What the window system shows at the view's middle.
        const QPoint middle = view.mapTo(view.window(), view.rect().center());
        return view.screen()->grabWindow(view.window()->winId(), middle.x(), middle.y(), 1, 1).toImage().pixelColor(0, 0);
    };
    // Processing events several times lets queued paints and window-system updates finish before
    // the screen is sampled.
    const auto settle = [] {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    settle();
    draws = 0;

    view.RenderAhead();
    EXPECT_EQ(draws, 1) << "the frame is drawn at once";
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr) << "no context is left current meanwhile";
    settle();
    EXPECT_EQ(draws, 1) << "the paint shows the frame drawn ahead, not another";
    EXPECT_EQ(onScreen(), QColor(Qt::green));

    // A new size before the frame is read: the paint at the new size draws
    // its own, and what was drawn ahead is not shown over it.
    colour[0] = 1;
    colour[1] = 0;
    view.RenderAhead();
    view.resize(200, 150);
    settle();
    EXPECT_EQ(draws, 3);
    EXPECT_EQ(onScreen(), QColor(Qt::red));
}

// A view that was never shown has no context, so each service returns without effect: no list is
// opened, nothing is made current and the font base stays 0. Replay and clear are called only to
// show that they return.
TEST(GLEnabledViewNoWindow, ServicesDoNothingWithoutContext)
{
    TestGLView view;
    view.StartStockDListDef();
    EXPECT_EQ(view.m_bStockListOpen, 0);
    view.BeginGraphicsCommands();
    EXPECT_EQ(view.m_bBeginMadeCurrent, 0);
    view.BuildFontDisplayLists(QStringLiteral("Arial"), 20, 0, 0);
    EXPECT_EQ(view.m_nFontListBase, 0);
    view.DrawStockDispLists();
    view.ClearStockDispLists();
}

} // namespace
