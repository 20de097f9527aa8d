#include "core/view/OffscreenGLWidget.h"

#include <QEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <QWindow>

#include <GL/gl.h>

#include <utility>

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif

COffscreenGLWidget::COffscreenGLWidget(QWidget* parent) : QWidget(parent)
{
    // Every pixel of the widget comes from the frame: no background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

COffscreenGLWidget::~COffscreenGLWidget()
{
    if (m_pContext && m_pSurface && m_pContext->makeCurrent(m_pSurface.get())) {
        m_pFramebuffer.reset();
        m_pContext->doneCurrent();
    }
    m_pFramebuffer.reset();
    m_pContext.reset();
    m_pSurface.reset();
}

void COffscreenGLWidget::setFormat(const QSurfaceFormat& format) { m_Format = format; }

QOpenGLContext* COffscreenGLWidget::context() const { return m_pContext.get(); }

void COffscreenGLWidget::makeCurrent()
{
    if (!m_pContext || !m_pSurface || !m_pContext->makeCurrent(m_pSurface.get()))
        return;
    if (m_pFramebuffer)
        m_pFramebuffer->bind();
}

void COffscreenGLWidget::doneCurrent()
{
    if (m_pContext)
        m_pContext->doneCurrent();
}

bool COffscreenGLWidget::Initialise()
{
    if (m_pContext)
        return true;
    if (m_bFailed || size().isEmpty() || !window()->windowHandle())
        return false;
    auto surface = std::make_unique<QOffscreenSurface>();
    surface->setFormat(m_Format);
    surface->create();
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(m_Format);
    if (!surface->isValid() || !context->create() || !context->makeCurrent(surface.get())) {
        // No OpenGL from the window system: the widget stays without a context.
        m_bFailed = true;
        return false;
    }
    m_pSurface = std::move(surface);
    m_pContext = std::move(context);
    MakeFramebuffer(size() * devicePixelRatio());
    initializeGL();
    makeCurrent();
    resizeGL(width(), height());
    return true;
}

void COffscreenGLWidget::EnsureFramebuffer()
{
    const QSize deviceSize = size() * devicePixelRatio();
    if (deviceSize.isEmpty() || (m_pFramebuffer && m_pFramebuffer->size() == deviceSize))
        return;
    MakeFramebuffer(deviceSize);
    resizeGL(width(), height());
}

void COffscreenGLWidget::MakeFramebuffer(const QSize& deviceSize)
{
    // A frame drawn into the framebuffer that goes is not read any more.
    m_bReadPending = false;
    m_pFramebuffer = std::make_unique<QOpenGLFramebufferObject>(deviceSize, QOpenGLFramebufferObject::CombinedDepthStencil);
    m_pFramebuffer->bind();
    glViewport(0, 0, deviceSize.width(), deviceSize.height());
}

bool COffscreenGLWidget::DrawFrame()
{
    makeCurrent();
    EnsureFramebuffer();
    if (!m_pFramebuffer)
        return false;
    m_bInPaint = true;
    paintGL();
    m_bInPaint = false;
    return true;
}

void COffscreenGLWidget::RenderFrame()
{
    if (DrawFrame())
        ReadFrame();
}

void COffscreenGLWidget::RenderAhead()
{
    if (!isVisible() || !Initialise() || !DrawFrame()) {
        update();
        return;
    }
    // The renderer's threads fill the pixels in while this one goes on.
    glFlush();
    if (QOpenGLContext::currentContext() == m_pContext.get())
        doneCurrent();
    m_bReadPending = true;
    QTimer::singleShot(0, this, [this] { ShowFrameAhead(); });
}

void COffscreenGLWidget::ShowFrameAhead()
{
    if (!std::exchange(m_bReadPending, false) || !isVisible() || !m_pFramebuffer)
        return;
    makeCurrent();
    ReadFrame();
    doneCurrent();
    m_bFrameAhead = true;
    repaint();
    m_bFrameAhead = false;
}

void COffscreenGLWidget::ReadFrame()
{
    // The frame is read into the same picture every time (no allocation per
    // frame), as B, G, R, A bytes: the window's own pixel layout.
    const QSize deviceSize = m_pFramebuffer->size();
    if (m_Frame.size() != deviceSize)
        m_Frame = QImage(deviceSize, QImage::Format_RGB32);
    // Drawing code may have bound another framebuffer or changed how pixels
    // are packed: read from the widget's own with the packing of a picture.
    m_pFramebuffer->bind();
    GLint rowLength = 0, skipRows = 0, skipPixels = 0, alignment = 4;
    glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
    glGetIntegerv(GL_PACK_SKIP_ROWS, &skipRows);
    glGetIntegerv(GL_PACK_SKIP_PIXELS, &skipPixels);
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, deviceSize.width(), deviceSize.height(), GL_BGRA, GL_UNSIGNED_BYTE, m_Frame.bits());
    glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
    glPixelStorei(GL_PACK_SKIP_ROWS, skipRows);
    glPixelStorei(GL_PACK_SKIP_PIXELS, skipPixels);
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    // OpenGL's rows go upwards.
    m_Frame.mirror(false, true);
    m_Frame.setDevicePixelRatio(devicePixelRatio());
}

QImage COffscreenGLWidget::grabFramebuffer()
{
    if (!Initialise())
        return {};
    if (!m_bInPaint)
        RenderFrame();
    QImage frame = m_Frame.copy();
    frame.setDevicePixelRatio(1.0);
    return frame;
}

bool COffscreenGLWidget::event(QEvent* e)
{
    const bool result = QWidget::event(e);
    // A shown widget of some size gets its context at once.
    if (e->type() == QEvent::Show)
        Initialise();
    return result;
}

void COffscreenGLWidget::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (!m_pContext || e->size().isEmpty())
        return;
    makeCurrent();
    EnsureFramebuffer();
}

void COffscreenGLWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!Initialise()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    // The frame read just now is shown as it is; otherwise one is drawn (and
    // one drawn ahead, not read yet, is not read any more).
    if (!m_bFrameAhead || m_Frame.size() != size() * devicePixelRatio()) {
        m_bReadPending = false;
        RenderFrame();
    }
    // As with a window composed by OpenGL, the widget's context is not left
    // current by the window's paint.
    if (QOpenGLContext::currentContext() == m_pContext.get())
        doneCurrent();
    painter.drawImage(QPoint(0, 0), m_Frame);
}
