// The 3-D graph control's frame with one element of 10,000 to 1,000,000
// points (line and points), next to a bare OpenGL widget of the same size
// that draws the same vertices from an array; both frames are read back the
// same way. PlotXYZ through the interface next to appending three floats to
// a vector.

#include "graphs/GraphCtl.h"
#include "graphs/GraphCtl3d.h"
#include "graphs/GraphCtlWindow.h"
#include "platform/gl/GLSurface.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QOpenGLWidget>
#include <QTest>

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "tv_graph3d_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        return new QApplication(argc, argv);
    }();
    return *app;
}

// A spiral through the unit cube.
GraphPoint3D SpiralPoint(size_t i, size_t n)
{
    const double t = static_cast<double>(i) / static_cast<double>(n);
    return {static_cast<float>(0.5 + 0.45 * std::cos(60 * t)), static_cast<float>(t),
            static_cast<float>(0.5 + 0.45 * std::sin(60 * t))};
}

class BareWidget : public QOpenGLWidget {
public:
    explicit BareWidget(size_t n)
    {
        setFormat(tvgl::CompatibilityFormat({24, 32, true}));
        for (size_t i = 0; i < n; ++i) {
            const GraphPoint3D p = SpiralPoint(i, n);
            m_Vertices.insert(m_Vertices.end(), {p.x - 0.5f, p.y - 0.5f, p.z - 0.5f});
        }
    }

protected:
    void paintGL() override
    {
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1, 1, -1, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, m_Vertices.data());
        const GLsizei count = static_cast<GLsizei>(m_Vertices.size() / 3);
        glColor3f(0.4f, 0.4f, 0.4f);
        glDrawArrays(GL_LINE_STRIP, 0, count);
        glDrawArrays(GL_POINTS, 0, count);
        glDisableClientState(GL_VERTEX_ARRAY);
        glFinish();
    }

private:
    std::vector<float> m_Vertices;
};

void BM_GraphFrame(benchmark::State& state)
{
    App();
    static DWORD cookie = 0;
    if (!cookie)
        CGraphCtl::RegisterClassObject(&cookie);
    const size_t n = static_cast<size_t>(state.range(0));
    QWidget page;
    page.resize(640, 480);
    auto* host = new CGraphCtl3d();
    host->Create(QString(), QStringLiteral("Chart 3d Control"), true, QRect(0, 0, 640, 480), &page, 1);
    page.show();
    (void)QTest::qWaitForWindowExposed(&page);
    CComQIPtr<IGraphCtl> graph(host->GetDispatch());
    graph->AddElement();
    for (size_t i = 0; i < n; ++i) {
        const GraphPoint3D p = SpiralPoint(i, n);
        graph->PlotXYZ(p.x, p.y, p.z, 0);
    }
    graph->SetRange(0, 1, 0, 1, 0, 1);
    auto* window = qobject_cast<CGraphCtlWindow*>(host->GetControlWindow());
    for (auto _ : state) {
        const QImage frame = window->grabFramebuffer();
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_GraphFrame)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_BareFrame(benchmark::State& state)
{
    App();
    BareWidget widget(static_cast<size_t>(state.range(0)));
    widget.resize(640, 480);
    widget.show();
    (void)QTest::qWaitForWindowExposed(&widget);
    for (auto _ : state) {
        const QImage frame = widget.grabFramebuffer();
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_BareFrame)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_PlotXYZ(benchmark::State& state)
{
    App();
    CComObject<CGraphCtl>* object = nullptr;
    CComObject<CGraphCtl>::CreateInstance(&object);
    CComPtr<IGraphCtl> graph(object);
    graph->AddElement();
    double v = 0;
    for (auto _ : state) {
        graph->PlotXYZ(v, v, v, 0);
        v += 1e-6;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlotXYZ);

void BM_BareAppend(benchmark::State& state)
{
    std::vector<GraphPoint3D> points;
    double v = 0;
    for (auto _ : state) {
        points.push_back({static_cast<float>(v), static_cast<float>(v), static_cast<float>(v)});
        benchmark::DoNotOptimize(points.data());
        v += 1e-6;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareAppend);

} // namespace
