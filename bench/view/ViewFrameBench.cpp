// Frame time of the simulation view while it draws the ray path of a run:
// an empty path against one of 100,000 points. A frame here is what a paint
// costs: clear, scene list, trackball overlay, axes, light source and path
// (from its vertex buffer, which takes only new points; the copy for
// printing is taken when printing, not here).

#include "core/PolygonCrystalPropertyBase.h"
#include "core/SimulationManager.h"
#include "core/SimulationRun.h"
#include "core/TarvelinDoc.h"
#include "core/view/TarvelinView.h"
#include "platform/ribbon/CommandIds.h"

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

} // namespace
