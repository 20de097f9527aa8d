/*
 * Draws and manages the side bars that list auto-hidden dock panes. CAutoHideBar is a fixed
 * toolbar for one frame edge; AddGroup creates one CAutoHideTab per pane, adds a gap between
 * groups, and forwards each tab's click and hover as signals that carry the pane. Each tab keeps
 * its pane in a QPointer, so signals stop once the pane is destroyed. A tab lies along or across
 * the bar depending on the bar's side.
 */
#include "platform/docking/AutoHideBar.h"

#include <QAction>
#include <QDockWidget>
#include <QEnterEvent>
#include <QLayout>
#include <QPainter>
#include <QStyle>

namespace {

constexpr int kIcon = 16;
constexpr int kPad = 8;

} // namespace

// Title, icon and tooltip are copied from the pane when the tab is made and are not updated later.
// Mouse tracking and WA_Hover let enterEvent and leaveEvent drive both the highlight and the hover
// signal.
CAutoHideTab::CAutoHideTab(QDockWidget* dock, Qt::DockWidgetArea side, QWidget* parent)
    : QAbstractButton(parent), m_pDock(dock), m_Side(side)
{
    setObjectName(QStringLiteral("AutoHideTab-") + dock->objectName());
    setText(dock->windowTitle());
    setIcon(dock->windowIcon());
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setToolTip(dock->windowTitle());
}

bool CAutoHideTab::Vertical() const
{
    return m_Side == Qt::LeftDockWidgetArea || m_Side == Qt::RightDockWidgetArea;
}

// Example: text 60 px wide with an icon gives along = 60 + 16 + 16 + 4 = 96; with a 14 px font,
// across = 16 + 10 = 26, so a left-side tab asks for 26 by 96.
QSize CAutoHideTab::sizeHint() const
{
    const int along = fontMetrics().horizontalAdvance(text()) + 2 * kPad + (icon().isNull() ? 0 : kIcon + 4);
    const int across = std::max(kIcon, fontMetrics().height()) + 10;
    return Vertical() ? QSize(across, along) : QSize(along, across);
}

void CAutoHideTab::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool hot = underMouse() || isDown();
    QRect r = rect().adjusted(0, 0, -1, -1);
    // Pointed at, the tab stands out from the bar and its text stays readable.
    QColor fill = palette().color(QPalette::Button);
    if (hot)
        fill = fill.lightness() < 128 ? fill.lighter(135) : fill.darker(112);
    p.setPen(palette().color(QPalette::Mid));
    p.setBrush(fill);
    p.drawRect(r);
    // The edge next to the frame's border is the tab's strong one.
    QPen accent(palette().color(QPalette::Highlight), 3);
    p.setPen(accent);
    switch (m_Side) {
    case Qt::LeftDockWidgetArea:
        p.drawLine(r.topLeft() + QPoint(1, 0), r.bottomLeft() + QPoint(1, 0));
        break;
    case Qt::RightDockWidgetArea:
        p.drawLine(r.topRight() - QPoint(1, 0), r.bottomRight() - QPoint(1, 0));
        break;
    case Qt::TopDockWidgetArea:
        p.drawLine(r.topLeft() + QPoint(0, 1), r.topRight() + QPoint(0, 1));
        break;
    default:
        p.drawLine(r.bottomLeft() - QPoint(0, 1), r.bottomRight() - QPoint(0, 1));
        break;
    }
    if (Vertical()) {
        // The text reads downwards along the bar.
        p.translate(width(), 0);
        p.rotate(90);
    }
    const int along = Vertical() ? height() : width();
    const int across = Vertical() ? width() : height();
    int x = kPad;
    if (!icon().isNull()) {
        icon().paint(&p, QRect(x, (across - kIcon) / 2, kIcon, kIcon));
        x += kIcon + 4;
    }
    p.setPen(palette().color(QPalette::ButtonText));
    // Only half the padding is left at the far end, which gives the text a little more room.
    p.drawText(QRect(x, 0, along - x - kPad / 2, across), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void CAutoHideTab::enterEvent(QEnterEvent* event)
{
    // Repaint so paintEvent picks up the changed underMouse() state.
    QAbstractButton::enterEvent(event);
    update();
    emit hovered(true);
}

void CAutoHideTab::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    update();
    emit hovered(false);
}

// Any side other than left, right or top is named and laid out as the bottom bar.
CAutoHideBar::CAutoHideBar(Qt::DockWidgetArea side, QWidget* parent) : QToolBar(parent), m_Side(side)
{
    const char* names[] = {"left", "right", "top", "bottom"};
    const int index = side == Qt::LeftDockWidgetArea    ? 0
                      : side == Qt::RightDockWidgetArea ? 1
                      : side == Qt::TopDockWidgetArea   ? 2
                                                        : 3;
    setObjectName(QStringLiteral("AutoHideBar-") + QLatin1String(names[index]));
    setWindowTitle(QStringLiteral("Auto Hide"));
    setMovable(false);
    setFloatable(false);
    setFocusPolicy(Qt::NoFocus);
    setContentsMargins(0, 0, 0, 0);
    // layout() belongs to QToolBar, so it is present at construction.
    layout()->setSpacing(2);
    // Not one of the window's bars the user switches on and off.
    toggleViewAction()->setVisible(false);
    // Left and right bars (index 0 and 1) stack their tabs vertically.
    setOrientation(index < 2 ? Qt::Vertical : Qt::Horizontal);
    hide();
}

void CAutoHideBar::Clear()
{
    clear();
    // m_Tabs is emptied along with the toolbar's actions, so Tab() and Tabs() no longer return
    // tabs from before the clear.
    m_Tabs.clear();
}

void CAutoHideBar::AddGroup(const QList<QDockWidget*>& panes)
{
    // An empty group adds nothing, not even a separating gap.
    if (panes.isEmpty())
        return;
    if (!m_Tabs.isEmpty()) {
        // Groups stand apart.
        auto* gap = new QWidget(this);
        gap->setFixedSize(10, 10);
        addWidget(gap);
    }
    for (QDockWidget* dock : panes) {
        auto* tab = new CAutoHideTab(dock, m_Side, this);
        addWidget(tab);
        m_Tabs.append(tab);
        // The pane may be gone by the time of the click, because the tab's QPointer has become
        // null; then nothing is emitted.
        connect(tab, &CAutoHideTab::clicked, this, [this, tab] {
            if (tab->Dock())
                emit tabClicked(tab->Dock());
        });
        connect(tab, &CAutoHideTab::hovered, this, [this, tab](bool inside) {
            if (tab->Dock())
                emit tabHovered(tab->Dock(), inside);
        });
    }
}

// Linear search in insertion order; null when no tab on this bar shows that pane.
CAutoHideTab* CAutoHideBar::Tab(QDockWidget* dock) const
{
    for (CAutoHideTab* tab : m_Tabs)
        if (tab->Dock() == dock)
            return tab;
    return nullptr;
}
