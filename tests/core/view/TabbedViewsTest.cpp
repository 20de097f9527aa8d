// Document windows in a tabbed area, opened as the document layer opens them
// (the view put into its window, the window added to the area, then shown):
// each view gets one context, and going back to a tab shows its scene on
// screen, not a black window.

#include "tests/core/view/GLTestSupport.h"

#include "core/SimulationManager.h"
#include "core/TarvelinDoc.h"
#include "core/view/TarvelinView.h"

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTest>

using namespace tvviewtest;

namespace {

class CountingView : public CTarvelinView {
public:
    using CTarvelinView::CTarvelinView;
    void OnCreateGL() override
    {
        ++contexts;
        CTarvelinView::OnCreateGL();
    }
    int contexts = 0;
};

CountingView* OpenDocumentWindow(QMdiArea& area, CTarvelinDoc& doc)
{
    auto* frame = new QMdiSubWindow;
    frame->setAttribute(Qt::WA_DeleteOnClose);
    auto* view = new CountingView(&doc);
    frame->setWidget(view);
    area.addSubWindow(frame);
    view->OnInitialUpdate();
    frame->showMaximized();
    area.setActiveSubWindow(frame);
    return view;
}

// Whether the screen (not a fresh rendering) shows more than the black
// background where the widget is.
bool SceneOnScreen(QWidget& w)
{
    return QTest::qWaitFor(
        [&] {
            const QPoint origin = w.mapToGlobal(QPoint(0, 0));
            const QImage shown = w.screen()->grabWindow(0, origin.x(), origin.y(), w.width(), w.height()).toImage();
            return CountColour(shown, qRgb(0, 0, 0)) < shown.width() * shown.height() * 9 / 10;
        },
        5000);
}

class TabbedViews : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        const bool builtin = GetParam();
        CSimulationManager::SetLoadBuiltinExperimentsQuery([builtin] { return builtin; });
        CSimulationManager::BuildExperimentList();
    }
    void TearDown() override { CSimulationManager::SetLoadBuiltinExperimentsQuery({}); }
};

} // namespace

TEST_P(TabbedViews, GoingBackToATabShowsItsScene)
{
    QMdiArea area;
    area.setViewMode(QMdiArea::TabbedView);
    ASSERT_TRUE(ShowAndWait(area, 480, 360));
    CTarvelinDoc first, second;
    ASSERT_TRUE(first.OnNewDocument());
    ASSERT_TRUE(second.OnNewDocument());

    CountingView* firstView = OpenDocumentWindow(area, first);
    ASSERT_TRUE(SceneOnScreen(*firstView));
    CountingView* secondView = OpenDocumentWindow(area, second);
    EXPECT_TRUE(SceneOnScreen(*secondView));

    area.setActiveSubWindow(qobject_cast<QMdiSubWindow*>(firstView->parentWidget()));
    EXPECT_TRUE(SceneOnScreen(*firstView));
    area.setActiveSubWindow(qobject_cast<QMdiSubWindow*>(secondView->parentWidget()));
    EXPECT_TRUE(SceneOnScreen(*secondView));

    // No view made a context it threw away again (with it, its lists and textures).
    EXPECT_EQ(firstView->contexts, 1);
    EXPECT_EQ(secondView->contexts, 1);

    // Closing the second tab brings the first back.
    area.activeSubWindow()->close();
    EXPECT_TRUE(SceneOnScreen(*firstView));
}

INSTANTIATE_TEST_SUITE_P(IdleAndBuiltinScenes, TabbedViews, ::testing::Bool());
