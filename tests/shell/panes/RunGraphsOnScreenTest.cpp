// The real-time graphs of a run in the running program, as the user sees
// them on the screen: brought to the front with a click on their tab while
// the run goes on, every graph shows its line across the plot, also when
// each holds more points than one frame draws.
#include "AppFixture.h"
#include "core/SimulationRun.h"
#include "core/view/TarvelinView.h"
#include "platform/chartkit/ChartCtrl.h"
#include "platform/ribbon/CommandRouter.h"
#include "platform/ribbon/RibbonElements.h"
#include "shell/OutputWnd.h"
#include "tests/support/ImageColours.h"

#include <QTabBar>
#include <QTabWidget>

namespace {

class RunGraphsOnScreenTest : public tvtest::AppFixture {
protected:
    CChartCtrl* Chart(int index) const
    {
        QWidget* g = m_Frame->GetOutputPane()->GetGraph(index);
        return g ? g->findChild<CChartCtrl*>() : nullptr;
    }

    // The blue pixels of the graph's line in each fifth of the graph's width, as on the screen.
    std::vector<int> BlueByFifth(int index) const
    {
        QWidget* g = m_Frame->GetOutputPane()->GetGraph(index);
        const QPoint origin = g->mapToGlobal(QPoint(0, 0));
        const QImage shown =
            g->screen()->grabWindow(0, origin.x(), origin.y(), g->width(), g->height()).toImage();
        std::vector<int> blue;
        for (int f = 0; f < 5; ++f)
            blue.push_back(tvtest::CountColour(shown.copy(shown.width() * f / 5, 0, shown.width() / 5, shown.height()),
                                               qRgb(0, 0, 255), 60));
        return blue;
    }
};

TEST_F(RunGraphsOnScreenTest, EveryGraphShowsItsWholeLineOnceItsTabIsClicked)
{
    CTarvelinDoc* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    auto* combo = dynamic_cast<CMFCRibbonComboBox*>(m_Frame->GetRibbonBar()->FindByID(ID_COMBO_SELECT_EXPERIMENT));
    ASSERT_NE(combo, nullptr);
    combo->SelectItem(1);
    ASSERT_TRUE(CCommandRouter::Instance().Execute(ID_COMBO_SELECT_EXPERIMENT));
    CSimulationManager& s = doc->SimulationSettings;
    s.Material->SimulationInterval = 0;
    s.DisplayRealTimeGraphStatus = 1;
    s.DisplayExpParamStatus = 1;
    s.LogToCSVFileStatus = 0;
    s.RecordSimulationAsVideoStatus = 0;

    ASSERT_TRUE(CCommandRouter::Instance().Execute(ID_BUTTON_START_SIMULATION));
    CTarvelinView* view = View();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->IsSimulationRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Chart(3) && Chart(3)->GetSeriesCount() > 0; }, 60000));

    // The user brings the graphs to the front during the run.
    QTabWidget* tabs = m_Frame->GetOutputPane()->GetTabControl();
    QTabBar* bar = tabs->tabBar();
    QWidget* top = m_Frame->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, bar->mapTo(top, bar->tabRect(COutputWnd::GraphPage).center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabs->currentIndex() == COutputWnd::GraphPage; }));

    // More points in each graph than one frame draws, then the run stops.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (int i = 0; i < 4; ++i)
                if (!Chart(i) || Chart(i)->GetFirstSerie()->GetPointsCount() < 150000)
                    return false;
            return true;
        },
        120000));
    ASSERT_TRUE(CCommandRouter::Instance().Execute(ID_BUTTON_STOP_SIMULATION));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->IsSimulationRunning(); }, 60000));

    // Each graph's line reaches across its plot on the screen.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        std::vector<int> blue;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                blue = BlueByFifth(i);
                return std::all_of(blue.begin() + 1, blue.end() - 1, [](int n) { return n > 20; });
            },
            20000))
            << blue[0] << " " << blue[1] << " " << blue[2] << " " << blue[3] << " " << blue[4];
    }
    Shot(QStringLiteral("run-graphs"));
}

} // namespace
