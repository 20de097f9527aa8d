/*
 * Implements the sliding panel. The constructor builds a vertical layout with the caption on top
 * and a geometry animation that can hide the frame when it ends, and the panel starts hidden.
 * SetPane swaps the content under the caption and leaves earlier content parked as a hidden child.
 * It also puts the thick margin on the edge that faces the document. Animate drives each slide.
 * The mouse handlers turn a press on that margin into a resize kept inside the parent, and they
 * report hovering, holding back the leave report while a resize is under way.
 */
#include "platform/docking/AutoHideFlyout.h"

#include "platform/docking/PaneCaption.h"

#include <QDockWidget>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QVBoxLayout>

CAutoHideFlyout::CAutoHideFlyout(CDockingManager* manager, QWidget* frame) : QFrame(frame)
{
    setObjectName(QStringLiteral("AutoHideFlyout"));
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    m_pLayout = new QVBoxLayout(this);
    m_pLayout->setSpacing(0);
    m_pCaption = new CPaneCaption(nullptr, manager, CPaneCaption::Mode::SlidOut, this);
    m_pLayout->addWidget(m_pCaption);
    // Animating the "geometry" property makes each step call setGeometry, so geometry() mid-slide
    // is an in-between rectangle; m_Target keeps the planned end.
    m_pAnimation = new QPropertyAnimation(this, "geometry", this);
    m_pAnimation->setDuration(150);
    m_pAnimation->setEasingCurve(QEasingCurve::OutCubic);
    // The flag is read when the slide ends, so it reflects the most recent Animate call.
    connect(m_pAnimation, &QPropertyAnimation::finished, this, [this] {
        if (m_bHideAtEnd)
            hide();
    });
    hide();
}

void CAutoHideFlyout::Park(QWidget* content)
{
    // Null content, or content already parked here, is left as it is, so parking twice never hides
    // content that is on show.
    if (!content || content->parentWidget() == this)
        return;
    content->hide();
    // Hidden first, it then waits as a child of the flyout, with no place in the layout.
    content->setParent(this);
}

void CAutoHideFlyout::SetPane(QDockWidget* dock, QWidget* content, Qt::DockWidgetArea side)
{
    m_Side = side;
    m_pDock = dock;
    m_pCaption->SetDock(dock);
    // With the same content, only the dock, the side and the margins change.
    if (m_pContent != content) {
        // Old content is taken out only while it is still our child; content already given back to
        // its dock is not touched.
        if (m_pContent && m_pContent->parentWidget() == this) {
            m_pLayout->removeWidget(m_pContent);
            m_pContent->hide();
        }
        m_pContent = content;
        if (content) {
            Park(content);
            // Stretch 1 lets the content take all the height below the caption.
            m_pLayout->addWidget(content, 1);
            content->show();
        }
    }
    // The grip is at the edge that faces the document area.
    const int l = side == Qt::RightDockWidgetArea ? kGrip : 1;
    const int r = side == Qt::LeftDockWidgetArea ? kGrip : 1;
    const int t = side == Qt::BottomDockWidgetArea ? kGrip : 1;
    const int b = side == Qt::TopDockWidgetArea ? kGrip : 1;
    // For the left side the margins are (1, 1, 5, 1): the wide margin is on the right, exactly
    // where OnGrip looks.
    m_pLayout->setContentsMargins(l, t, r, b);
}

void CAutoHideFlyout::Animate(const QRect& from, const QRect& to, bool hideAtEnd)
{
    // Stopping first lets a reversed slide start from the given rectangle.
    m_pAnimation->stop();
    m_Target = to;
    m_bHideAtEnd = hideAtEnd;
    // A slide-in starts from where the frame already stands; only a slide-out places the frame at
    // its start and raises it over the document area.
    if (!hideAtEnd) {
        setGeometry(from);
        show();
        raise();
    }
    m_pAnimation->setStartValue(from);
    m_pAnimation->setEndValue(to);
    m_pAnimation->start();
}

bool CAutoHideFlyout::IsSliding() const
{
    return m_pAnimation->state() == QAbstractAnimation::Running;
}

void CAutoHideFlyout::enterEvent(QEnterEvent* event)
{
    QFrame::enterEvent(event);
    emit hovered(true);
}

void CAutoHideFlyout::leaveEvent(QEvent* event)
{
    QFrame::leaveEvent(event);
    // Leaving while dragging the grip is not reported here; mouseReleaseEvent reports it once the
    // drag ends outside.
    if (!m_bResizing)
        emit hovered(false);
}

bool CAutoHideFlyout::OnGrip(const QPoint& pos) const
{
    // The grip is the kGrip-pixel strip along the inner edge; a left flyout 300 wide has it at x
    // 295 to 299. Any side other than left, right or top is treated as bottom.
    switch (m_Side) {
    case Qt::LeftDockWidgetArea:
        return pos.x() >= width() - kGrip;
    case Qt::RightDockWidgetArea:
        return pos.x() < kGrip;
    case Qt::TopDockWidgetArea:
        return pos.y() >= height() - kGrip;
    default:
        return pos.y() < kGrip;
    }
}

void CAutoHideFlyout::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && OnGrip(event->position().toPoint())) {
        m_bResizing = true;
        m_PressGlobal = event->globalPosition().toPoint();
        // Press position and geometry are kept so that each move is measured from the start
        // instead of adding up small steps.
        m_PressGeometry = geometry();
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void CAutoHideFlyout::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const bool across = m_Side == Qt::LeftDockWidgetArea || m_Side == Qt::RightDockWidgetArea;
    if (!m_bResizing) {
        if (OnGrip(pos))
            setCursor(across ? Qt::SizeHorCursor : Qt::SizeVerCursor);
        else
            unsetCursor();
        QFrame::mouseMoveEvent(event);
        return;
    }
    // Global coordinates are used because the widget's own origin moves under the pointer while
    // the left or top edge is dragged.
    const QPoint d = event->globalPosition().toPoint() - m_PressGlobal;
    QRect g = m_PressGeometry;
    const QRect limits = parentWidget() ? parentWidget()->rect() : QRect();
    constexpr int kSmallest = 60;
    // Only the inner edge moves, and the flyout keeps at least 60 px while leaving 60 px of the
    // parent free. Left side example: right 299, drag +800, parent right 999 gives clamp(1099, 60,
    // 939) = 939.
    switch (m_Side) {
    case Qt::LeftDockWidgetArea:
        g.setRight(std::clamp(g.right() + d.x(), g.left() + kSmallest, limits.right() - kSmallest));
        break;
    case Qt::RightDockWidgetArea:
        g.setLeft(std::clamp(g.left() + d.x(), limits.left() + kSmallest, g.right() - kSmallest));
        break;
    case Qt::TopDockWidgetArea:
        g.setBottom(std::clamp(g.bottom() + d.y(), g.top() + kSmallest, limits.bottom() - kSmallest));
        break;
    default:
        g.setTop(std::clamp(g.top() + d.y(), limits.top() + kSmallest, g.bottom() - kSmallest));
        break;
    }
    setGeometry(g);
    // TargetGeometry then reports the resized rectangle instead of the end of the last slide.
    m_Target = g;
    event->accept();
}

void CAutoHideFlyout::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_bResizing && event->button() == Qt::LeftButton) {
        m_bResizing = false;
        // The size is reported once, on release, not on every move.
        emit resizedByUser(size());
        // The leave that was held back during the drag is reported now.
        if (!underMouse())
            emit hovered(false);
        event->accept();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}
