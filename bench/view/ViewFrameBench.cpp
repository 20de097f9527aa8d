// Frame time of the simulation view while it draws the ray path of a run:
// an empty path against one of 100,000 points. A frame here is what a paint
// costs: clear, scene list, trackball overlay, axes, light source and path
// (from its vertex buffer, which takes only new points; the copy for
// printing is taken when printing, not here).
//
// The same window split into 1 and 4 panes (views of one document sharing
// the run): a frame of the window repaints every pane, each from the one
// stored path into its own context's buffers, so four panes should cost
// about four small frames; the empty path in 1 and 4 panes is the bare
// reference for what the panes cost without a path.

#include "core/PolygonCrystalPropertyBase.h"
#include "core/SimulationManager.h"
#include "core/SimulationRun.h"
#include "core/TarvelinDoc.h"
#include "core/view/TarvelinView.h"
#include "platform/ribbon/CommandIds.h"
#include "platform/splitter/SplitterWnd.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <cstdlib>
#include <memory>

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "tv_view_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        return new QApplication(argc, argv);
    }();
    return *app;
}

struct ViewWithPath {
    std::unique_ptr<CTarvelinDoc> doc;
    std::unique_ptr<CTarvelinView> view;
    size_t points = 0;

    explicit ViewWithPath(size_t wanted)
    {
        App();
        CSimulationManager::SetLoadBuiltinExperimentsQuery([] { return true; });
        CSimulationManager::BuildExperimentList();
        doc = std::make_unique<CTarvelinDoc>();
        doc->OnNewDocument();
        view = std::make_unique<CTarvelinView>(doc.get());
        view->resize(640, 480);
        view->show();
        (void)QTest::qWaitForWindowExposed(view.get());
        view->OnInitialUpdate();
        // Without a ribbon the view keeps the built-in experiment it starts with.
        view->m_strExperimentName = QStringLiteral("Polygon Crystal Simulation");
        view->m_nAddinSessionID = -1;
        view->OnCommand(ID_BUTTON_WIRE_FRAME);
        if (wanted == 0)
            return;
        CSimulationManager& s = doc->SimulationSettings;
        s.ExperimentType = 1;
        s.Material->SimulationInterval = 0;
        s.DisplayExpParamStatus = 0;
        s.DisplayRealTimeGraphStatus = 0;
        view->OnButtonStartSimulation();
        QElapsedTimer timer;
        timer.start();
        while (view->SimulationRun().PathCopy().size() < wanted && timer.elapsed() < 120000)
            QTest::qWait(10);
        view->StopSimulation();
        while (view->IsSimulationRunning())
            QTest::qWait(5);
        points = view->SimulationRun().PathCopy().size();
    }
};

void BM_FrameWithPath(benchmark::State& state)
{
    ViewWithPath fixture(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        const QImage frame = fixture.view->grabFramebuffer();
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["points"] = static_cast<double>(fixture.points);
}
BENCHMARK(BM_FrameWithPath)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond);

struct PanesWithPath {
    std::unique_ptr<CTarvelinDoc> doc;
    std::unique_ptr<CSplitterWnd> splitter;
    std::vector<CTarvelinView*> panes;
    size_t points = 0;

    PanesWithPath(size_t wanted, int paneCount)
    {
        App();
        CSimulationManager::SetLoadBuiltinExperimentsQuery([] { return true; });
        CSimulationManager::BuildExperimentList();
        doc = std::make_unique<CTarvelinDoc>();
        doc->OnNewDocument();
        splitter = std::make_unique<CSplitterWnd>();
        splitter->resize(640, 480);
        auto* first = new CTarvelinView(doc.get());
        CTarvelinDoc* d = doc.get();
        splitter->CreateDynamic(2, 2, QSize(10, 10), [d](QWidget* source) -> QWidget* {
            auto* pane = new CTarvelinView(d);
            pane->OnInitialUpdateAsPane(*static_cast<CTarvelinView*>(source));
            return pane;
        }, first);
        splitter->show();
        (void)QTest::qWaitForWindowExposed(splitter.get());
        first->OnInitialUpdate();
        first->m_strExperimentName = QStringLiteral("Polygon Crystal Simulation");
        first->m_nAddinSessionID = -1;
        first->OnCommand(ID_BUTTON_WIRE_FRAME);
        if (paneCount == 4) {
            splitter->SplitRow(splitter->height() / 2);
            splitter->SplitColumn(splitter->width() / 2);
        }
        for (QWidget* w : splitter->Panes())
            panes.push_back(static_cast<CTarvelinView*>(w));
        if (wanted > 0) {
            CSimulationManager& s = doc->SimulationSettings;
            s.ExperimentType = 1;
            s.Material->SimulationInterval = 0;
            s.DisplayExpParamStatus = 0;
            s.DisplayRealTimeGraphStatus = 0;
            first->OnButtonStartSimulation();
            QElapsedTimer timer;
            timer.start();
            while (first->SimulationRun().PathCopy().size() < wanted && timer.elapsed() < 120000)
                QTest::qWait(10);
            first->StopSimulation();
            while (first->IsSimulationRunning())
                QTest::qWait(5);
            points = first->SimulationRun().PathCopy().size();
        }
        // Every pane has taken the path once before frames are measured.
        for (CTarvelinView* pane : panes)
            (void)pane->grabFramebuffer();
    }
};

void BM_WindowFrameInPanes(benchmark::State& state)
{
    PanesWithPath fixture(static_cast<size_t>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        for (CTarvelinView* pane : fixture.panes) {
            const QImage frame = pane->grabFramebuffer();
            benchmark::DoNotOptimize(frame.constBits());
        }
    }
    state.counters["points"] = static_cast<double>(fixture.points);
    state.counters["panes"] = static_cast<double>(fixture.panes.size());
}
BENCHMARK(BM_WindowFrameInPanes)
    ->Args({0, 1})
    ->Args({0, 4})
    ->Args({100000, 1})
    ->Args({100000, 4})
    ->Unit(benchmark::kMillisecond);

} // namespace
