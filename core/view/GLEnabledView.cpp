/*
 * Implements a view that owns an OpenGL context and draws fixed-function scenes through virtual
 * hooks. Qt's callbacks initializeGL, resizeGL and paintGL call OnCreateGL, OnSizeGL and OnDrawGL.
 * paintGL wraps each frame in a guard shared by all views and, after an OpenGL error, reports it
 * and copies the frame into m_MemDC. Scripts and add-ins reach the same context through the stock
 * display list, font list and quadric services, which make the context current only when it is not
 * and release it afterwards. Printing stretches the copy in m_MemDC onto the page instead of
 * rendering again.
 */
#include "core/view/GLEnabledView.h"

#include "core/view/GLQuadric.h"
#include "platform/gl/FontBitmaps.h"
#include "platform/gl/GLSurface.h"
#include "platform/msgbox/MessageBoxService.h"

#include <QCoreApplication>
#include <QEvent>
#include <QOpenGLContext>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QResizeEvent>
#include <QThread>
#include "platform/threadmsg/FramePacer.h"

#include <GL/gl.h>
#include <GL/glu.h>

// Shared by every view: nonzero while a frame draws, and left nonzero after an OpenGL error so
// that no view paints again until ResetDrawingGuard.
int CGLEnabledView::s_bDrawing = 0;
// How many paintGL calls are running; ShowViewMessage queues its box while this is above zero.
int CGLEnabledView::s_nInFrame = 0;
CGLEnabledView* CGLEnabledView::s_pFrameView = nullptr;

namespace {
// A function-local static, so the setup exists on first use whatever order files are initialised
// in; it stays empty until SetPrinterSetup is called.
std::function<void(QPrinter&)>& PrinterSetup()
{
    static std::function<void(QPrinter&)> setup;
    return setup;
}
} // namespace

void CGLEnabledView::SetPrinterSetup(std::function<void(QPrinter&)> setup) { PrinterSetup() = std::move(setup); }

CGLEnabledView::CGLEnabledView(QWidget* parent) : COffscreenGLWidget(parent)
{
    setCursor(Qt::SizeAllCursor);
    // StrongFocus lets the view take keyboard focus both by click and by Tab.
    setFocusPolicy(Qt::StrongFocus);
}

CGLEnabledView::~CGLEnabledView()
{
    // The stock display lists belong to this context, so it is made current to delete them;
    // without a context there is nothing to delete.
    if (HasContext()) {
        makeCurrent();
        DeleteStockLists();
        doneCurrent();
    }
}

bool CGLEnabledView::event(QEvent* e)
{
    // The format has to be fixed before the window system creates the
    // context, which happens when the widget is first shown.
    if (e->type() == QEvent::Polish && !m_bFormatSet)
        SetupPixelFormat();
    const bool result = COffscreenGLWidget::event(e);
    // A shown window of some size gets its context at once; when it has none
    // the window system offers no OpenGL, and nothing will be drawn.
    if (e->type() == QEvent::Show && !m_bContextFailureShown && !size().isEmpty() && window()->windowHandle()
        && !HasContext()) {
        // The flag limits the message to the first show that finds no context.
        m_bContextFailureShown = true;
        ShowViewMessage(QStringLiteral("SetPixelFormat failed (no OpenGL compatible video mode)"), MB_OK);
    }
    return result;
}

void CGLEnabledView::SetupPixelFormat()
{
    // Set first so that a later Polish event does not ask for the format again.
    m_bFormatSet = true;
    int colour = 2, depth = 0, dbl = 1;
    // A derived view's override may replace these defaults before the format is built from them.
    GetPixelFormatOptions(colour, depth, dbl);
    setFormat(tvgl::CompatibilityFormat(tvgl::PixelFormatFromOptions(colour, depth, dbl)));
}

void CGLEnabledView::GetPixelFormatOptions(int& colourChoice, int& depthChoice, int& doubleBuffer)
{
    // Defaults: 24-bit colour, 16-bit depth buffer, double buffered.
    colourChoice = 2;
    depthChoice = 0;
    doubleBuffer = 1;
}

// ---- hooks ----

void CGLEnabledView::OnCreateGL()
{
    // Depth testing on, clearing to opaque black and to the far depth 1.0.
    glEnable(GL_DEPTH_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
}

void CGLEnabledView::OnSizeGL(int cx, int cy)
{
    // glViewport needs framebuffer pixels while cx and cy are logical; for example, 400 × 300 at a
    // ratio of 2 gives 800 × 600.
    glViewport(0, 0, ToDevicePixels(cx), ToDevicePixels(cy));
    glMatrixMode(GL_MODELVIEW);
    // The modelview matrix is pushed and popped around this, so only the projection changes here.
    glPushMatrix();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A 40° vertical field of view with near plane 0.1 and far plane 10; the translation moves the
    // scene 4 units away so the origin lies between the planes.
    gluPerspective(40.0, m_dAspect, static_cast<double>(0.1f), 10.0);
    glTranslatef(0.0f, 0.0f, -4.0f);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void CGLEnabledView::OnDrawGL()
{
    glBegin(GL_LINES);
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, 0.0f); glVertex3f(1.0f, 0.0f, 0.0f);
    glVertex3f(1.0f, 0.0f, 0.0f); glVertex3f(0.9f, 0.1f, 0.0f);
    glVertex3f(1.0f, 0.0f, 0.0f); glVertex3f(0.9f, -0.1f, 0.0f);
    glColor3f(0.0f, 1.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, 0.0f); glVertex3f(0.0f, 1.0f, 0.0f);
    glVertex3f(0.0f, 1.0f, 0.0f); glVertex3f(0.1f, 0.9f, 0.0f);
    glVertex3f(0.0f, 1.0f, 0.0f); glVertex3f(-0.1f, 0.9f, 0.0f);
    glColor3f(0.0f, 0.0f, 1.0f);
    glVertex3f(0.0f, 0.0f, 0.0f); glVertex3f(0.0f, 0.0f, 1.0f);
    glVertex3f(0.0f, 0.0f, 1.0f); glVertex3f(0.0f, 0.1f, 0.9f);
    glVertex3f(0.0f, 0.0f, 1.0f); glVertex3f(0.0f, -0.1f, 0.9f);
    glEnd();
}

// ---- the GL widget ----

void CGLEnabledView::initializeGL() { OnCreateGL(); }

void CGLEnabledView::resizeGL(int w, int h)
{
    // A zero width or height is skipped, which also keeps the aspect from dividing by zero; for
    // example, 800 × 600 gives m_dAspect 1.333.
    if (w < 1 || h < 1)
        return;
    m_rcClient = GLViewRect{0, 0, w, h};
    m_dAspect = static_cast<double>(w) / static_cast<double>(h);
    // OnSizeGL reads m_dAspect, so the aspect is stored before it is called.
    OnSizeGL(w, h);
    update();
}

void CGLEnabledView::paintGL()
{
    // A held view, or any frame already running in this or another view, draws nothing, so frames
    // never nest and a guard left set stops all painting.
    if (m_bPaintHeld || s_bDrawing)
        return;
    s_bDrawing = 1;
    // s_nInFrame and m_bInFrame make ShowViewMessage queue its boxes and ReleaseContext keep the
    // context current until the frame ends.
    ++s_nInFrame;
    m_bInFrame = true;
    // The previous frame view is saved and restored, so FrameView names this view only while
    // OnDrawGL runs.
    CGLEnabledView* outer = s_pFrameView;
    s_pFrameView = this;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    OnDrawGL();
    s_pFrameView = outer;
    // One glGetError after the whole frame reports an error flag set by anything OnDrawGL drew.
    m_nLastGLError = glGetError();
    if (m_nLastGLError != GL_NO_ERROR) {
        ShowViewMessage(QStringLiteral("GLEnabledView:\n\tAn OpenGL error occurred: %1\n")
                            .arg(tvgl::ErrorString(m_nLastGLError)),
                        MB_ICONEXCLAMATION);
    } else {
        // Only a frame without error lowers the guard; after an error it stays set.
        s_bDrawing = 0;
    }
    // After an OpenGL error no view draws again: printing keeps this frame.
    if (m_nLastGLError != GL_NO_ERROR)
        CopyFrame();
    m_bInFrame = false;
    --s_nInFrame;
}

bool CGLEnabledView::IsDrawingBlocked() { return s_bDrawing != 0; }
void CGLEnabledView::ResetDrawingGuard() { s_bDrawing = 0; }

void CGLEnabledView::ShowViewMessage(const QString& text, unsigned flags)
{
    // Inside a frame the box is queued on the application object and shown after the paint
    // returns; without an application object it is shown at once.
    if (s_nInFrame > 0 && QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [text, flags] { AfxMessageBox(text, flags); }, Qt::QueuedConnection);
        return;
    }
    AfxMessageBox(text, flags);
}

// ---- context ----

bool CGLEnabledView::HasContext() const { return context() != nullptr && context()->isValid(); }

bool CGLEnabledView::IsContextCurrent() const
{
    // Current means current on the calling thread, since QOpenGLContext::currentContext answers
    // per thread.
    return HasContext() && QOpenGLContext::currentContext() == context();
}

void CGLEnabledView::MakeContextCurrent()
{
    if (HasContext())
        makeCurrent();
}

void CGLEnabledView::ReleaseContext()
{
    // Inside a frame the release is skipped, so code run from OnDrawGL cannot take the context
    // away from the frame.
    if (HasContext() && !m_bInFrame)
        doneCurrent();
}

void CGLEnabledView::CopyFrame()
{
    // The widget's framebuffer still holds the last frame drawn: read it as
    // it is, in device pixels.
    const qreal dpr = devicePixelRatioF();
    // Width and height are logical; multiplying by the ratio gives the framebuffer size, so 400 ×
    // 300 at 1.5 reads 600 × 450 pixels.
    const int w = qRound(width() * dpr), h = qRound(height() * dpr);
    // If the allocation fails the copy stays empty and printing draws nothing.
    if (m_MemDC.AllocateDIB(w, h))
        m_MemDC.CopyDataFromDC(QRect(0, 0, w, h));
}

void CGLEnabledView::TakePrintCopy()
{
    // Drawing stopped by an OpenGL error: the copy of the frame that failed stays.
    if (!HasContext() || IsDrawingBlocked() || m_bInFrame)
        return;
    // The context must be current for glReadPixels to read this view's framebuffer.
    makeCurrent();
    CopyFrame();
    doneCurrent();
}

void CGLEnabledView::InvalidateView()
{
    // On the view's own thread update() is enough; from other threads the request goes through the
    // event loop.
    if (QThread::currentThread() == thread()) {
        update();
        return;
    }
    // A worker may ask at every step: one request waits at a time, and it
    // asks for one frame however many steps came meanwhile.
    if (m_bUpdatePosted.exchange(true))
        return;
    // Drawn in the render stage of the window's next frame.
    QPointer<CGLEnabledView> self(this);
    // The QPointer lets both queued callbacks return quietly when the view was deleted before they
    // run.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self)
                return;
            tvpace::AtNextFrame(
                self,
                [self] {
                    // The flag is cleared before rendering, so a request arriving during
                    // RenderAhead posts a new frame rather than being dropped.
                    self->m_bUpdatePosted = false;
                    self->RenderAhead();
                },
                tvpace::Stage::Render);
        },
        Qt::QueuedConnection);
}

void CGLEnabledView::HoldPainting(bool hold)
{
    // Repeating the current state does nothing, so a release without a hold asks for no frame.
    if (m_bPaintHeld == hold)
        return;
    m_bPaintHeld = hold;
    if (!hold)
        update();
}

// ---- drawing services ----

void CGLEnabledView::BeginGraphicsCommands()
{
    // Without a context, or with it already current, nothing is made current here.
    if (!HasContext() || IsContextCurrent())
        return;
    makeCurrent();
    // Records that this call made the context current, so EndGraphicsCommands releases it; a
    // context that was already current is left current.
    m_bBeginMadeCurrent = 1;
}

void CGLEnabledView::EndGraphicsCommands()
{
    if (m_bBeginMadeCurrent)
        ReleaseContext();
}

void CGLEnabledView::StartStockDListDef()
{
    // Only one definition may be open at a time, and no list can be made without a context.
    if (m_bStockListOpen || !HasContext())
        return;
    int slot = -1;
    // The first free slot is the first one holding id 0; with slots 0 and 1 in use, the new list
    // goes into slot 2.
    for (int i = 0; i < kStockListCount; ++i) {
        if (m_nStockList[i] == 0) {
            slot = i;
            break;
        }
    }
    // With every slot in use there is nowhere to keep a new list.
    if (slot < 0)
        return;
    // The context is made current only when it is not, and m_bStockMadeCurrent records that so
    // EndStockListDef releases it.
    if (!IsContextCurrent()) {
        makeCurrent();
        m_bStockMadeCurrent = 1;
    }
    m_nStockList[slot] = glGenLists(1);
    m_bStockListOpen = 1;
    // From here until EndStockListDef, GL commands are compiled into the list instead of being
    // executed.
    glNewList(m_nStockList[slot], GL_COMPILE);
}

void CGLEnabledView::EndStockListDef()
{
    // glEndList is issued only for an open definition; the open flag is cleared either way.
    if (m_bStockListOpen && HasContext())
        glEndList();
    m_bStockListOpen = 0;
    if (m_bStockMadeCurrent)
        ReleaseContext();
}

void CGLEnabledView::DrawStockDispLists()
{
    if (!HasContext())
        return;
    // The context's earlier state is restored: it is released only if this call made it current.
    const bool wasCurrent = IsContextCurrent();
    if (!wasCurrent)
        makeCurrent();
    // Lists are called in slot order, skipping empty slots.
    for (uint32_t id : m_nStockList)
        if (id != 0)
            glCallList(id);
    if (!wasCurrent)
        ReleaseContext();
}

void CGLEnabledView::DeleteStockLists()
{
    // Needs the context current; each slot is zeroed so StartStockDListDef can reuse it.
    for (uint32_t& id : m_nStockList) {
        if (id != 0)
            glDeleteLists(id, 1);
        id = 0;
    }
}

void CGLEnabledView::ClearStockDispLists()
{
    if (!HasContext())
        return;
    const bool wasCurrent = IsContextCurrent();
    if (!wasCurrent)
        makeCurrent();
    DeleteStockLists();
    if (!wasCurrent)
        ReleaseContext();
}

void CGLEnabledView::InitializeStockSlots()
{
    for (uint32_t& id : m_nStockList)
        id = 0;
}

void CGLEnabledView::BuildFontDisplayLists(const QString& faceName, int height, int bold, int italic)
{
    // Font lists are built only with the context already current; otherwise the base becomes 0 and
    // any earlier lists are not deleted.
    if (!IsContextCurrent()) {
        m_nFontListBase = 0;
        return;
    }
    const QFont font = tvgl::FontFromDescription(faceName, height, bold != 0, italic != 0);
    // An earlier set is deleted using the current m_nFontListSize as its count.
    if (m_nFontListBase > 0)
        glDeleteLists(static_cast<GLuint>(m_nFontListBase), m_nFontListSize);
    // One list per character code from 0 to m_nFontListSize − 1 (0 to 127 by default), numbered up
    // from the base; a base of 0 means no lists.
    m_nFontListBase = static_cast<int32_t>(glGenLists(m_nFontListSize));
    if (m_nFontListBase != 0
        && !tvgl::UseFontBitmaps(font, 0, m_nFontListSize - 1, static_cast<unsigned>(m_nFontListBase))) {
        // If the bitmaps cannot be made, the fresh lists are deleted and the base is set to 0, the
        // value that means no font.
        glDeleteLists(static_cast<GLuint>(m_nFontListBase), m_nFontListSize);
        m_nFontListBase = 0;
    }
}

void CGLEnabledView::CreateQuadric(CGLQuadric& quadric, int drawStyle, int normals, int orientation)
{
    quadric.Reset();
    quadric.m_pQuadric = gluNewQuadric();
    // If gluNewQuadric fails the pointer stays null and no properties are set.
    if (!quadric.m_pQuadric)
        return;
    // Errors from this quadric go to QuadricErrorCallback, which shows them through
    // ShowViewMessage.
    gluQuadricCallback(quadric.m_pQuadric, GLU_ERROR,
                       reinterpret_cast<_GLUfuncptr>(&CGLEnabledView::QuadricErrorCallback));
    gluQuadricNormals(quadric.m_pQuadric, static_cast<GLenum>(normals));
    // Texture coordinates are always off; the other properties come from the caller.
    gluQuadricTexture(quadric.m_pQuadric, GL_FALSE);
    gluQuadricDrawStyle(quadric.m_pQuadric, static_cast<GLenum>(drawStyle));
    gluQuadricOrientation(quadric.m_pQuadric, static_cast<GLenum>(orientation));
}

void CGLEnabledView::QuadricErrorCallback(unsigned int errorCode)
{
    ShowViewMessage(QStringLiteral("Tessellation/Quadric Error: %1\n").arg(tvgl::ErrorString(errorCode)),
                    MB_ICONEXCLAMATION);
}

// ---- printing ----

void CGLEnabledView::OnPrint(QPainter& painter, const QRect& pageRect)
{
    // pageRect becomes left, top, right and bottom, so (0, 0) with size 1000 × 800 becomes (0, 0,
    // 1000, 800), and Width and Height give the size back.
    m_rcPrint = GLViewRect{pageRect.left(), pageRect.top(), pageRect.left() + pageRect.width(),
                           pageRect.top() + pageRect.height()};
    m_MemDC.StretchTo(painter, QRect(m_rcPrint.left, m_rcPrint.top, m_rcPrint.Width(), m_rcPrint.Height()));
}

void CGLEnabledView::PrintTo(QPrinter& printer)
{
    // The copy is refreshed from the screen before the page is drawn, unless drawing is blocked.
    TakePrintCopy();
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    // Only the size of the printable rectangle is used; the page is drawn from the painter's
    // origin.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    OnPrint(painter, QRect(0, 0, page.width(), page.height()));
    painter.end();
}

bool CGLEnabledView::OnPreparePrinting(QPrinter&) { return true; }

void CGLEnabledView::OnFilePrint()
{
    QPrinter printer(QPrinter::HighResolution);
    // The application's printer choice, when installed, is applied before OnPreparePrinting can
    // cancel.
    if (PrinterSetup())
        PrinterSetup()(printer);
    if (!OnPreparePrinting(printer))
        return;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        PrintTo(printer);
}

void CGLEnabledView::OnFilePrintDirect()
{
    QPrinter printer(QPrinter::HighResolution);
    if (PrinterSetup())
        PrinterSetup()(printer);
    // A printer with neither a name nor an output file means no default printer, so the dialog is
    // shown instead.
    if (printer.printerName().isEmpty() && printer.outputFileName().isEmpty()) {
        OnFilePrint();
        return;
    }
    if (OnPreparePrinting(printer))
        PrintTo(printer);
}

void CGLEnabledView::OnFilePrintPreview()
{
    QPrinter printer(QPrinter::HighResolution);
    if (PrinterSetup())
        PrinterSetup()(printer);
    if (!OnPreparePrinting(printer))
        return;
    QPrintPreviewDialog preview(&printer, this);
    // The preview asks for its pages through paintRequested each time it needs them, and each
    // request takes a new print copy.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintTo(*p); });
    preview.exec();
}
