#pragma once
// CDockingManager: the docking services of a main window's panes (its
// QDockWidgets). Each pane gets a caption with a pin button and a close
// button. Unpinning a docked pane auto-hides it with the panes tabbed with
// it: they become tabs on a side bar at the frame's edge, and pointing at or
// clicking a tab slides the pane out over the document area; it slides back
// when the focus leaves it (or, when it came out only under the pointer, when
// the pointer leaves it). Its pin docks the group where it was.
//
// Dragging a pane by its caption shows docking markers: one at each edge of
// the frame and a cross at the centre of the pane under the pointer. The
// area a marker stands for is shaded, and a drop there docks the pane at that
// edge of the frame, tabs it with the pane or docks it at that side of the
// pane. A drop anywhere else floats the pane there.
//
// The window's own saveState keeps where panes dock; SaveState keeps which
// are auto-hidden.

#include "platform/docking/DockingMarkers.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QDockWidget>
#include <QPointer>
#include <QSize>
#include <QTimer>

class CAutoHideBar;
class CAutoHideFlyout;
class CPaneCaption;
class QDockWidget;
class QMainWindow;
class QWidget;

class CDockingManager : public QObject {
    Q_OBJECT
public:
    explicit CDockingManager(QMainWindow* frame);
    ~CDockingManager() override;

    QMainWindow* Frame() const { return m_pFrame; }

    // Takes the pane in (its caption with pin and close buttons, dragging by
    // the caption). The pane needs an object name for the saved layout.
    void AddPane(QDockWidget* dock);
    CPaneCaption* Caption(QDockWidget* dock) const;

    // The sides at which panes may auto-hide (none until enabled).
    void EnableAutoHide(Qt::DockWidgetAreas sides);
    Qt::DockWidgetAreas AutoHideSides() const { return m_AutoHideSides; }

    // Unpins a docked pane with the shown panes tabbed with it (false when it
    // is floating, hidden or at a side that doesn't allow auto-hide), or pins
    // the auto-hidden pane's group again.
    bool SetAutoHide(QDockWidget* dock, bool autoHide);
    bool IsAutoHidden(QDockWidget* dock) const;
    // The side bar of an edge (null when that side doesn't allow auto-hide).
    CAutoHideBar* SideBar(Qt::DockWidgetArea side) const;

    // Slides an auto-hidden pane out (with the focus when activate) and the
    // slid-out pane back.
    void SlideOut(QDockWidget* dock, bool activate);
    void SlideIn(bool animate = true);
    QDockWidget* SlidOutPane() const;
    CAutoHideFlyout* Flyout() const { return m_pFlyout; }
    // Makes a pending check whether the pointer has left the slid-out pane at
    // once rather than when its timer runs out (tests use it).
    void CheckLeaveNow();

    // Whether the pane is shown: docked, floating or as a tab of a side bar
    // (a pane behind another pane's tab counts as shown).
    bool IsPaneShown(QDockWidget* dock) const;
    // Shows (activate: in front, with the focus; an auto-hidden pane slides
    // out) or hides a pane.
    void ShowPane(QDockWidget* dock, bool show, bool activate);

    // Dragging by the caption (the caption calls these).
    void BeginDrag(QDockWidget* dock, const QPoint& globalPos, const QPoint& grabOffset);
    void DragTo(const QPoint& globalPos);
    void EndDrag(const QPoint& globalPos);
    void CancelDrag();
    QDockWidget* DraggedPane() const { return m_pDragged; }
    CDockingMarkers* Markers() const { return m_pMarkers; }

    // Which panes are auto-hidden, at which side, in which groups.
    QByteArray SaveState() const;
    // False (and nothing changed) when the state can't be read.
    bool RestoreState(const QByteArray& state);

signals:
    // A pane was pinned, unpinned, shown, hidden or docked elsewhere.
    void layoutChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct Pane {
        QPointer<QDockWidget> dock;
        CPaneCaption* caption = nullptr;
        QPointer<QWidget> content; // while auto-hidden
        bool autoHidden = false;
        bool closed = false; // auto-hidden but closed: no tab
        Qt::DockWidgetArea side = Qt::NoDockWidgetArea;
        QSize flyoutSize;
    };
    struct Group {
        Qt::DockWidgetArea side = Qt::LeftDockWidgetArea;
        QList<QPointer<QDockWidget>> panes;
        QPointer<QDockWidget> front;
    };

    Pane* Find(QDockWidget* dock);
    const Pane* Find(QDockWidget* dock) const;
    int GroupOf(QDockWidget* dock) const;
    void UnpinGroup(Qt::DockWidgetArea side, const QList<QDockWidget*>& panes, QDockWidget* front,
                    const QList<bool>& closed);
    void PinGroup(int group);
    void RebuildSideBars();
    QRect DockRegion() const; // the frame's part inside the bars (frame coordinates)
    QRect FlyoutRect(const Pane& pane, bool collapsed) const;
    void OnFocusChanged(QWidget* old, QWidget* now);
    void OnTabHovered(QDockWidget* dock, bool inside);
    void CheckLeave();
    QDockWidget* PaneAt(const QPoint& framePos) const;
    void Drop(CDockingMarkers::Marker marker, QDockWidget* target, const QPoint& globalPos);
    void DockBeside(QDockWidget* target, QDockWidget* dock, CDockingMarkers::Marker side);
    void SizeAtEdge(QDockWidget* dock, Qt::DockWidgetArea side, const QSize& before);
    void SetHiddenQuietly(QDockWidget* dock, bool hidden);
    bool FilterTabBar(class QTabBar* bar, QEvent* e);

    QMainWindow* m_pFrame;
    QList<Pane> m_Panes;
    QList<Group> m_Groups;
    Qt::DockWidgetAreas m_AutoHideSides = {};
    QHash<int, CAutoHideBar*> m_Bars; // by Qt::DockWidgetArea
    CAutoHideFlyout* m_pFlyout = nullptr;
    QPointer<QDockWidget> m_pSlidOut;
    bool m_bSlidOutByHover = false;
    QTimer m_HoverTimer;
    QTimer m_LeaveTimer;
    QPointer<QDockWidget> m_pHovered;
    bool m_bQuiet = false; // our own showing and hiding of docks

    CDockingMarkers* m_pMarkers = nullptr;
    QPointer<QDockWidget> m_pDragged;
    QPoint m_GrabOffset;
    // A pane's tab pulled out of a tab group drags the pane too.
    QPointer<class QTabBar> m_pPressedTabBar;
    QPoint m_TabPress;
    int m_nPressedTab = -1;
    bool m_bTabDrag = false;
};
