// Panes driven with the mouse through the window: pin buttons auto-hide a
// pane with its tab group, tabs on the side bars slide panes out and focus or
// the pointer leaving slides them back, pins dock them again, and a caption
// dragged onto a docking marker docks, tabs or splits the pane there.
#include "platform/docking/AutoHideBar.h"
#include "platform/docking/AutoHideFlyout.h"
#include "platform/docking/DockingManager.h"
#include "platform/docking/PaneCaption.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QLineEdit>
#include <QMainWindow>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QWindow>

#include <functional>
#include <memory>

namespace {

// Each test starts from the same frame: A and B tabbed on the left with A in front, C on the
// right, D at the bottom and E at the top, all handed to the manager with auto-hide allowed on
// every side, the window shown and active, and the focus in the central editor.
class DockingTest : public ::testing::Test {
protected:
    // SetUp only calls Make, so a test can call Make again to get a fresh frame, as the save and
    // restore test does.
    void SetUp() override { Make(); }

    void Make()
    {
        // Assigning a new frame destroys any earlier one, and the panes created with it as their
        // parent go with it.
        frame = std::make_unique<QMainWindow>();
        frame->setCentralWidget(central = new QTextEdit);
        // Tabbed and nested docks are what let a marker drop tab a pane with another or split an
        // area beside, above or below a pane.
        frame->setDockOptions(QMainWindow::AllowTabbedDocks | QMainWindow::AllowNestedDocks);
        manager = new CDockingManager(frame.get());
        // Every area allows auto-hide so each of the four side bars can be reached.
        manager->EnableAutoHide(Qt::AllDockWidgetAreas);
        a = AddDock("A", Qt::LeftDockWidgetArea);
        b = AddDock("B", Qt::LeftDockWidgetArea);
        c = AddDock("C", Qt::RightDockWidgetArea);
        d = AddDock("D", Qt::BottomDockWidgetArea);
        e = AddDock("E", Qt::TopDockWidgetArea);
        // A and B form the only tab group; raising A puts it in front, which later checks rely on
        // (A in front after redocking, B behind A's tab).
        frame->tabifyDockWidget(a, b);
        a->raise();
        frame->resize(1200, 800);
        frame->show();
        // QTest sends its mouse events to the frame's window handle, so the window has to be
        // exposed and active before anything is clicked.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get(), 60000));
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), 60000));
        // The central editor is the known place that the focus tests move the focus back to.
        central->setFocus();
    }

    QDockWidget* AddDock(const char* name, Qt::DockWidgetArea side)
    {
        auto* dock = new QDockWidget(QString::fromLatin1(name), frame.get());
        dock->setObjectName(QStringLiteral("pane-") + QLatin1String(name));
        auto* edit = new QLineEdit(dock);
        edit->setObjectName(QStringLiteral("edit-") + QLatin1String(name));
        edit->setMinimumSize(200, 160); // room for a pane's cross of markers
        dock->setWidget(edit);
        frame->addDockWidget(side, dock);
        // The pane goes to the frame first and then to the manager; the tests reach its caption
        // and pin through the manager afterwards.
        manager->AddPane(dock);
        return dock;
    }

    QWindow* Window() { return frame->windowHandle(); }
    // A point with a negative x means the widget's centre. The result is in frame coordinates,
    // which is what QTest needs for the frame's window. For example, a 200x160 editor at (10,30)
    // in the frame has rect().center() (99,79) and gives (109,109).
    QPoint At(QWidget* w, QPoint p = QPoint(-1, -1))
    {
        return w->mapTo(frame.get(), p.x() < 0 ? w->rect().center() : p);
    }
    // The click goes to the frame's window at the widget's centre, so it is routed as a real click
    // would be instead of being sent straight to the widget.
    void Click(QWidget* w) { QTest::mouseClick(Window(), Qt::LeftButton, {}, At(w)); }
    // Widgets with different parents (panes, side bars, the central editor, the flyout) can only
    // have their rectangles compared once they are mapped to the frame.
    QRect InFrame(QWidget* w) { return QRect(w->mapTo(frame.get(), QPoint(0, 0)), w->size()); }
    // Posted events are sent first and then one pass of the event loop runs, so layout work queued
    // by a pin, drop or raise has been applied before the geometry is read.
    void Settle()
    {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }

    // Drags the pane by its caption to a point of the frame and lets go there;
    // checks what the markers showed just before the drop.
    CDockingMarkers::Marker DragTo(QDockWidget* dock, const std::function<QPoint()>& where)
    {
        // The caption's own window (a floating pane's is not the frame's);
        // the points are given in the frame's coordinates.
        CPaneCaption* caption = manager->Caption(dock);
        QWidget* top = caption->window();
        QWindow* window = top->windowHandle();
        // Maps a frame point through global coordinates into the caption's window. For a docked
        // pane that window is the frame and the point does not change.
        auto local = [&](const QPoint& p) { return top->mapFromGlobal(frame->mapToGlobal(p)); };
        // The press is 20 px in from the caption's left edge, at half its height.
        const QPoint start = caption->mapTo(top, QPoint(20, caption->height() / 2));
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        // This small move must already start the drag, as the expectation that the markers are
        // visible checks.
        QTest::mouseMove(window, start + QPoint(12, 12));
        EXPECT_TRUE(manager->Markers()->isVisible());
        // The target is a function and not a fixed point, because a marker's rectangle can depend
        // on where the pointer is during the drag, so it is read again after each move.
        QPoint target = where();
        QTest::mouseMove(window, local(target));
        // The pane's cross follows the pointer: point again once it's there.
        target = where();
        QTest::mouseMove(window, local(target));
        // The hot marker is read before the release, since the release hides the markers. A hot
        // marker must come with a non-null shaded rectangle.
        const CDockingMarkers::Marker hot = manager->Markers()->Hot();
        if (hot != CDockingMarkers::None) {
            EXPECT_FALSE(manager->Markers()->ShadedRect().isNull());
        }
        QTest::mouseRelease(window, Qt::LeftButton, {}, local(target));
        EXPECT_FALSE(manager->Markers()->isVisible());
        // The drop's docking is settled before callers check areas, tab groups or floating.
        Settle();
        // Returns None when the drop was away from every marker, which is the floating case.
        return hot;
    }

    std::unique_ptr<QMainWindow> frame;
    CDockingManager* manager = nullptr;
    QTextEdit* central = nullptr;
    // These point into the frame's children and are reassigned each time Make runs.
    QDockWidget *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *e = nullptr;
};

// Texts of a side bar's tabs in the bar's order, compared with lists such as {"A", "B"}.
QStringList TabTexts(CAutoHideBar* bar)
{
    QStringList texts;
    for (CAutoHideTab* tab : bar->Tabs())
        texts << tab->text();
    return texts;
}

TEST_F(DockingTest, PinAutoHidesTheTabGroupAndThePinDocksItAgain)
{
    CAutoHideBar* left = manager->SideBar(Qt::LeftDockWidgetArea);
    EXPECT_FALSE(left->isVisible());
    // The pin of one pane of a group auto-hides the whole group. Both docks become hidden widgets,
    // yet the manager still counts A as shown, and the left bar gets one tab for each pane in
    // group order.
    Click(manager->Caption(a)->PinButton());

    EXPECT_TRUE(manager->IsAutoHidden(a));
    EXPECT_TRUE(manager->IsAutoHidden(b));
    EXPECT_FALSE(manager->IsAutoHidden(c));
    EXPECT_TRUE(a->isHidden());
    EXPECT_TRUE(b->isHidden());
    EXPECT_TRUE(manager->IsPaneShown(a));
    // The side bar's visibility is polled until it turns true.
    QTRY_VERIFY(left->isVisible());
    EXPECT_EQ(TabTexts(left), QStringList({"A", "B"}));

    // A click on B's tab slides B out over the document area, with the focus.
    Click(left->Tab(b));
    CAutoHideFlyout* flyout = manager->Flyout();
    QTRY_VERIFY(flyout->isVisible() && !flyout->IsSliding());
    EXPECT_EQ(manager->SlidOutPane(), b);
    EXPECT_EQ(flyout->Caption()->Title(), "B");
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "edit-B");
    // QRect's right() is inclusive, so the flyout starts at the first pixel past the bar. A bar
    // spanning x 0 to 23 has right() 23 and the flyout's left is 24.
    EXPECT_EQ(flyout->geometry().left(), left->geometry().right() + 1);
    // The flyout lies over the document area instead of pushing it aside.
    EXPECT_TRUE(flyout->geometry().intersects(InFrame(central)));

    // The pin docks both again where they were, A in front.
    Click(flyout->Caption()->PinButton());
    EXPECT_FALSE(manager->IsAutoHidden(a));
    EXPECT_FALSE(manager->IsAutoHidden(b));
    EXPECT_FALSE(flyout->isVisible());
    QTRY_VERIFY(!left->isVisible());
    // Redocked, A is back in its old area, tabbed with B, and each pane still holds its own
    // editor.
    EXPECT_EQ(frame->dockWidgetArea(a), Qt::LeftDockWidgetArea);
    EXPECT_TRUE(frame->tabifiedDockWidgets(a).contains(b));
    EXPECT_EQ(a->widget()->objectName(), "edit-A");
    EXPECT_EQ(b->widget()->objectName(), "edit-B");
    // A's visible region is only non-empty once layout has run, hence the polling.
    QTRY_VERIFY(!a->visibleRegion().isEmpty());
}

TEST_F(DockingTest, FocusOrPointerLeavingSlidesThePaneBack)
{
    Click(manager->Caption(c)->PinButton());
    CAutoHideBar* right = manager->SideBar(Qt::RightDockWidgetArea);
    QTRY_VERIFY(right->isVisible());
    CAutoHideFlyout* flyout = manager->Flyout();

    // Clicked: it stays while it has the focus, and goes when the focus leaves.
    Click(right->Tab(c));
    QTRY_VERIFY(flyout->isVisible() && !flyout->IsSliding());
    // The pointer moves off the flyout and the leave check is run at once. A flyout that was
    // clicked out must stay while the focus is inside it.
    QTest::mouseMove(Window(), At(central));
    Settle();
    manager->CheckLeaveNow();
    EXPECT_TRUE(flyout->isVisible());
    // The click moves the focus out of the flyout; that alone must send it back and clear the
    // slid-out pane.
    Click(central);
    QTRY_VERIFY(!flyout->isVisible());
    EXPECT_EQ(manager->SlidOutPane(), nullptr);

    // Pointed at: it comes out, and goes back when the pointer leaves.
    QTest::mouseMove(Window(), At(right->Tab(c)));
    QTRY_VERIFY(flyout->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), central);
    QTest::mouseMove(Window(), At(flyout));
    Settle();
    manager->CheckLeaveNow();
    EXPECT_TRUE(flyout->isVisible()); // still under the pointer
    // The point 10,10 inside the central editor is away from the flyout on the right, so the
    // pointer has left it.
    QTest::mouseMove(Window(), At(central, QPoint(10, 10)));
    QTRY_VERIFY(!flyout->isVisible());
}

TEST_F(DockingTest, EverySideHasItsBarAndThePaneSlidesFromIt)
{
    struct Case {
        QDockWidget* dock;
        Qt::DockWidgetArea side;
    };
    // Each case pins one pane and checks that the flyout borders the bar's inner edge: one pixel
    // past an inclusive right or bottom edge, or one pixel before a left or top edge. The default
    // branch is the bottom side.
    for (const Case& k : {Case{c, Qt::RightDockWidgetArea}, Case{d, Qt::BottomDockWidgetArea},
                          Case{e, Qt::TopDockWidgetArea}, Case{a, Qt::LeftDockWidgetArea}}) {
        Click(manager->Caption(k.dock)->PinButton());
        CAutoHideBar* bar = manager->SideBar(k.side);
        QTRY_VERIFY(bar->isVisible());
        ASSERT_TRUE(bar->Tab(k.dock)) << k.side;
        // Pending layout is applied before the tab's centre is computed for the click.
        Settle();
        Click(bar->Tab(k.dock));
        CAutoHideFlyout* flyout = manager->Flyout();
        QTRY_VERIFY(flyout->isVisible() && !flyout->IsSliding());
        const QRect g = flyout->geometry();
        const QRect edge = bar->geometry();
        switch (k.side) {
        case Qt::LeftDockWidgetArea:
            EXPECT_EQ(g.left(), edge.right() + 1);
            break;
        case Qt::RightDockWidgetArea:
            EXPECT_EQ(g.right(), edge.left() - 1);
            break;
        case Qt::TopDockWidgetArea:
            EXPECT_EQ(g.top(), edge.bottom() + 1);
            break;
        default:
            EXPECT_EQ(g.bottom(), edge.top() - 1);
            break;
        }
        // Clicking the editor sends the flyout back, so the next case starts with none out.
        Click(central);
        QTRY_VERIFY(!flyout->isVisible());
    }
}

TEST_F(DockingTest, ClosedAutoHiddenPaneLosesItsTabAndComesBackSlidOut)
{
    Click(manager->Caption(c)->PinButton());
    CAutoHideBar* right = manager->SideBar(Qt::RightDockWidgetArea);
    QTRY_VERIFY(right->isVisible());
    Click(right->Tab(c));
    QTRY_VERIFY(manager->Flyout()->isVisible() && !manager->Flyout()->IsSliding());
    // Closing from the flyout's caption hides the pane for good. The manager no longer counts it
    // as shown, and the right bar hides because C was its only tab.
    Click(manager->Flyout()->Caption()->CloseButton());
    EXPECT_FALSE(manager->IsPaneShown(c));
    EXPECT_FALSE(manager->Flyout()->isVisible());
    QTRY_VERIFY(!right->isVisible());

    // With these arguments the pane comes back still auto-hidden: its tab returns, it slides out
    // and its editor gets the focus.
    manager->ShowPane(c, true, true);
    EXPECT_TRUE(manager->IsPaneShown(c));
    QTRY_VERIFY(right->isVisible());
    QTRY_VERIFY(manager->Flyout()->isVisible());
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "edit-C");

    // Shown by code that doesn't know it is auto-hidden: it slides out, not back empty.
    Click(central);
    QTRY_VERIFY(!manager->Flyout()->isVisible());
    // Showing the dock widget directly must not put it back in the layout. The manager hides it
    // again, slides it out instead, and it stays auto-hidden.
    c->show();
    QTRY_VERIFY(c->isHidden());
    QTRY_VERIFY(manager->Flyout()->isVisible());
    EXPECT_TRUE(manager->IsAutoHidden(c));
}

TEST_F(DockingTest, MarkersDockAtTheFrameEdges)
{
    const struct {
        CDockingMarkers::Marker marker;
        Qt::DockWidgetArea side;
    } cases[] = {
        {CDockingMarkers::FrameLeft, Qt::LeftDockWidgetArea},
        {CDockingMarkers::FrameTop, Qt::TopDockWidgetArea},
        {CDockingMarkers::FrameRight, Qt::RightDockWidgetArea},
        {CDockingMarkers::FrameBottom, Qt::BottomDockWidgetArea},
    };
    for (const auto& k : cases) {
        // D starts at the bottom, so it is dragged to every other edge and C is used for the
        // bottom edge; dropping D where it already was would show nothing.
        QDockWidget* dragged = k.side == Qt::BottomDockWidgetArea ? c : d;
        // The marker's rectangle is looked up during the drag, where the markers are placed for
        // that drag.
        const auto hot = DragTo(dragged, [&] { return manager->Markers()->MarkerRect(k.marker).center(); });
        EXPECT_EQ(hot, k.marker);
        EXPECT_EQ(frame->dockWidgetArea(dragged), k.side) << k.marker;
        EXPECT_FALSE(dragged->isFloating());
        EXPECT_TRUE(dragged->isVisible());
    }
}

TEST_F(DockingTest, MarkersOfAPaneSplitBesideItOrTabWithIt)
{
    // The pointer goes onto A first, so that A's cross shows.
    const auto onA = [&](CDockingMarkers::Marker m) {
        // Until A's cross shows, the marker's rectangle is null and the point is A's centre.
        // DragTo calls this twice, so the first move lands on A and the second on the marker.
        return [this, m] {
            const QRect r = manager->Markers()->MarkerRect(m);
            return r.isNull() ? At(a) : r.center();
        };
    };
    // A's right edge puts C beside A's tab group, which stays whole.
    EXPECT_EQ(DragTo(c, onA(CDockingMarkers::PaneRight)), CDockingMarkers::PaneRight);
    EXPECT_EQ(frame->dockWidgetArea(c), Qt::LeftDockWidgetArea);
    EXPECT_FALSE(frame->tabifiedDockWidgets(a).contains(c));
    EXPECT_TRUE(frame->tabifiedDockWidgets(a).contains(b));
    // Beside A means C lies wholly right of A and has the same top.
    QTRY_VERIFY(InFrame(c).left() > InFrame(a).right());
    EXPECT_EQ(InFrame(c).top(), InFrame(a).top());

    // Its top edge puts D above it.
    EXPECT_EQ(DragTo(d, onA(CDockingMarkers::PaneTop)), CDockingMarkers::PaneTop);
    EXPECT_EQ(frame->dockWidgetArea(d), Qt::LeftDockWidgetArea);
    QTRY_VERIFY(InFrame(d).bottom() < InFrame(a).top());
    EXPECT_TRUE(frame->tabifiedDockWidgets(a).contains(b));

    // Its bottom edge puts E below it, in the same column.
    EXPECT_EQ(DragTo(e, onA(CDockingMarkers::PaneBottom)), CDockingMarkers::PaneBottom);
    EXPECT_EQ(frame->dockWidgetArea(e), Qt::LeftDockWidgetArea);
    EXPECT_FALSE(frame->tabifiedDockWidgets(a).contains(e));
    QTRY_VERIFY(InFrame(e).top() > InFrame(a).bottom());
    EXPECT_EQ(InFrame(e).left(), InFrame(a).left());
    // B, behind A's tab, is still there: brought forward it takes A's place.
    const QRect place = InFrame(a);
    b->raise();
    QTRY_VERIFY(!b->visibleRegion().isEmpty());
    EXPECT_EQ(InFrame(b), place);
    EXPECT_TRUE(a->visibleRegion().isEmpty());
    // A goes back in front because the next drag aims at A's cross.
    a->raise();
    Settle();

    // Its centre tabs E with it.
    EXPECT_EQ(DragTo(e, onA(CDockingMarkers::PaneCentre)), CDockingMarkers::PaneCentre);
    EXPECT_TRUE(frame->tabifiedDockWidgets(a).contains(e));
    EXPECT_TRUE(e->isVisible());
}

TEST_F(DockingTest, ATabPulledOutOfItsGroupIsDraggedWithTheMarkers)
{
    QTabBar* tabs = nullptr;
    // QMainWindow's dock tab bars are its direct children; the visible one with two tabs is A and
    // B's group. If several match, the last one found wins.
    for (QTabBar* bar : frame->findChildren<QTabBar*>(Qt::FindDirectChildrenOnly))
        if (bar->isVisible() && bar->count() == 2)
            tabs = bar;
    ASSERT_TRUE(tabs);
    int index = 0;
    // Finds B's tab by its text, since A may be first or second.
    while (index < tabs->count() && tabs->tabText(index) != "B")
        ++index;
    ASSERT_LT(index, tabs->count());
    const QPoint start = At(tabs, tabs->tabRect(index).center());
    QTest::mousePress(Window(), Qt::LeftButton, {}, start);
    // A short move and then a longer one pulls the tab out of the bar. From then on the manager
    // runs the drag, with markers shown and B as the dragged pane.
    QTest::mouseMove(Window(), start + QPoint(0, -10));
    QTest::mouseMove(Window(), start + QPoint(40, -80));
    ASSERT_TRUE(manager->Markers()->isVisible());
    EXPECT_EQ(manager->DraggedPane(), b);
    const QPoint target = manager->Markers()->MarkerRect(CDockingMarkers::FrameRight).center();
    QTest::mouseMove(Window(), target);
    EXPECT_EQ(manager->Markers()->Hot(), CDockingMarkers::FrameRight);
    QTest::mouseRelease(Window(), Qt::LeftButton, {}, target);
    Settle();
    EXPECT_FALSE(manager->Markers()->isVisible());
    // Dropped on the right frame marker, B leaves A's group for the right area.
    EXPECT_EQ(frame->dockWidgetArea(b), Qt::RightDockWidgetArea);
    EXPECT_FALSE(frame->tabifiedDockWidgets(a).contains(b));

    // Escape ends such a drag with the pane where it was.
    QTabBar* rest = nullptr;
    for (QTabBar* bar : frame->findChildren<QTabBar*>(Qt::FindDirectChildrenOnly))
        if (bar->isVisible() && bar->count() == 2)
            rest = bar;
    // With B gone, no two-tab group may be left, so C and B are tabbed together to make one.
    if (!rest) {
        frame->tabifyDockWidget(c, b);
        Settle();
        for (QTabBar* bar : frame->findChildren<QTabBar*>(Qt::FindDirectChildrenOnly))
            if (bar->isVisible() && bar->count() == 2)
                rest = bar;
    }
    ASSERT_TRUE(rest);
    // The tab at index 0 is pulled, whichever pane it is; DraggedPane tells which one.
    const QPoint from = At(rest, rest->tabRect(0).center());
    QTest::mousePress(Window(), Qt::LeftButton, {}, from);
    QTest::mouseMove(Window(), from + QPoint(-60, -90));
    ASSERT_TRUE(manager->Markers()->isVisible());
    QDockWidget* pulled = manager->DraggedPane();
    const Qt::DockWidgetArea before = frame->dockWidgetArea(pulled);
    // Escape goes to the focus widget, or to the frame when nothing has focus. The release over
    // the left frame marker afterwards must not dock, so the area stays the same and the pane does
    // not float.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : frame.get(), Qt::Key_Escape);
    EXPECT_FALSE(manager->Markers()->isVisible());
    QTest::mouseRelease(Window(), Qt::LeftButton, {}, manager->Markers()->MarkerRect(CDockingMarkers::FrameLeft).center());
    Settle();
    EXPECT_EQ(frame->dockWidgetArea(pulled), before);
    EXPECT_FALSE(pulled->isFloating());
}

TEST_F(DockingTest, DropAwayFromTheMarkersFloatsAndEscapeCancels)
{
    // The point lies 120 px right of and 90 px below the editor's centre, where no marker is
    // expected to be hot.
    const QPoint middle = At(central, QPoint(central->width() / 2 + 120, central->height() / 2 + 90));
    EXPECT_EQ(DragTo(d, [&] { return middle; }), CDockingMarkers::None);
    EXPECT_TRUE(d->isFloating());
    // DragTo works on a floating pane too, because it sends events to the caption's own window.
    EXPECT_FALSE(manager->Caption(d)->PinButton()->isVisible()); // a floating pane has no pin
    // Dragged back onto a frame edge it docks.
    EXPECT_EQ(DragTo(d, [&] { return manager->Markers()->MarkerRect(CDockingMarkers::FrameBottom).center(); }),
              CDockingMarkers::FrameBottom);
    EXPECT_FALSE(d->isFloating());
    EXPECT_EQ(frame->dockWidgetArea(d), Qt::BottomDockWidgetArea);

    // Escape ends the drag with the pane where it was.
    CPaneCaption* caption = manager->Caption(c);
    const QPoint start = At(caption, QPoint(20, caption->height() / 2));
    QTest::mousePress(Window(), Qt::LeftButton, {}, start);
    QTest::mouseMove(Window(), start + QPoint(15, 15));
    QTest::mouseMove(Window(), manager->Markers()->MarkerRect(CDockingMarkers::FrameLeft).center());
    EXPECT_TRUE(manager->Markers()->isVisible());
    // Escape is sent to the caption while the left frame marker is under the pointer. The release
    // afterwards leaves C on the right.
    QTest::keyClick(caption, Qt::Key_Escape);
    EXPECT_FALSE(manager->Markers()->isVisible());
    QTest::mouseRelease(Window(), Qt::LeftButton, {}, manager->Markers()->MarkerRect(CDockingMarkers::FrameLeft).center());
    EXPECT_EQ(frame->dockWidgetArea(c), Qt::RightDockWidgetArea);
}

TEST_F(DockingTest, AutoHiddenGroupsSurviveSaveAndRestore)
{
    Click(manager->Caption(a)->PinButton());
    Click(manager->Caption(d)->PinButton());
    CAutoHideBar* bottom = manager->SideBar(Qt::BottomDockWidgetArea);
    QTRY_VERIFY(bottom->isVisible());
    // Two states are kept: the frame's own saveState for dock layout, and the manager's SaveState
    // for the auto-hide groups. They are restored in the same order: frame first, then manager.
    const QByteArray windowState = frame->saveState();
    const QByteArray state = manager->SaveState();

    // Make builds a new frame whose panes have the same object names, which is what both restores
    // match on.
    Make();
    ASSERT_TRUE(frame->restoreState(windowState));
    ASSERT_TRUE(manager->RestoreState(state));
    EXPECT_TRUE(manager->IsAutoHidden(a));
    EXPECT_TRUE(manager->IsAutoHidden(b));
    EXPECT_TRUE(manager->IsAutoHidden(d));
    EXPECT_FALSE(manager->IsAutoHidden(c));
    EXPECT_EQ(TabTexts(manager->SideBar(Qt::LeftDockWidgetArea)), QStringList({"A", "B"}));
    EXPECT_EQ(TabTexts(manager->SideBar(Qt::BottomDockWidgetArea)), QStringList({"D"}));

    // Pinned again, they dock where they were before the restart.
    manager->SetAutoHide(b, false);
    Settle();
    EXPECT_EQ(frame->dockWidgetArea(a), Qt::LeftDockWidgetArea);
    EXPECT_TRUE(frame->tabifiedDockWidgets(a).contains(b));
    EXPECT_TRUE(a->isVisible() || b->isVisible());

    // A state that can't be read changes nothing.
    EXPECT_FALSE(manager->RestoreState("{not json"));
    EXPECT_TRUE(manager->IsAutoHidden(d));
    EXPECT_FALSE(manager->RestoreState(R"({"autoHide": 3})"));
    // Unknown panes and sides are passed over.
    EXPECT_TRUE(manager->RestoreState(
        R"({"autoHide":[{"side":"middle","panes":[{"name":"pane-C"}]},{"side":"right","panes":[{"name":"nobody"}]}]})"));
    EXPECT_FALSE(manager->IsAutoHidden(c));
    EXPECT_FALSE(manager->IsAutoHidden(d)); // the restore replaced the old state
}

} // namespace
