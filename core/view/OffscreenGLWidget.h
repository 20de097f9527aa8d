#pragma once
// A widget that draws with OpenGL into a framebuffer of its own context and
// shows each frame as a picture in the window's ordinary paint.
//
// The widget keeps the window a plain one: a window holding a GL widget of
// the toolkit is composed by OpenGL as a whole at every repaint (the whole
// window copied, uploaded and drawn again), which costs tens of milliseconds
// per frame on a software renderer and holds up the user-interface thread
// for that long. Here only the widget's own rectangle is read back and
// painted, so a frame costs what the scene costs.
//
// The interface is the part of the toolkit's GL widget that the views use:
// the context is made when the widget is first shown at some size (or when
// a frame is asked for), initializeGL runs once with it, resizeGL at every
// new size and paintGL for every frame, each with the context current and
// the widget's framebuffer bound. A frame drawn for the window's paint
// leaves no context current, as a window composed by OpenGL does; one drawn
// for grabFramebuffer leaves the widget's context current.

#include <QImage>
#include <QSurfaceFormat>
#include <QWidget>

#include <memory>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;

class COffscreenGLWidget : public QWidget {
    Q_OBJECT
public:
    explicit COffscreenGLWidget(QWidget* parent = nullptr);
    ~COffscreenGLWidget() override;

    // The format asked for; takes effect when the context is made.
    void setFormat(const QSurfaceFormat& format);
    QSurfaceFormat format() const { return m_Format; }

    // The context (null before it is made or when OpenGL is not available).
    QOpenGLContext* context() const;
    // Makes the context current with the widget's framebuffer bound.
    void makeCurrent();
    void doneCurrent();

    // Draws a frame now and returns it (a null image without a context).
    QImage grabFramebuffer();
    // Draws the next frame now and shows it a moment later, once the
    // renderer is done with its pixels: the thread handles what waits for it
    // meanwhile rather than waiting for the renderer. A hidden widget, or
    // one without a context, is asked for a paint instead.
    void RenderAhead();

protected:
    virtual void initializeGL() {}
    virtual void resizeGL(int, int) {}
    virtual void paintGL() {}

    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // Makes the context and the framebuffer once the widget has a size and a
    // window; false when that is not possible (yet).
    bool Initialise();
    // The framebuffer at the widget's size in device pixels; resizeGL when it
    // changed. Context current.
    void EnsureFramebuffer();
    // A framebuffer of that size, bound, with the viewport covering it.
    void MakeFramebuffer(const QSize& deviceSize);
    // Draws a frame into the framebuffer and reads it into m_Frame.
    void RenderFrame();
    // Draws a frame into the framebuffer (false without one); context current.
    bool DrawFrame();
    // Reads the framebuffer into m_Frame; context current.
    void ReadFrame();
    // Reads and paints the frame RenderAhead drew, unless it was dropped.
    void ShowFrameAhead();

    QSurfaceFormat m_Format;
    std::unique_ptr<QOpenGLContext> m_pContext;
    std::unique_ptr<QOffscreenSurface> m_pSurface;
    std::unique_ptr<QOpenGLFramebufferObject> m_pFramebuffer;
    QImage m_Frame;
    bool m_bFailed = false;
    bool m_bInPaint = false;
    bool m_bReadPending = false; // a frame drawn ahead waits to be read
    bool m_bFrameAhead = false;  // m_Frame holds it, for the paint now
};
