#include "graphs/GraphCtlWindow.h"

#include "graphs/GraphCtl.h"
#include "graphs/GraphCtlRenderer.h"
#include "platform/gl/GLSurface.h"

#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <memory>

namespace {

QColor QColorFromRgb(uint32_t rgb)
{
    return QColor(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>((rgb >> 16) & 0xFF));
}

} // namespace

CGraphCtlWindow::CGraphCtlWindow(CGraphCtl* control, QWidget* parent)
    : QOpenGLWidget(parent)
    , m_pControl(control)
{
    // Double-buffered RGBA with 24 colour and 32 depth bits, as the control asks.
    tvgl::PixelFormatRequest request;
    request.colourBits = 24;
    request.depthBits = 32;
    request.doubleBuffer = true;
    setFormat(tvgl::CompatibilityFormat(request));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CGraphCtlWindow::~CGraphCtlWindow() = default;

void CGraphCtlWindow::initializeGL()
{
    CGraphCtlRenderer::InitializeContext();
}

void CGraphCtlWindow::resizeGL(int w, int h)
{
    // A new size makes the context anew: the camera's distance starts again
    // at 4.5 (angles and range stay) and the projection takes the new shape.
    CGraphCtlRenderer::InitializeContext();
    if (m_pControl)
        m_pControl->State().Distance = 4.5f;
    m_Aspect = h == 0 ? 1.0f : static_cast<float>(w) / static_cast<float>(h);
}

void CGraphCtlWindow::paintGL()
{
    if (!m_pControl)
        return;
    const CGraphCtlState& state = m_pControl->State();
    const qreal ratio = devicePixelRatioF();
    static thread_local CGraphCtlRenderer renderer;
    renderer.DrawFrame(state, static_cast<int>(width() * ratio), static_cast<int>(height() * ratio), m_Aspect);

    // The caption and the edge are drawn over the finished picture.
    QPainter painter(this);
    DrawOverlay(painter, state);
}

void CGraphCtlWindow::DrawOverlay(QPainter& painter, const CGraphCtlState& state)
{
    painter.setPen(QColorFromRgb(TranslateOleColor(state.CaptionColor)));
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.drawText(QRect(0, 0, width(), height()), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                     state.Caption);
    if (state.Appearance != 0) {
        QStyleOptionFrame option;
        option.initFrom(this);
        option.rect = rect();
        option.lineWidth = 2;
        option.midLineWidth = 0;
        option.state |= QStyle::State_Sunken;
        option.frameShape = QFrame::StyledPanel;
        style()->drawPrimitive(QStyle::PE_Frame, &option, &painter, this);
    }
}

QImage CGraphCtlWindow::RenderedPicture()
{
    // A window that has not been on screen has no frame of its own yet; one
    // made for it here would be of a size and shape it never had, and would
    // leave it without a picture when it is shown. Draw the copy apart.
    if (!isVisible() || !isValid())
        return RenderApart();
    return grabFramebuffer();
}

QImage CGraphCtlWindow::RenderApart()
{
    if (!m_pControl)
        return QImage();
    const qreal ratio = devicePixelRatioF();
    const QSize size(std::max(1, static_cast<int>(width() * ratio)), std::max(1, static_cast<int>(height() * ratio)));
    QOffscreenSurface surface;
    surface.setFormat(format());
    surface.create();
    QOpenGLContext context;
    context.setFormat(format());
    if (!context.create() || !context.makeCurrent(&surface))
        return QImage();
    QImage picture;
    {
        QOpenGLFramebufferObjectFormat fboFormat;
        fboFormat.setAttachment(QOpenGLFramebufferObject::Depth);
        QOpenGLFramebufferObject fbo(size, fboFormat);
        if (fbo.isValid() && fbo.bind()) {
            CGraphCtlRenderer::InitializeContext();
            CGraphCtlRenderer renderer;
            const float aspect = height() == 0 ? 1.0f : static_cast<float>(width()) / static_cast<float>(height());
            renderer.DrawFrame(m_pControl->State(), size.width(), size.height(), aspect);
            picture = fbo.toImage().convertToFormat(QImage::Format_RGB32);
            fbo.release();
        }
    }
    context.doneCurrent();
    if (picture.isNull())
        return picture;
    picture.setDevicePixelRatio(ratio);
    QPainter painter(&picture);
    DrawOverlay(painter, m_pControl->State());
    painter.end();
    return picture;
}

void CGraphCtlWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pControl) {
        QOpenGLWidget::mousePressEvent(event);
        return;
    }
    CGraphCtlState& state = m_pControl->State();
    const QPoint p = event->position().toPoint();
    state.LastX = static_cast<int16_t>(p.x());
    state.LastY = static_cast<int16_t>(p.y());
    state.Tracking = true;
}

void CGraphCtlWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pControl || !m_pControl->State().Tracking) {
        QOpenGLWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    if (m_pControl->State().Track(static_cast<int16_t>(p.x()), static_cast<int16_t>(p.y())))
        update();
}

void CGraphCtlWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pControl) {
        QOpenGLWidget::mouseReleaseEvent(event);
        return;
    }
    m_pControl->State().Tracking = false;
    update();
}
