// The main frame's panes with the mouse: every pane's pin auto-hides it with
// the panes tabbed with it, the View checks keep treating an auto-hidden pane
// as shown, a pane dragged onto a docking marker docks there, and the layout,
// pinned or not, comes back at the next start of the application.
#include "platform/docking/AutoHideBar.h"
#include "platform/docking/AutoHideFlyout.h"
#include "platform/docking/DockingManager.h"
#include "platform/docking/PaneCaption.h"
#include "platform/ribbon/CommandIds.h"
#include "shell/TarvelinApp.h"
#include "tests/shell/frame/FrameFixture.h"
#include "tests/support/AppProfileReset.h"

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

namespace {

QPoint In(QWidget* frame, QWidget* w, QPoint p = QPoint(-1, -1))
{
    return w->mapTo(frame, p.x() < 0 ? w->rect().center() : p);
}

void ClickIn(QWidget* frame, QWidget* w)
{
    QTest::mouseClick(frame->windowHandle(), Qt::LeftButton, {}, In(frame, w));
}

// Drags a pane by its caption onto a frame-edge marker and lets go.
void DragOntoMarker(CMainFrame& frame, QDockWidget* dock, CDockingMarkers::Marker marker)
{
    CDockingManager* docking = frame.DockingManager();
    CPaneCaption* caption = docking->Caption(dock);
    QWindow* window = frame.windowHandle();
    const QPoint start = In(&frame, caption, QPoint(30, caption->height() / 2));
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    QTest::mouseMove(window, start + QPoint(20, 20));
    ASSERT_TRUE(docking->Markers()->isVisible());
    const QPoint target = docking->Markers()->MarkerRect(marker).center();
    QTest::mouseMove(window, target);
    EXPECT_EQ(docking->Markers()->Hot(), marker);
    QTest::mouseRelease(window, Qt::LeftButton, {}, target);
}

// The frame's context menu opened with a right click over a widget: its
// entries up to the first separator (the panes), each with its check.
QStringList PaneMenuAt(QWidget* frame, QWidget* over)
{
    QStringList entries;
    bool opened = false;
    QTimer::singleShot(300, frame, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        opened = true;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                break;
            entries << (action->isChecked() ? "[x] " : "[ ] ") + action->text();
        }
        menu->close();
    });
    const QPoint at = In(frame, over, QPoint(over->width() / 2, 4));
    QTest::mouseClick(frame->windowHandle(), Qt::RightButton, {}, at);
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened; }, 60000));
    return entries;
}

TEST_F(FrameTest, EveryPaneHasAPinAndAutoHidesWithItsTabGroup)
{
    Make();
    CDockingManager* docking = frame->DockingManager();
    ASSERT_TRUE(docking);
    for (int id : {ID_VIEW_FILESETTINGSWND, ID_VIEW_EXPERIMENTWND, ID_VIEW_OUTPUTWND, ID_VIEW_PROPERTIESWND,
                   ID_VIEW_NOTESWND}) {
        ASSERT_TRUE(docking->Caption(frame->PaneDock(id))) << id;
        EXPECT_EQ(docking->Caption(frame->PaneDock(id))->Title(), frame->PaneDock(id)->windowTitle());
    }
    QDockWidget* properties = frame->PaneDock(ID_VIEW_PROPERTIESWND);
    QDockWidget* notes = frame->PaneDock(ID_VIEW_NOTESWND);
    ClickIn(frame.get(), docking->Caption(properties)->PinButton());
    EXPECT_TRUE(docking->IsAutoHidden(properties));
    EXPECT_TRUE(docking->IsAutoHidden(notes));
    CAutoHideBar* right = docking->SideBar(Qt::RightDockWidgetArea);
    QTRY_VERIFY(right->isVisible());
    ASSERT_EQ(right->Tabs().size(), 2);
    EXPECT_EQ(right->Tabs()[0]->text(), "Properties");
    EXPECT_EQ(right->Tabs()[1]->text(), "Experiment Notes");

    // The View check still counts the pane as shown; unchecking it takes the tab away.
    Idle();
    CMFCRibbonBaseElement* check = Ribbon().FindByID(ID_VIEW_CAPTION_BAR);
    ASSERT_TRUE(check);
    EXPECT_TRUE(check->IsChecked());
    CCommandRouter::Instance().Execute(ID_VIEW_CAPTION_BAR);
    Idle();
    EXPECT_FALSE(check->IsChecked());
    EXPECT_EQ(right->Tabs().size(), 1);
    CCommandRouter::Instance().Execute(ID_VIEW_CAPTION_BAR);
    Idle();
    EXPECT_TRUE(check->IsChecked());
    EXPECT_EQ(right->Tabs().size(), 2);
    QTRY_VERIFY(docking->Flyout()->isVisible()); // shown panes are activated: it slides out
    EXPECT_EQ(docking->SlidOutPane(), properties);

    // The property grid slid out over the documents, then docked again by its pin.
    EXPECT_TRUE(docking->Flyout()->geometry().intersects(QRect(frame->MdiArea()->mapTo(frame.get(), QPoint()),
                                                               frame->MdiArea()->size())));
    QTRY_VERIFY(!docking->Flyout()->IsSliding());
    ClickIn(frame.get(), docking->Flyout()->Caption()->PinButton());
    EXPECT_FALSE(docking->IsAutoHidden(properties));
    EXPECT_EQ(frame->dockWidgetArea(properties), Qt::RightDockWidgetArea);
    EXPECT_TRUE(frame->tabifiedDockWidgets(properties).contains(notes));
    QTRY_VERIFY(!right->isVisible());

    // Full screen hides an auto-hidden pane too and brings it back.
    QDockWidget* output = frame->PaneDock(ID_VIEW_OUTPUTWND);
    ClickIn(frame.get(), docking->Caption(output)->PinButton());
    EXPECT_TRUE(docking->IsAutoHidden(output));
    frame->OnCheckFullScreen();
    EXPECT_FALSE(docking->IsPaneShown(output));
    QTRY_VERIFY(!docking->SideBar(Qt::BottomDockWidgetArea)->isVisible());
    frame->OnCheckFullScreen();
    EXPECT_TRUE(docking->IsPaneShown(output));
    QTRY_VERIFY(docking->SideBar(Qt::BottomDockWidgetArea)->isVisible());
}

// Dropped on a frame-edge marker, a pane comes with room to use: as wide (or
// high) as before the drag within reason, and a fair share along the edge
// beside the panes already there.
TEST_F(FrameTest, APaneDroppedOnAFrameEdgeComesWithAUsableSize)
{
    Make();
    const struct {
        int pane;
        CDockingMarkers::Marker marker;
        Qt::DockWidgetArea side;
    } cases[] = {
        {ID_VIEW_OUTPUTWND, CDockingMarkers::FrameLeft, Qt::LeftDockWidgetArea},
        {ID_VIEW_EXPERIMENTWND, CDockingMarkers::FrameRight, Qt::RightDockWidgetArea},
        {ID_VIEW_PROPERTIESWND, CDockingMarkers::FrameBottom, Qt::BottomDockWidgetArea},
        {ID_VIEW_OUTPUTWND, CDockingMarkers::FrameTop, Qt::TopDockWidgetArea},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marker);
        QDockWidget* dock = frame->PaneDock(c.pane);
        DragOntoMarker(*frame, dock, c.marker);
        QCoreApplication::processEvents();
        ASSERT_EQ(frame->dockWidgetArea(dock), c.side);
        const bool across = c.side == Qt::LeftDockWidgetArea || c.side == Qt::RightDockWidgetArea;
        // What shows of its contents, in the window.
        const QRect shown = dock->widget()->visibleRegion().boundingRect();
        EXPECT_GE(across ? shown.width() : shown.height(), 150) << shown.width() << "x" << shown.height();
        int panesAtEdge = 0;
        for (QDockWidget* other : frame->findChildren<QDockWidget*>())
            panesAtEdge += other->isVisible() && !other->visibleRegion().isEmpty() && frame->dockWidgetArea(other) == c.side;
        const int edge = across ? frame->MdiArea()->height() : frame->MdiArea()->width();
        EXPECT_GE(across ? shown.height() : shown.width(), edge / std::max(1, panesAtEdge) / 2)
            << shown.width() << "x" << shown.height() << " of " << edge << " beside " << panesAtEdge - 1;
    }
}

class FrameRestartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_OldDir = QDir::currentPath();
        QDir::setCurrent(tvtest::NewTempDir(QStringLiteral("panerestart")));
        tvtest::EmptyAppProfile();
    }
    void TearDown() override { QDir::setCurrent(m_OldDir); }

    // "-dde" starts without a document; no arguments with a new one.
    CMainFrame* Start(const QStringList& args = {QStringLiteral("-dde")})
    {
        m_App = std::make_unique<CTarvelinApp>();
        m_App->SetSingleInstanceEnabled(false);
        EXPECT_TRUE(m_App->InitInstance(args));
        CMainFrame* frame = m_App->MainFrame();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame, 60000));
        frame->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame, 60000));
        return frame;
    }
    void Stop()
    {
        CMainFrame* frame = m_App->MainFrame();
        EXPECT_TRUE(frame->close());
        m_App->ExitInstance();
        m_App.reset();
    }

    std::unique_ptr<CTarvelinApp> m_App;
    QString m_OldDir;
};

TEST_F(FrameRestartTest, PinnedAndAutoHiddenPanesComeBackWhereTheyWere)
{
    CMainFrame* frame = Start();
    CDockingManager* docking = frame->DockingManager();
    QDockWidget* experiments = frame->PaneDock(ID_VIEW_EXPERIMENTWND);
    QDockWidget* snapshots = frame->PaneDock(ID_VIEW_FILESETTINGSWND);
    QDockWidget* output = frame->PaneDock(ID_VIEW_OUTPUTWND);
    ClickIn(frame, docking->Caption(experiments)->PinButton());
    ASSERT_TRUE(docking->IsAutoHidden(snapshots));
    DragOntoMarker(*frame, output, CDockingMarkers::FrameRight);
    EXPECT_EQ(frame->dockWidgetArea(output), Qt::RightDockWidgetArea);
    Stop();

    frame = Start();
    docking = frame->DockingManager();
    experiments = frame->PaneDock(ID_VIEW_EXPERIMENTWND);
    snapshots = frame->PaneDock(ID_VIEW_FILESETTINGSWND);
    output = frame->PaneDock(ID_VIEW_OUTPUTWND);
    EXPECT_TRUE(docking->IsAutoHidden(experiments));
    EXPECT_TRUE(docking->IsAutoHidden(snapshots));
    EXPECT_FALSE(docking->IsAutoHidden(output));
    EXPECT_EQ(frame->dockWidgetArea(output), Qt::RightDockWidgetArea);
    CAutoHideBar* left = docking->SideBar(Qt::LeftDockWidgetArea);
    QTRY_VERIFY(left->isVisible());
    ASSERT_EQ(left->Tabs().size(), 2);
    EXPECT_EQ(left->Tabs()[0]->text(), "Experiment View");

    // The experiment list slides out from its tab and is pinned at the left again.
    ClickIn(frame, left->Tabs()[0]);
    QTRY_VERIFY(docking->Flyout()->isVisible() && !docking->Flyout()->IsSliding());
    EXPECT_EQ(docking->SlidOutPane(), experiments);
    ClickIn(frame, docking->Flyout()->Caption()->PinButton());
    EXPECT_EQ(frame->dockWidgetArea(experiments), Qt::LeftDockWidgetArea);
    EXPECT_TRUE(frame->tabifiedDockWidgets(experiments).contains(snapshots));
    Stop();

    frame = Start();
    EXPECT_FALSE(frame->DockingManager()->IsAutoHidden(frame->PaneDock(ID_VIEW_EXPERIMENTWND)));
    EXPECT_FALSE(frame->DockingManager()->SideBar(Qt::LeftDockWidgetArea)->isVisible());
    Stop();
}

TEST_F(FrameTest, FrameMenusListThePanesInOneOrderCheckedAsTheHomeTabChecksThem)
{
    Make();
    CDockingManager* docking = frame->DockingManager();
    QDockWidget* properties = frame->PaneDock(ID_VIEW_PROPERTIESWND);
    QDockWidget* output = frame->PaneDock(ID_VIEW_OUTPUTWND);
    // Panes brought to the front change how the window stacks them.
    frame->PaneDock(ID_VIEW_FILESETTINGSWND)->raise();
    ClickIn(frame.get(), docking->Caption(properties)->PinButton());
    CAutoHideBar* right = docking->SideBar(Qt::RightDockWidgetArea);
    QTRY_VERIFY(right->isVisible());
    ClickIn(frame.get(), docking->Caption(output)->CloseButton());
    Idle();

    // The order of the Home tab's check boxes.
    const QStringList expected{"[x] Experiment View",         "[x] File Settings View", "[x] Properties",
                               "[ ] Operation Output Window", "[x] Experiment Notes",   "[ ] Outlook Bar"};
    EXPECT_EQ(PaneMenuAt(frame.get(), right), expected);
    EXPECT_EQ(PaneMenuAt(frame.get(), docking->Caption(frame->PaneDock(ID_VIEW_FILESETTINGSWND))), expected);
    for (const auto& [check, shown] : {std::pair{ID_VIEW_CAPTION_BAR, true}, {ID_VIEW_OUTPUTWND, false},
                                       {ID_CHECK_EXPERIMENT_NOTES, true}})
        EXPECT_EQ(Ribbon().FindByID(check)->IsChecked(), shown) << check;

    // Unchecked in the menu, the auto-hidden pane leaves its side bar as by the Home tab.
    QTimer::singleShot(300, frame.get(), [] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            for (QAction* action : menu->actions())
                if (action->text() == "Properties")
                    action->trigger();
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    QTest::mouseClick(frame->windowHandle(), Qt::RightButton, {}, In(frame.get(), right, QPoint(right->width() / 2, 4)));
    QTRY_VERIFY(!docking->IsPaneShown(properties));
    Idle();
    EXPECT_FALSE(Ribbon().FindByID(ID_VIEW_CAPTION_BAR)->IsChecked());
    EXPECT_EQ(right->Tabs().size(), 1);
}

// Unpinned, the property pane stays on its side bar at the next start (the
// new document's view fills it) until it is pointed at; it takes no focus.
TEST_F(FrameRestartTest, AnAutoHiddenPaneStaysOnItsSideBarAtStart)
{
    CMainFrame* frame = Start({});
    CDockingManager* docking = frame->DockingManager();
    ClickIn(frame, docking->Caption(frame->PaneDock(ID_VIEW_PROPERTIESWND))->PinButton());
    ASSERT_TRUE(docking->IsAutoHidden(frame->PaneDock(ID_VIEW_PROPERTIESWND)));
    Stop();

    frame = Start({});
    docking = frame->DockingManager();
    QDockWidget* properties = frame->PaneDock(ID_VIEW_PROPERTIESWND);
    ASSERT_TRUE(docking->IsAutoHidden(properties));
    ASSERT_TRUE(frame->MdiArea()->activeSubWindow());
    CAutoHideBar* right = docking->SideBar(Qt::RightDockWidgetArea);
    QTRY_VERIFY(right->isVisible());
    QTest::qWait(1000); // time for any slide to run its course
    EXPECT_FALSE(docking->Flyout()->isVisible());
    EXPECT_EQ(docking->SlidOutPane(), nullptr);
    QWidget* focus = QApplication::focusWidget();
    EXPECT_FALSE(focus && docking->Flyout()->isAncestorOf(focus));
    // What the window shows beside the side bar is the document, not the grid.
    const QImage shot = frame->grab().toImage();
    // (the document tabs' row, which stays still)
    const QPoint beside(right->mapTo(frame, QPoint()).x() - 60, frame->MdiArea()->mapTo(frame, QPoint()).y() + 4);
    const QImage area = frame->MdiArea()->grab().toImage();
    const QPoint inArea = frame->MdiArea()->mapFrom(frame, beside);
    ASSERT_TRUE(area.rect().contains(inArea));
    EXPECT_EQ(shot.pixel(beside), area.pixel(inArea));

    // Pointed at, its tab slides it out.
    QTest::mouseMove(frame->windowHandle(), In(frame, right->Tabs()[0]));
    QTRY_COMPARE(docking->SlidOutPane(), properties);
    QTRY_VERIFY(docking->Flyout()->isVisible());
    Stop();
}

} // namespace
