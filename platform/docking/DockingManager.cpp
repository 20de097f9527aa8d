/*
 * Coordinates the main window's dock panes. Each added pane gets a caption and a record, and
 * auto-hidden panes are kept in groups, each group tied to the side bar of its side. Unpinning
 * hides the dock widgets and parks their contents in the one shared flyout; pinning hands the
 * contents back and restores visibility. Side-bar clicks, hover timers, focus changes and leave
 * checks decide when the flyout slides out and back in. Dragging a tab out of a window tab bar
 * runs the markers and then docks, splits, tabs or floats the pane on release. SaveState and
 * RestoreState write and read the groups as compact JSON.
 */
#include "platform/docking/DockingManager.h"

#include "platform/docking/AutoHideBar.h"
#include "platform/docking/AutoHideFlyout.h"
#include "platform/docking/PaneCaption.h"

#include <QApplication>
#include <QDockWidget>
#include <QEvent>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTabBar>

namespace {

// The order in which sides are created and looked up by name.
const Qt::DockWidgetArea kSides[] = {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea, Qt::TopDockWidgetArea,
                                     Qt::BottomDockWidgetArea};

// The toolbar area that takes each side's bar; any value other than left, right or top maps to
// bottom.
Qt::ToolBarArea BarArea(Qt::DockWidgetArea side)
{
    switch (side) {
    case Qt::LeftDockWidgetArea:
        return Qt::LeftToolBarArea;
    case Qt::RightDockWidgetArea:
        return Qt::RightToolBarArea;
    case Qt::TopDockWidgetArea:
        return Qt::TopToolBarArea;
    default:
        return Qt::BottomToolBarArea;
    }
}

// The names stored in saved state. Any value other than the first three, NoDockWidgetArea
// included, is saved as "bottom".
QString SideName(Qt::DockWidgetArea side)
{
    switch (side) {
    case Qt::LeftDockWidgetArea:
        return QStringLiteral("left");
    case Qt::RightDockWidgetArea:
        return QStringLiteral("right");
    case Qt::TopDockWidgetArea:
        return QStringLiteral("top");
    default:
        return QStringLiteral("bottom");
    }
}

Qt::DockWidgetArea SideFromName(const QString& name)
{
    for (Qt::DockWidgetArea side : kSides)
        if (SideName(side) == name)
            return side;
    // An unknown name gives NoDockWidgetArea, which RestoreState skips.
    return Qt::NoDockWidgetArea;
}

// Panes on the left and right grow in width, panes at the top and bottom grow in height.
bool Across(Qt::DockWidgetArea side)
{
    return side == Qt::LeftDockWidgetArea || side == Qt::RightDockWidgetArea;
}

// The pane's own widget that should take the focus when it is activated.
QWidget* FocusTarget(QWidget* content)
{
    if (!content)
        return nullptr;
    // The content itself if it takes focus or hands focus on. Otherwise the first child in
    // findChildren order that is visible, enabled and takes tab focus.
    if (content->focusPolicy() != Qt::NoFocus || content->focusProxy())
        return content;
    for (QWidget* child : content->findChildren<QWidget*>())
        if (child->isVisibleTo(content) && child->isEnabled() && (child->focusPolicy() & Qt::TabFocus))
            return child;
    // Null makes SlideOut focus the flyout itself.
    return nullptr;
}

} // namespace

CDockingManager::CDockingManager(QMainWindow* frame) : QObject(frame), m_pFrame(frame)
{
    setObjectName(QStringLiteral("DockingManager"));
    m_pFlyout = new CAutoHideFlyout(this, frame);
    m_pMarkers = new CDockingMarkers(frame);
    // The 250 ms pause before a hovered tab slides out. On timeout the code checks again that the
    // tab is still hovered, is not already out, and that no drag is running.
    m_HoverTimer.setSingleShot(true);
    m_HoverTimer.setInterval(250);
    connect(&m_HoverTimer, &QTimer::timeout, this, [this] {
        if (m_pHovered && m_pHovered != m_pSlidOut && !m_pDragged)
            SlideOut(m_pHovered, false);
    });
    m_LeaveTimer.setSingleShot(true);
    // The 500 ms grace after the pointer leaves, before CheckLeave decides.
    m_LeaveTimer.setInterval(500);
    connect(&m_LeaveTimer, &QTimer::timeout, this, &CDockingManager::CheckLeave);
    connect(qApp, &QApplication::focusChanged, this, &CDockingManager::OnFocusChanged);
    // The pin on the flyout's caption docks the whole group of the slid-out pane again.
    connect(m_pFlyout->Caption(), &CPaneCaption::pinClicked, this, [this] {
        if (m_pSlidOut)
            SetAutoHide(m_pSlidOut, false);
    });
    // Close marks the slid-out pane closed, which takes its tab off the bar.
    connect(m_pFlyout->Caption(), &CPaneCaption::closeClicked, this, [this] {
        if (m_pSlidOut)
            ShowPane(m_pSlidOut, false, false);
    });
    // The leave timer only runs for a flyout opened by hovering; one opened by a click, or given
    // focus, stays.
    connect(m_pFlyout, &CAutoHideFlyout::hovered, this, [this](bool inside) {
        if (inside)
            m_LeaveTimer.stop();
        else if (m_pSlidOut && m_bSlidOutByHover)
            m_LeaveTimer.start();
    });
    // Storing the size per pane lets the next slide-out and the saved state keep the user's
    // choice.
    connect(m_pFlyout, &CAutoHideFlyout::resizedByUser, this, [this](const QSize& size) {
        if (Pane* pane = Find(m_pSlidOut))
            pane->flyoutSize = size;
    });
    // The frame's events bring resizes, layout requests and new tab bars.
    frame->installEventFilter(this);
}

CDockingManager::~CDockingManager()
{
    // The contents of auto-hidden panes wait in the flyout, which goes with
    // the frame after us; a pane may hold its contents as a member of its
    // own, so each goes back to its pane to end with it.
    for (const Pane& pane : std::as_const(m_Panes))
        if (pane.dock && pane.content && pane.content->parent() != pane.dock) {
            pane.content->hide();
            pane.content->setParent(pane.dock);
        }
}

// A null dock never matches, although records whose dock widget was destroyed hold null. The
// returned pointer points into m_Panes, so it must not be kept across AddPane.
CDockingManager::Pane* CDockingManager::Find(QDockWidget* dock)
{
    for (Pane& pane : m_Panes)
        if (dock && pane.dock == dock)
            return &pane;
    return nullptr;
}

const CDockingManager::Pane* CDockingManager::Find(QDockWidget* dock) const
{
    return const_cast<CDockingManager*>(this)->Find(dock);
}

void CDockingManager::AddPane(QDockWidget* dock)
{
    // Null and already-managed docks are ignored, so a dock never gets two captions.
    if (!dock || Find(dock))
        return;
    Pane pane;
    pane.dock = dock;
    // The caption is a child of the dock and replaces its title bar.
    pane.caption = new CPaneCaption(dock, this, CPaneCaption::Mode::Docked, dock);
    dock->setTitleBarWidget(pane.caption);
    connect(pane.caption, &CPaneCaption::pinClicked, this, [this, dock] { SetAutoHide(dock, true); });
    connect(pane.caption, &CPaneCaption::closeClicked, this, [this, dock] { ShowPane(dock, false, false); });
    // The caption reads its own dock again after each move.
    connect(dock, &QDockWidget::dockLocationChanged, pane.caption, [caption = pane.caption] {
        caption->SetDock(caption->Dock());
    });
    // Watching the dock lets eventFilter catch Show events on auto-hidden panes.
    dock->installEventFilter(this);
    m_Panes.append(pane);
}

CPaneCaption* CDockingManager::Caption(QDockWidget* dock) const
{
    const Pane* pane = Find(dock);
    return pane ? pane->caption : nullptr;
}

void CDockingManager::EnableAutoHide(Qt::DockWidgetAreas sides)
{
    // Sides are only ever added here, never taken away.
    m_AutoHideSides |= sides;
    for (Qt::DockWidgetArea side : kSides) {
        // Each side gets at most one bar.
        if (!(sides & side) || m_Bars.contains(side))
            continue;
        auto* bar = new CAutoHideBar(side, m_pFrame);
        m_pFrame->addToolBar(BarArea(side), bar);
        // Bars start hidden; RebuildSideBars shows only those that hold tabs.
        bar->hide();
        // Clicking the tab of a pane opened by a click slides it back in. Clicking a hover-opened
        // pane, or any other pane, slides it out and focuses it.
        connect(bar, &CAutoHideBar::tabClicked, this, [this](QDockWidget* dock) {
            m_HoverTimer.stop();
            if (m_pSlidOut == dock && !m_bSlidOutByHover)
                SlideIn();
            else
                SlideOut(dock, true);
        });
        connect(bar, &CAutoHideBar::tabHovered, this, &CDockingManager::OnTabHovered);
        m_Bars.insert(side, bar);
    }
    // Captions refresh because the sides that allow auto-hide have changed.
    for (const Pane& pane : m_Panes)
        pane.caption->SetDock(pane.dock);
}

CAutoHideBar* CDockingManager::SideBar(Qt::DockWidgetArea side) const
{
    return m_Bars.value(side, nullptr);
}

bool CDockingManager::IsAutoHidden(QDockWidget* dock) const
{
    const Pane* pane = Find(dock);
    return pane && pane->autoHidden;
}

int CDockingManager::GroupOf(QDockWidget* dock) const
{
    // Indexes into m_Groups, or -1 when the pane is in no group; PinGroup shifts later indexes
    // down.
    for (int i = 0; i < m_Groups.size(); ++i)
        if (m_Groups[i].panes.contains(dock))
            return i;
    return -1;
}

void CDockingManager::SetHiddenQuietly(QDockWidget* dock, bool hidden)
{
    // m_bQuiet makes eventFilter ignore the Show this causes. Restoring the old value, instead of
    // clearing it, keeps nested calls right.
    const bool quiet = m_bQuiet;
    m_bQuiet = true;
    dock->setHidden(hidden);
    m_bQuiet = quiet;
}

bool CDockingManager::SetAutoHide(QDockWidget* dock, bool autoHide)
{
    Pane* pane = Find(dock);
    if (!pane)
        return false;
    // Pinning one pane docks its whole group again.
    if (!autoHide) {
        if (pane->autoHidden)
            PinGroup(GroupOf(dock));
        return true;
    }
    if (pane->autoHidden)
        return true;
    const Qt::DockWidgetArea side = m_pFrame->dockWidgetArea(dock);
    // Only a shown, docked pane on a side with auto-hide can be unpinned; false tells the caller
    // that nothing changed.
    if (dock->isFloating() || dock->isHidden() || side == Qt::NoDockWidgetArea || !(m_AutoHideSides & side))
        return false;
    // The shown panes tabbed with it go along, in the order of their tabs.
    QList<QDockWidget*> panes{dock};
    // Tabbed panes go along only if they are managed, shown and docked.
    for (QDockWidget* other : m_pFrame->tabifiedDockWidgets(dock))
        if (Find(other) && !other->isHidden() && !other->isFloating())
            panes.append(other);
    if (panes.size() > 1) {
        // The group's tab bar is taken to be a visible direct child with the same tab count whose
        // tab titles match every pane. If no bar matches, the order stays: this dock first, then
        // tabifiedDockWidgets order.
        for (QTabBar* bar : m_pFrame->findChildren<QTabBar*>(Qt::FindDirectChildrenOnly)) {
            if (!bar->isVisible() || bar->count() != panes.size())
                continue;
            QList<QDockWidget*> ordered;
            for (int i = 0; i < bar->count(); ++i)
                for (QDockWidget* d : panes)
                    if (d->windowTitle() == bar->tabText(i) && !ordered.contains(d))
                        ordered.append(d);
            if (ordered.size() == panes.size()) {
                panes = ordered;
                break;
            }
        }
    }
    QList<bool> closed(panes.size(), false);
    // Every visible pane overwrites the size of all members, so the last visible one in the list
    // sets the group's flyout size.
    for (QDockWidget* d : panes)
        if (d->size().isValid() && !d->visibleRegion().isEmpty())
            for (QDockWidget* member : panes)
                Find(member)->flyoutSize = d->size();
    UnpinGroup(side, panes, dock, closed);
    return true;
}

void CDockingManager::UnpinGroup(Qt::DockWidgetArea side, const QList<QDockWidget*>& panes, QDockWidget* front,
                                 const QList<bool>& closed)
{
    // The group keeps its front pane so that pinning can raise it again.
    Group group;
    group.side = side;
    group.front = front;
    for (int i = 0; i < panes.size(); ++i) {
        QDockWidget* dock = panes[i];
        Pane* pane = Find(dock);
        pane->autoHidden = true;
        pane->closed = closed.value(i);
        pane->side = side;
        // Panes that were never sized get 300 by 250.
        if (!pane->flyoutSize.isValid())
            pane->flyoutSize = QSize(300, 250);
        // The content leaves the dock for the flyout. The dock is hidden quietly, so eventFilter
        // does not slide it straight out again.
        pane->content = dock->widget();
        m_pFlyout->Park(pane->content);
        SetHiddenQuietly(dock, true);
        group.panes.append(dock);
    }
    m_Groups.append(group);
    RebuildSideBars();
    emit layoutChanged();
}

void CDockingManager::PinGroup(int index)
{
    if (index < 0 || index >= m_Groups.size())
        return;
    // The group is taken out first, so GroupOf no longer finds its panes while they are pinned.
    const Group group = m_Groups.takeAt(index);
    // The flyout goes in at once, before its contents are taken back.
    if (m_pSlidOut && group.panes.contains(m_pSlidOut))
        SlideIn(false);
    for (const QPointer<QDockWidget>& dock : group.panes) {
        Pane* pane = Find(dock);
        if (!pane)
            continue;
        pane->autoHidden = false;
        if (pane->content) {
            // The flyout lets go of this content before the dock takes it back.
            if (m_pFlyout->Content() == pane->content)
                m_pFlyout->SetPane(nullptr, nullptr, pane->side);
            dock->setWidget(pane->content);
            pane->content->show();
        }
        pane->content = nullptr;
        // Panes that were closed while auto-hidden stay hidden once docked.
        SetHiddenQuietly(dock, pane->closed);
        pane->closed = false;
    }
    if (group.front && !group.front->isHidden())
        group.front->raise();
    RebuildSideBars();
    emit layoutChanged();
}

void CDockingManager::RebuildSideBars()
{
    // Bars are emptied and refilled from the groups in order. Closed or destroyed panes get no
    // tab, and a group whose side has no bar adds nothing.
    for (CAutoHideBar* bar : std::as_const(m_Bars))
        bar->Clear();
    for (const Group& group : std::as_const(m_Groups)) {
        QList<QDockWidget*> shown;
        for (const QPointer<QDockWidget>& dock : group.panes)
            if (dock && !Find(dock)->closed)
                shown.append(dock);
        if (CAutoHideBar* bar = SideBar(group.side))
            bar->AddGroup(shown);
    }
    // A bar left with no tabs is hidden.
    for (CAutoHideBar* bar : std::as_const(m_Bars))
        bar->setVisible(!bar->Tabs().isEmpty());
}

// The frame without its visible menu, status bar and side bars, which is the area the flyout
// covers and the markers track. A left bar whose right edge is 23 moves the region's left edge to
// 24.
QRect CDockingManager::DockRegion() const
{
    QRect region = m_pFrame->rect();
    if (QWidget* menu = m_pFrame->menuWidget(); menu && menu->isVisible())
        region.setTop(menu->geometry().bottom() + 1);
    if (auto* status = m_pFrame->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
        status && status->isVisible())
        region.setBottom(status->geometry().top() - 1);
    for (CAutoHideBar* bar : m_Bars) {
        if (!bar->isVisible())
            continue;
        const QRect g = bar->geometry();
        switch (bar->Side()) {
        case Qt::LeftDockWidgetArea:
            region.setLeft(std::max(region.left(), g.right() + 1));
            break;
        case Qt::RightDockWidgetArea:
            region.setRight(std::min(region.right(), g.left() - 1));
            break;
        case Qt::TopDockWidgetArea:
            region.setTop(std::max(region.top(), g.bottom() + 1));
            break;
        default:
            region.setBottom(std::min(region.bottom(), g.top() - 1));
            break;
        }
    }
    return region;
}

QRect CDockingManager::FlyoutRect(const Pane& pane, bool collapsed) const
{
    const QRect r = DockRegion();
    const bool across = Across(pane.side);
    const int room = across ? r.width() : r.height();
    int extent = across ? pane.flyoutSize.width() : pane.flyoutSize.height();
    // The extent is at least 80 px (or all the room if less) and leaves 40 px free. With room 1000
    // and width 300, clamp(300, 80, 960) gives 300; with room 60 both bounds are 60.
    extent = std::clamp(extent, std::min(80, room), std::max(std::min(80, room), room - 40));
    if (collapsed)
        extent = 2;
    switch (pane.side) {
    case Qt::LeftDockWidgetArea:
        return QRect(r.left(), r.top(), extent, r.height());
    case Qt::RightDockWidgetArea:
        return QRect(r.right() - extent + 1, r.top(), extent, r.height());
    case Qt::TopDockWidgetArea:
        return QRect(r.left(), r.top(), r.width(), extent);
    default:
        return QRect(r.left(), r.bottom() - extent + 1, r.width(), extent);
    }
}

void CDockingManager::SlideOut(QDockWidget* dock, bool activate)
{
    Pane* pane = Find(dock);
    // Pinned or closed panes never slide out.
    if (!pane || !pane->autoHidden || pane->closed)
        return;
    m_HoverTimer.stop();
    m_LeaveTimer.stop();
    // This pane is already out at its full target, so it does not slide again; only activation may
    // follow.
    const bool already = m_pSlidOut == dock && m_pFlyout->isVisible() && m_pFlyout->TargetGeometry() ==
                                                                            FlyoutRect(*pane, false);
    // Another pane that is out goes in at once, without animation.
    if (m_pSlidOut && m_pSlidOut != dock)
        SlideIn(false);
    if (!already) {
        m_pSlidOut = dock;
        m_pFlyout->SetPane(dock, pane->content, pane->side);
        m_pFlyout->Animate(FlyoutRect(*pane, true), FlyoutRect(*pane, false), false);
        // A slide started by hovering may later slide in on its own when the pointer leaves.
        m_bSlidOutByHover = !activate;
    }
    // Activation keeps the flyout out until focus leaves it, and it focuses the pane's content.
    if (activate) {
        m_bSlidOutByHover = false;
        if (QWidget* target = FocusTarget(pane->content))
            target->setFocus(Qt::OtherFocusReason);
        else
            m_pFlyout->setFocus(Qt::OtherFocusReason);
    }
}

void CDockingManager::SlideIn(bool animate)
{
    m_LeaveTimer.stop();
    // With no pane out, any flyout left over, such as one still sliding in, is simply hidden.
    if (!m_pSlidOut) {
        m_pFlyout->hide();
        return;
    }
    const Pane* pane = Find(m_pSlidOut);
    // Cleared before the slide-in starts, so the flyout counts as empty while it closes.
    m_pSlidOut = nullptr;
    m_bSlidOutByHover = false;
    // The slide starts from the current geometry, so stopping a slide-out reverses it from where
    // it stands.
    if (animate && pane && m_pFlyout->isVisible())
        m_pFlyout->Animate(m_pFlyout->geometry(), FlyoutRect(*pane, true), true);
    else
        m_pFlyout->hide();
}

QDockWidget* CDockingManager::SlidOutPane() const
{
    return m_pSlidOut;
}

void CDockingManager::OnFocusChanged(QWidget*, QWidget* now)
{
    if (!m_pSlidOut || !now || !m_pFrame->isVisible())
        return;
    if (now == m_pFlyout || m_pFlyout->isAncestorOf(now)) {
        // Taken into use: it now stays until the focus leaves it.
        m_bSlidOutByHover = false;
        m_LeaveTimer.stop();
        return;
    }
    // Dialogs and pop-ups opened from the pane leave it out.
    if (now->window() != m_pFrame || m_bSlidOutByHover)
        return;
    // Focus that moved elsewhere in the main window sends the pane back; a flyout opened by
    // hovering is left to the leave timer.
    SlideIn();
}

void CDockingManager::OnTabHovered(QDockWidget* dock, bool inside)
{
    // Entering a tab cancels the leave timer and arms the hover delay, unless this pane is already
    // out.
    if (inside) {
        m_pHovered = dock;
        m_LeaveTimer.stop();
        if (m_pSlidOut != dock)
            m_HoverTimer.start();
        return;
    }
    if (m_pHovered == dock)
        m_pHovered = nullptr;
    m_HoverTimer.stop();
    // Leaving a tab arms the leave timer only for a flyout opened by hovering.
    if (m_pSlidOut && m_bSlidOutByHover)
        m_LeaveTimer.start();
}

void CDockingManager::CheckLeaveNow()
{
    // A check runs early only if one is pending.
    if (!m_LeaveTimer.isActive())
        return;
    m_LeaveTimer.stop();
    CheckLeave();
}

void CDockingManager::CheckLeave()
{
    // The flyout stays while the pointer is over it or over its own pane's tab.
    if (!m_pSlidOut || !m_bSlidOutByHover || m_pFlyout->underMouse())
        return;
    if (CAutoHideBar* bar = SideBar(Find(m_pSlidOut)->side))
        if (CAutoHideTab* tab = bar->Tab(m_pSlidOut); tab && tab->underMouse())
            return;
    SlideIn();
}

bool CDockingManager::IsPaneShown(QDockWidget* dock) const
{
    const Pane* pane = Find(dock);
    // For an auto-hidden pane, shown means not closed, even though its dock widget is hidden.
    if (pane && pane->autoHidden)
        return !pane->closed;
    return dock && !dock->isHidden();
}

void CDockingManager::ShowPane(QDockWidget* dock, bool show, bool activate)
{
    if (!dock)
        return;
    Pane* pane = Find(dock);
    // For auto-hidden panes, showing or hiding only switches the closed flag; the bars are rebuilt
    // only when the flag changes.
    if (pane && pane->autoHidden) {
        if (pane->closed == show) {
            pane->closed = !show;
            RebuildSideBars();
        }
        if (!show && m_pSlidOut == dock)
            SlideIn(false);
        // Showing with activate slides the pane out and focuses it.
        if (show && activate)
            SlideOut(dock, true);
        emit layoutChanged();
        return;
    }
    if (!show) {
        dock->hide();
        emit layoutChanged();
        return;
    }
    dock->show();
    // Activation raises the pane to the front of its tab group and focuses it.
    if (activate) {
        dock->raise();
        dock->setFocus();
    }
    emit layoutChanged();
}

bool CDockingManager::eventFilter(QObject* watched, QEvent* e)
{
    // Escape ends a drag wherever the keyboard is.
    if (m_pDragged && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        // Clearing the tab flag keeps the later mouse moves and the release from being taken as a
        // drag. BeginDrag's filter on the whole application lets Escape arrive here from any
        // widget.
        m_bTabDrag = false;
        CancelDrag();
        return true;
    }
    // Tab bars are handled before any other watched object.
    if (auto* bar = qobject_cast<QTabBar*>(watched))
        return FilterTabBar(bar, e);
    if (watched == m_pFrame) {
        // The window makes a tab bar for each group of tabbed panes.
        if (e->type() == QEvent::ChildPolished) {
            auto* child = static_cast<QChildEvent*>(e)->child();
            if (auto* bar = qobject_cast<QTabBar*>(child)) {
                // Removing first keeps one filter per bar when a bar is polished again.
                bar->removeEventFilter(this);
                bar->installEventFilter(this);
            }
        }
        if (e->type() == QEvent::Resize || e->type() == QEvent::LayoutRequest) {
            // Queued, so the flyout's rectangle is computed after the window's layout has settled.
            // It is skipped during a slide so that it does not fight the animation.
            QMetaObject::invokeMethod(this, [this] {
                if (const Pane* pane = Find(m_pSlidOut); pane && !m_pFlyout->IsSliding())
                    m_pFlyout->setGeometry(FlyoutRect(*pane, false));
            }, Qt::QueuedConnection);
        }
        return false;
    }
    if (e->type() == QEvent::Show && !m_bQuiet) {
        // Shown by someone who doesn't know it is auto-hidden: the pane
        // slides out instead of coming back empty at its docked place.
        auto* dock = qobject_cast<QDockWidget*>(watched);
        if (IsAutoHidden(dock)) {
            // The dock may be deleted before the queued call runs.
            QPointer<QDockWidget> guard(dock);
            QMetaObject::invokeMethod(this, [this, guard] {
                if (!guard || !IsAutoHidden(guard))
                    return;
                // The dock is hidden again quietly, then its pane slides out with focus.
                SetHiddenQuietly(guard, true);
                ShowPane(guard, true, true);
            }, Qt::QueuedConnection);
        }
    }
    return false;
}

bool CDockingManager::FilterTabBar(QTabBar* bar, QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(e);
        // The press is only recorded, and false lets the bar still switch tabs; a press during a
        // drag is ignored.
        if (me->button() == Qt::LeftButton && !m_bTabDrag) {
            m_pPressedTabBar = bar;
            m_TabPress = me->position().toPoint();
            m_nPressedTab = bar->tabAt(m_TabPress);
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(e);
        const QPoint global = me->globalPosition().toPoint();
        if (m_bTabDrag) {
            DragTo(global);
            return true;
        }
        // Only a left-button drag that began on a tab of this same bar can become a pane drag.
        if (bar != m_pPressedTabBar || !(me->buttons() & Qt::LeftButton) || m_nPressedTab < 0)
            return false;
        const int slack = 2 * QApplication::startDragDistance();
        // Inside the bar plus twice the start distance the bar keeps the motion for itself. With a
        // start distance of 10, the pointer may stray 20 px beyond the bar.
        if (bar->rect().adjusted(-slack, -slack, slack, slack).contains(me->position().toPoint()))
            return false;
        // Out of the bar: the tab's pane is dragged with the markers.
        const quintptr id = bar->tabData(m_nPressedTab).value<quintptr>();
        QDockWidget* dock = nullptr;
        for (const Pane& pane : m_Panes)
            if (pane.dock && quintptr(pane.dock.data()) == id)
                dock = pane.dock;
        for (const Pane& pane : m_Panes)
            if (!dock && pane.dock && !pane.autoHidden && pane.dock->windowTitle() == bar->tabText(m_nPressedTab))
                dock = pane.dock;
        if (!dock)
            return false;
        // The bar forgets its own press (no tab stays half moved).
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(m_TabPress), bar->mapToGlobal(QPointF(m_TabPress)),
                            Qt::LeftButton, Qt::NoButton, me->modifiers());
        m_nPressedTab = -1;
        QApplication::sendEvent(bar, &release);
        // Set only after the synthetic release has passed through this filter with the flag still
        // false, so the bar received that release.
        m_bTabDrag = true;
        // The grab offset puts the floating pane's corner 20 px left of and 10 px above the
        // pointer.
        BeginDrag(dock, global, QPoint(20, 10));
        return true;
    }
    case QEvent::MouseButtonRelease: {
        m_nPressedTab = -1;
        if (!m_bTabDrag)
            return false;
        m_bTabDrag = false;
        EndDrag(static_cast<QMouseEvent*>(e)->globalPosition().toPoint());
        return true;
    }
    default:
        return false;
    }
}

QDockWidget* CDockingManager::PaneAt(const QPoint& framePos) const
{
    // Returns the first managed pane that is docked, shown, not auto-hidden, actually on screen
    // and not being dragged, whose frame rectangle holds the point; tabs behind the front tab have
    // an empty visible region.
    for (const Pane& pane : m_Panes) {
        QDockWidget* dock = pane.dock;
        if (!dock || dock == m_pDragged || pane.autoHidden || dock->isHidden() || dock->isFloating() ||
            dock->visibleRegion().isEmpty())
            continue;
        if (QRect(dock->mapTo(m_pFrame, QPoint(0, 0)), dock->size()).contains(framePos))
            return dock;
    }
    return nullptr;
}

void CDockingManager::BeginDrag(QDockWidget* dock, const QPoint& globalPos, const QPoint& grabOffset)
{
    if (!Find(dock))
        return;
    // The flyout goes in before the drag starts. The override cursor and the filter on the whole
    // application last until CancelDrag.
    SlideIn(false);
    m_pDragged = dock;
    m_GrabOffset = grabOffset;
    QApplication::setOverrideCursor(Qt::SizeAllCursor);
    qApp->installEventFilter(this);
    DragTo(globalPos);
}

void CDockingManager::DragTo(const QPoint& globalPos)
{
    if (!m_pDragged)
        return;
    const QPoint pos = m_pFrame->mapFromGlobal(globalPos);
    QDockWidget* target = PaneAt(pos);
    const QRect paneRect = target ? QRect(target->mapTo(m_pFrame, QPoint(0, 0)), target->size()) : QRect();
    // Where the pane would float if let go now: the pointer minus the grab offset.
    const QRect floatRect(pos - m_GrabOffset, m_pDragged->size());
    m_pMarkers->Track(DockRegion(), paneRect, pos, m_pDragged->size(), floatRect);
}

void CDockingManager::EndDrag(const QPoint& globalPos)
{
    if (!m_pDragged)
        return;
    DragTo(globalPos);
    // The marker is read after one last track at the release point.
    const CDockingMarkers::Marker marker = m_pMarkers->Hot();
    QDockWidget* target = PaneAt(m_pFrame->mapFromGlobal(globalPos));
    // CancelDrag clears m_pDragged, so the guarded dock is set back for Drop, which clears it
    // again.
    QPointer<QDockWidget> dock = m_pDragged;
    CancelDrag();
    m_pDragged = dock;
    Drop(marker, target, globalPos);
}

void CDockingManager::CancelDrag()
{
    if (m_pDragged) {
        QApplication::restoreOverrideCursor();
        qApp->removeEventFilter(this);
    }
    m_pDragged = nullptr;
    m_pMarkers->hide();
}

void CDockingManager::Drop(CDockingMarkers::Marker marker, QDockWidget* target, const QPoint& globalPos)
{
    QPointer<QDockWidget> dock = m_pDragged;
    m_pDragged = nullptr;
    if (!dock)
        return;
    // Markers from PaneCentre onward in the enum belong to a pane; the others are window edges.
    const bool onPane = marker >= CDockingMarkers::PaneCentre;
    // With no marker, the pane floats where it was let go. A pane marker with no target, or on the
    // pane itself, leaves everything as it was.
    if (marker == CDockingMarkers::None || (onPane && (!target || target == dock))) {
        // Anywhere else the pane floats where it was let go.
        if (marker != CDockingMarkers::None)
            return;
        if (!dock->isFloating())
            dock->setFloating(true);
        dock->move(globalPos - m_GrabOffset);
        dock->show();
        dock->raise();
        emit layoutChanged();
        return;
    }
    // The size from before the move, which SizeAtEdge uses.
    const QSize size = dock->size();
    // Out of wherever it is, then into its new place.
    if (dock->isFloating())
        dock->setFloating(false);
    // Removed first, so that docking places it anew.
    m_pFrame->removeDockWidget(dock);
    // The centre marker adds the pane as a tab of the target.
    if (marker == CDockingMarkers::PaneCentre) {
        m_pFrame->tabifyDockWidget(target, dock);
        dock->show();
        dock->raise();
    } else if (onPane) {
        DockBeside(target, dock, marker);
    } else {
        // An edge marker docks it at that window edge and sizes it.
        const Qt::DockWidgetArea side = CDockingMarkers::SideOf(marker);
        m_pFrame->addDockWidget(side, dock);
        dock->show();
        SizeAtEdge(dock, side, size);
    }
    // The caption refreshes for the pane's new place.
    if (Pane* pane = Find(dock))
        pane->caption->SetDock(dock);
    emit layoutChanged();
}

void CDockingManager::SizeAtEdge(QDockWidget* dock, Qt::DockWidgetArea side, const QSize& before)
{
    // The window puts the pane after the panes already at that edge with
    // the least room it can: a caption alone. Measured against the layout
    // as it now stands, it gets its extent from before the drag (within a
    // third of the window) and, along the edge, a fair share beside the
    // panes there; they keep their proportions in the rest.
    QCoreApplication::sendPostedEvents(m_pFrame, QEvent::LayoutRequest);
    // Activating the layout now makes the sizes read below reflect the new layout.
    if (QLayout* layout = m_pFrame->layout())
        layout->activate();
    const bool across = Across(side);
    const Qt::Orientation outward = across ? Qt::Horizontal : Qt::Vertical;
    const Qt::Orientation along = across ? Qt::Vertical : Qt::Horizontal;
    auto extent = [across](const QSize& s) { return across ? s.width() : s.height(); };
    auto length = [across](const QSize& s) { return across ? s.height() : s.width(); };

    // The panes standing at that edge, one per tab group (the tab in front).
    QList<QDockWidget*> stack;
    for (QDockWidget* other : m_pFrame->findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly))
        if (other != dock && !other->isHidden() && !other->isFloating() && m_pFrame->dockWidgetArea(other) == side &&
            !other->visibleRegion().isEmpty())
            stack.append(other);
    if (stack.isEmpty()) {
        // First pane at an edge: 1200 wide frame, minimum hint 100 gives most = 400. A width of
        // 250 before stays 250; a width of 100 becomes 200.
        const int most = std::max(extent(dock->minimumSizeHint()), extent(m_pFrame->size()) / 3);
        const int wanted = std::clamp(extent(before), std::min(200, most), most);
        m_pFrame->resizeDocks({dock}, {wanted}, outward);
        return;
    }
    int total = length(dock->size());
    int others = 0;
    for (QDockWidget* other : std::as_const(stack))
        others += length(other->size());
    total += others;
    // Example: dock 100, stack of 300 and 500 gives total 900, share 300 and others 800. The
    // others get 225 and 375 and the dock 300, which adds up to 900 again; qint64 keeps the
    // product from overflowing.
    const int share = total / int(stack.size() + 1);
    QList<int> lengths;
    for (QDockWidget* other : std::as_const(stack))
        lengths.append(others > 0 ? int(qint64(length(other->size())) * (total - share) / others) : share);
    stack.append(dock);
    lengths.append(share);
    m_pFrame->resizeDocks(stack, lengths, along);
}

void CDockingManager::DockBeside(QDockWidget* target, QDockWidget* dock, CDockingMarkers::Marker marker)
{
    const Qt::DockWidgetArea side = CDockingMarkers::SideOf(marker);
    const Qt::Orientation orientation = Across(side) ? Qt::Horizontal : Qt::Vertical;
    // The window adds a pane split off a tabbed pane as one more tab. So the
    // other tabs step out first: docked anew for a moment, they leave no
    // place behind in the group, and the target stands alone where the group
    // stood. After the split they join it again as they were.
    QList<QDockWidget*> others;
    QList<bool> hidden;
    for (QDockWidget* other : m_pFrame->tabifiedDockWidgets(target))
        if (other != dock) {
            others.append(other);
            hidden.append(other->isHidden());
        }
    // The tabbed panes go back to the same area as separate panes.
    const Qt::DockWidgetArea area = m_pFrame->dockWidgetArea(target);
    for (QDockWidget* other : others)
        m_pFrame->addDockWidget(area, other);
    // The split places the dock after the target. For left or top markers a second split puts the
    // dock first.
    m_pFrame->splitDockWidget(target, dock, orientation);
    if (side == Qt::LeftDockWidgetArea || side == Qt::TopDockWidgetArea)
        m_pFrame->splitDockWidget(dock, target, orientation);
    for (int i = 0; i < others.size(); ++i) {
        m_pFrame->tabifyDockWidget(target, others[i]);
        // Each pane joins the target's tabs again with its former hidden state, set quietly.
        SetHiddenQuietly(others[i], hidden[i]);
    }
    // Raising the target makes it the front tab again.
    target->raise();
    dock->show();
}

QByteArray CDockingManager::SaveState() const
{
    QJsonArray groups;
    for (const Group& group : m_Groups) {
        QJsonArray panes;
        for (const QPointer<QDockWidget>& dock : group.panes) {
            const Pane* pane = Find(dock);
            if (!pane)
                continue;
            // The dock's object name is the key. Panes with an empty name are saved, but
            // RestoreState can't find them.
            panes.append(QJsonObject{{QStringLiteral("name"), dock->objectName()},
                                     {QStringLiteral("closed"), pane->closed},
                                     {QStringLiteral("width"), pane->flyoutSize.width()},
                                     {QStringLiteral("height"), pane->flyoutSize.height()}});
        }
        // Groups with no pane left are not saved.
        if (panes.isEmpty())
            continue;
        groups.append(QJsonObject{{QStringLiteral("side"), SideName(group.side)},
                                  {QStringLiteral("front"), group.front ? group.front->objectName() : QString()},
                                  {QStringLiteral("panes"), panes}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("autoHide"), groups}}).toJson(QJsonDocument::Compact);
}

bool CDockingManager::RestoreState(const QByteArray& state)
{
    QJsonArray groups;
    if (!state.isEmpty()) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(state, &error);
        // On malformed state the current groups stay, and false is returned.
        if (error.error != QJsonParseError::NoError || !doc.isObject() ||
            !doc.object().value(QStringLiteral("autoHide")).isArray()) {
            RebuildSideBars();
            return false;
        }
        groups = doc.object().value(QStringLiteral("autoHide")).toArray();
    }
    // All groups are pinned first, so the saved groups start from docked panes; empty state ends
    // here with everything pinned.
    while (!m_Groups.isEmpty())
        PinGroup(0);
    // Names map to docks; with duplicate names the last pane wins.
    QHash<QString, QDockWidget*> byName;
    for (const Pane& pane : m_Panes)
        if (pane.dock && !pane.dock->objectName().isEmpty())
            byName.insert(pane.dock->objectName(), pane.dock);
    for (const QJsonValue& value : groups) {
        const QJsonObject group = value.toObject();
        const Qt::DockWidgetArea side = SideFromName(group.value(QStringLiteral("side")).toString());
        // Groups on sides without auto-hide are skipped.
        if (side == Qt::NoDockWidgetArea || !(m_AutoHideSides & side))
            continue;
        QList<QDockWidget*> panes;
        QList<bool> closed;
        for (const QJsonValue& entry : group.value(QStringLiteral("panes")).toArray()) {
            const QJsonObject item = entry.toObject();
            QDockWidget* dock = byName.value(item.value(QStringLiteral("name")).toString());
            // Unknown names, repeats, panes already in an earlier group, and floating panes are
            // skipped.
            if (!dock || panes.contains(dock) || IsAutoHidden(dock) || dock->isFloating())
                continue;
            const QSize size(item.value(QStringLiteral("width")).toInt(), item.value(QStringLiteral("height")).toInt());
            // A missing or non-positive size keeps the pane's current flyout size.
            if (size.width() > 0 && size.height() > 0)
                Find(dock)->flyoutSize = size;
            panes.append(dock);
            closed.append(item.value(QStringLiteral("closed")).toBool());
        }
        if (panes.isEmpty())
            continue;
        QDockWidget* front = byName.value(group.value(QStringLiteral("front")).toString());
        // The saved front pane is used only if it is in the group; otherwise the first pane is.
        UnpinGroup(side, panes, panes.contains(front) ? front : panes.first(), closed);
    }
    RebuildSideBars();
    return true;
}
