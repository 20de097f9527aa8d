#pragma once
// The 3-D graph control's window: an OpenGL widget that draws a frame from
// the control's state (camera, cube, grids, tick values, labels, elements,
// or only the axes preview while the user turns or zooms), the caption over
// it and, with a non-zero appearance, a sunken edge. A left-button drag
// zooms, turns or pans by the track mode.

#include <QOpenGLWidget>

class CGraphCtl;
struct CGraphCtlState;
class QPainter;

class CGraphCtlWindow : public QOpenGLWidget {
    Q_OBJECT
public:
    CGraphCtlWindow(CGraphCtl* control, QWidget* parent);
    ~CGraphCtlWindow() override;

    // A new projection is set up with the aspect ratio 1.0, until the next resize.
    void ResetProjectionAspect() { m_Aspect = 1.0f; }
    // A freshly rendered frame, as read back from the frame buffer.
    QImage RenderedPicture();

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The caption and the edge, drawn over a finished frame.
    void DrawOverlay(QPainter& painter, const CGraphCtlState& state);
    // The picture drawn into a frame buffer of its own, at the window's size.
    QImage RenderApart();

    CGraphCtl* m_pControl;
    float m_Aspect = 1.0f;
};
