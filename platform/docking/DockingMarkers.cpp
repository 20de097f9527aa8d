/*
 * Places and paints the markers shown while a pane is dragged. Track stores the docking region,
 * the pane under the pointer and the float outline, hit-tests the markers to find the hot one, and
 * derives the shaded area from it through ShadeFor. paintEvent then draws either the shade or the
 * float outline, then the pane's cross on its backing, and the frame markers last. Hit-testing and
 * painting both take their geometry from MarkerRect, so a marker is hot exactly where it is drawn.
 */
#include "platform/docking/DockingMarkers.h"

#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <algorithm>

namespace {

// Frame markers are centred kInset + kSize / 2 = 26 pixels inside the region's edge, so each
// marker's outer side is 10 pixels from it.
constexpr int kInset = 10;  // frame markers from the region's edges
// With kSize at 32, a step of 36 leaves a 4 pixel gap between neighbouring markers of the cross.
constexpr int kStep = 36;   // centre to centre in the pane's cross

// Gives a kSize square centred on the point: for centre (100, 50) it spans x 84 to 115 and y 34 to
// 65.
QRect Around(const QPoint& centre)
{
    return QRect(centre.x() - CDockingMarkers::kSize / 2, centre.y() - CDockingMarkers::kSize / 2,
                 CDockingMarkers::kSize, CDockingMarkers::kSize);
}

} // namespace

CDockingMarkers::CDockingMarkers(QWidget* frame) : QWidget(frame)
{
    setObjectName(QStringLiteral("DockingMarkers"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
}

// Frame and pane markers of the same direction map to one dock area. PaneCentre and None give
// NoDockWidgetArea, which PaintMarker draws as the tab picture.
Qt::DockWidgetArea CDockingMarkers::SideOf(Marker marker)
{
    switch (marker) {
    case FrameLeft:
    case PaneLeft:
        return Qt::LeftDockWidgetArea;
    case FrameTop:
    case PaneTop:
        return Qt::TopDockWidgetArea;
    case FrameRight:
    case PaneRight:
        return Qt::RightDockWidgetArea;
    case FrameBottom:
    case PaneBottom:
        return Qt::BottomDockWidgetArea;
    default:
        return Qt::NoDockWidgetArea;
    }
}

// Frame markers are always placed, on the region's centre lines; for a region (0, 0, 800, 600),
// FrameLeft is centred at (26, 299). Pane markers exist only while a pane rectangle is set;
// otherwise they return a null rectangle, which never contains the pointer in Track and which
// PaintMarker skips.
QRect CDockingMarkers::MarkerRect(Marker marker) const
{
    const int half = kSize / 2;
    const QPoint c = m_Pane.center();
    switch (marker) {
    case FrameLeft:
        return Around(QPoint(m_Region.left() + kInset + half, m_Region.center().y()));
    case FrameTop:
        return Around(QPoint(m_Region.center().x(), m_Region.top() + kInset + half));
    case FrameRight:
        // right() is inclusive: for a region 800 wide it is 799, so the centre lands at x 773,
        // mirroring FrameLeft's 26.
        return Around(QPoint(m_Region.right() - kInset - half, m_Region.center().y()));
    case FrameBottom:
        return Around(QPoint(m_Region.center().x(), m_Region.bottom() - kInset - half));
    case PaneCentre:
        return m_Pane.isNull() ? QRect() : Around(c);
    case PaneLeft:
        return m_Pane.isNull() ? QRect() : Around(c - QPoint(kStep, 0));
    case PaneTop:
        return m_Pane.isNull() ? QRect() : Around(c - QPoint(0, kStep));
    case PaneRight:
        return m_Pane.isNull() ? QRect() : Around(c + QPoint(kStep, 0));
    case PaneBottom:
        return m_Pane.isNull() ? QRect() : Around(c + QPoint(0, kStep));
    case None:
        break;
    }
    return QRect();
}

// The std::max keeps the upper bound at 40 or more, so clamp's bounds stay ordered even in a
// region under 120 pixels wide. For a region 900 wide the cap is 300: a pane 250 wide shades 250,
// one 500 wide shades 300, and one 20 wide shades 40.
QRect CDockingMarkers::ShadeFor(Marker marker, const QSize& paneSize) const
{
    // A frame edge takes the pane at its own size, a third of the region at most.
    const int across = std::clamp(paneSize.width(), 40, std::max(40, m_Region.width() / 3));
    const int down = std::clamp(paneSize.height(), 40, std::max(40, m_Region.height() / 3));
    const QRect& r = m_Region;
    const QRect& p = m_Pane;
    switch (marker) {
    case FrameLeft:
        return QRect(r.left(), r.top(), across, r.height());
    case FrameRight:
        // The + 1 keeps the shade flush with the inclusive right edge: with right 799 and across
        // 250, it covers x 550 to 799.
        return QRect(r.right() - across + 1, r.top(), across, r.height());
    case FrameTop:
        return QRect(r.left(), r.top(), r.width(), down);
    case FrameBottom:
        return QRect(r.left(), r.bottom() - down + 1, r.width(), down);
    case PaneCentre:
        return p;
    case PaneLeft:
        return QRect(p.left(), p.top(), p.width() / 2, p.height());
    case PaneRight:
        // Starting at width - width / 2 makes the right half end on the pane's last column when
        // the width is odd: for width 101, the half is 50 wide and starts 51 pixels in.
        return QRect(p.left() + p.width() - p.width() / 2, p.top(), p.width() / 2, p.height());
    case PaneTop:
        return QRect(p.left(), p.top(), p.width(), p.height() / 2);
    case PaneBottom:
        return QRect(p.left(), p.top() + p.height() - p.height() / 2, p.width(), p.height() / 2);
    case None:
        break;
    }
    return QRect();
}

// Frame markers are tested before the cross, and the first hit wins. With no hit, m_Hot stays
// None, ShadeFor returns a null rectangle, and paintEvent draws the float outline instead. Each
// call resizes to the frame's whole rectangle and raises the widget, so it keeps covering a
// resized frame and panes that have just been shown.
void CDockingMarkers::Track(const QRect& region, const QRect& pane, const QPoint& pos, const QSize& paneSize,
                            const QRect& floatRect)
{
    m_Region = region;
    m_Pane = pane;
    m_Float = floatRect;
    m_Hot = None;
    for (Marker m : {FrameLeft, FrameTop, FrameRight, FrameBottom, PaneCentre, PaneLeft, PaneTop, PaneRight,
                     PaneBottom}) {
        if (MarkerRect(m).contains(pos)) {
            m_Hot = m;
            break;
        }
    }
    m_Shaded = ShadeFor(m_Hot, paneSize);
    if (QWidget* frame = parentWidget())
        setGeometry(frame->rect());
    if (!isVisible())
        show();
    raise();
    update();
}

// The tile holds a small window inset by 7 pixels (18 by 18 for kSize 32). The third of that
// window on the marker's side is filled (6 pixels for left). The hot marker gets other tile and
// fill colours.
void CDockingMarkers::PaintMarker(QPainter& p, Marker marker) const
{
    const QRect r = MarkerRect(marker);
    if (r.isNull())
        return;
    const bool hot = marker == m_Hot;
    const QColor accent(0x1f, 0x6f, 0xc5);
    p.setPen(QPen(QColor(0x45, 0x52, 0x63), 1));
    p.setBrush(hot ? QColor(0xd7, 0xe8, 0xfb) : QColor(0xf5, 0xf7, 0xfa));
    // The half-pixel inset puts the antialiased 1 pixel outline on whole pixels inside the
    // marker's rectangle.
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);

    // A small window: its docked part filled (a tab for the centre marker).
    const QRect w = r.adjusted(7, 7, -7, -7);
    p.setPen(QPen(QColor(0x30, 0x3a, 0x46), 1));
    p.setBrush(Qt::white);
    p.drawRect(w);
    QRect part;
    switch (SideOf(marker)) {
    case Qt::LeftDockWidgetArea:
        part = QRect(w.left(), w.top(), w.width() / 3, w.height());
        break;
    case Qt::RightDockWidgetArea:
        // right() is inclusive, so the + 1 makes the filled part the window's last width / 3
        // columns.
        part = QRect(w.right() - w.width() / 3 + 1, w.top(), w.width() / 3, w.height());
        break;
    case Qt::TopDockWidgetArea:
        part = QRect(w.left(), w.top(), w.width(), w.height() / 3);
        break;
    case Qt::BottomDockWidgetArea:
        part = QRect(w.left(), w.bottom() - w.height() / 3 + 1, w.width(), w.height() / 3);
        break;
    default:
        // The centre marker (NoDockWidgetArea) fills the window's middle with a 3 pixel margin, a
        // 12 by 12 tab.
        part = w.adjusted(3, 3, -3, -3);
        break;
    }
    p.fillRect(part, hot ? accent.darker(120) : accent);
}

void CDockingMarkers::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A shade and the float outline never show together: the outline appears only while no marker
    // is hot.
    if (!m_Shaded.isNull()) {
        p.setPen(QPen(QColor(0x1f, 0x6f, 0xc5), 2));
        p.setBrush(QColor(0x3d, 0x8e, 0xe6, 90));
        p.drawRect(QRectF(m_Shaded).adjusted(1, 1, -1, -1));
    } else if (!m_Float.isNull()) {
        p.setPen(QPen(palette().color(QPalette::WindowText), 2, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(m_Float).adjusted(1, 1, -1, -1));
    }
    if (!m_Pane.isNull()) {
        // The cross's backing, so that its markers read over any pane.
        const QRect c = MarkerRect(PaneCentre);
        // Each arm reaches 36 + 16 + 4 = 56 pixels from the centre, 4 beyond the outer markers.
        // Each arm is kSize + 8 = 40 thick.
        const int reach = kStep + kSize / 2 + 4;
        QPainterPath cross;
        cross.addRoundedRect(QRectF(c.center().x() - reach, c.center().y() - kSize / 2 - 4, 2 * reach,
                                    kSize + 8), 6, 6);
        cross.addRoundedRect(QRectF(c.center().x() - kSize / 2 - 4, c.center().y() - reach, kSize + 8,
                                    2 * reach), 6, 6);
        // Winding fill and simplified() merge the two overlapping bars into one outline, so the
        // pen doesn't cross the middle.
        cross.setFillRule(Qt::WindingFill);
        p.setPen(QPen(QColor(0x45, 0x52, 0x63), 1));
        p.setBrush(QColor(0xe4, 0xe9, 0xf0, 235));
        p.drawPath(cross.simplified());
        for (Marker m : {PaneCentre, PaneLeft, PaneTop, PaneRight, PaneBottom})
            PaintMarker(p, m);
    }
    // Painted after the cross, so frame markers stay visible where a cross near the region's edge
    // overlaps them.
    for (Marker m : {FrameLeft, FrameTop, FrameRight, FrameBottom})
        PaintMarker(p, m);
}
