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

class FrameRestartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_OldDir = QDir::currentPath();
        QDir::setCurrent(tvtest::NewTempDir(QStringLiteral("panerestart")));
        tvtest::EmptyAppProfile();
    }
    void TearDown() override { QDir::setCurrent(m_OldDir); }

    CMainFrame* Start()
    {
        m_App = std::make_unique<CTarvelinApp>();
        m_App->SetSingleInstanceEnabled(false);
        EXPECT_TRUE(m_App->InitInstance(QStringList{QStringLiteral("-dde")}));
        CMainFrame* frame = m_App->MainFrame();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame));
        frame->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame));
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

} // namespace
