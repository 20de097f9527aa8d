#pragma once
// CDockingMarkers: what a pane drag shows over the frame. Four markers sit
// at the edges of the frame's docking region; a cross of five sits at the
// centre of the pane under the pointer. The marker under the pointer is the
// hot one and the area it stands for is shaded; with no hot marker an
// outline shows where the pane would float. The widget covers the frame and
// lets every mouse event through.

#include <QRect>
#include <QWidget>

class CDockingMarkers : public QWidget {
    Q_OBJECT
public:
    enum Marker {
        None,
        FrameLeft,
        FrameTop,
        FrameRight,
        FrameBottom,
        PaneCentre,
        PaneLeft,
        PaneTop,
        PaneRight,
        PaneBottom,
    };
    static constexpr int kSize = 32;

    explicit CDockingMarkers(QWidget* frame);

    // Places the markers for a drag at pos (frame coordinates): region is
    // where panes dock, pane the pane under the pointer (a null rectangle when
    // none), paneSize the dragged pane's size and floatRect where it would float.
    void Track(const QRect& region, const QRect& pane, const QPoint& pos, const QSize& paneSize,
               const QRect& floatRect);
    Marker Hot() const { return m_Hot; }
    // Where a marker is drawn (frame coordinates); null when it isn't shown.
    QRect MarkerRect(Marker marker) const;
    QRect ShadedRect() const { return m_Shaded; }
    static Qt::DockWidgetArea SideOf(Marker marker);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect ShadeFor(Marker marker, const QSize& paneSize) const;
    void PaintMarker(class QPainter& p, Marker marker) const;

    QRect m_Region;
    QRect m_Pane;
    QRect m_Shaded;
    QRect m_Float;
    Marker m_Hot = None;
};
