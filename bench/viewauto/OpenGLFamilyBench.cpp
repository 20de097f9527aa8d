// The OpenGL family against bare OpenGL in the same run:
// - BM_Bare / BM_Vtable / BM_Invoke: one member called directly, through the
//   IOpenGLView vtable and through IDispatch::Invoke (goals: vtable within
//   1.5x and Invoke within 10x of the bare call);
// - BM_StripFrame: a whole frame of the simulation view in which the
//   experiment's add-in draws a 10,000-vertex line strip in its owner-draw
//   event, through the family or bare (goal: under 33 ms with llvmpipe).

#include "app/ObjectModelRegistration.h"
#include "automation/OpenGLView.h"
#include "core/AddinEventSink.h"
#include "core/TarvelinDoc.h"
#include "core/view/TarvelinView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>

#include <GL/gl.h>

#include <cstdlib>
#include <memory>

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "tv_viewauto_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        RegisterObjectModel();
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        return new QApplication(argc, argv);
    }();
    return *app;
}

CComPtr<IOpenGLView> Family()
{
    CComObject<COpenGLView>* object = nullptr;
    CComObject<COpenGLView>::CreateInstance(&object);
    CComPtr<IOpenGLView> family;
    object->QueryInterface(IID_IOpenGLView, reinterpret_cast<void**>(&family));
    return family;
}

constexpr int kStripVertices = 10000;

// The experiment's add-in: draws the strip when the view asks it to draw.
class StripAddin : public IAddinEventSink {
public:
    explicit StripAddin(IOpenGLView* family) : m_Family(family) {}
    bool throughFamily = true;

    void FireOnOwnerDrawSimulation(int32_t) override
    {
        if (throughFamily) {
            m_Family->glColor3f(1, 1, 0);
            m_Family->glBegin(GL_LINE_STRIP);
            for (int i = 0; i < kStripVertices; ++i)
                m_Family->glVertex3f(X(i), Y(i), 0);
            m_Family->glEnd();
        } else {
            glColor3f(1, 1, 0);
            glBegin(GL_LINE_STRIP);
            for (int i = 0; i < kStripVertices; ++i)
                glVertex3f(X(i), Y(i), 0);
            glEnd();
        }
    }

private:
    static float X(int i) { return -1.0f + 2.0f * float(i) / kStripVertices; }
    static float Y(int i) { return (i % 2) ? 0.5f : -0.5f; }
    IOpenGLView* m_Family;
};

// A shown view with its context current, for the per-call benchmarks.
struct ViewContext {
    std::unique_ptr<CTarvelinDoc> doc;
    std::unique_ptr<CTarvelinView> view;
    ViewContext()
    {
        App();
        doc = std::make_unique<CTarvelinDoc>();
        doc->OnNewDocument();
        view = std::make_unique<CTarvelinView>(doc.get());
        view->resize(640, 480);
        view->show();
        (void)QTest::qWaitForWindowExposed(view.get());
    }
};

ViewContext& Shared()
{
    static ViewContext context;
    return context;
}

// Member 0 is glColor3f (about the cheapest OpenGL call there is), member 1
// glRotatef (a matrix product).
void BM_Bare(benchmark::State& state)
{
    Shared().view->MakeContextCurrent();
    float c = 0.5f;
    const bool rotate = state.range(0) != 0;
    for (auto _ : state) {
        if (rotate)
            glRotatef(c, 0.0f, 0.0f, 1.0f);
        else
            glColor3f(c, 0.25f, 0.75f);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_Bare)->Arg(0)->Arg(1);

void BM_Vtable(benchmark::State& state)
{
    Shared().view->MakeContextCurrent();
    CComPtr<IOpenGLView> family = Family();
    IOpenGLView* volatile gl = family.p;
    float c = 0.5f;
    const bool rotate = state.range(0) != 0;
    for (auto _ : state) {
        if (rotate)
            gl->glRotatef(c, 0.0f, 0.0f, 1.0f);
        else
            gl->glColor3f(c, 0.25f, 0.75f);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_Vtable)->Arg(0)->Arg(1);

void BM_Invoke(benchmark::State& state)
{
    Shared().view->MakeContextCurrent();
    CComPtr<IOpenGLView> family = Family();
    const bool rotate = state.range(0) != 0;
    LPOLESTR name = const_cast<LPOLESTR>(rotate ? u"glRotatef" : u"glColor3f");
    DISPID id = 0;
    family->GetIDsOfNames(IID_NULL, &name, 1, 0x409, &id);
    // Arguments in reverse order.
    const float values[4] = {1.0f, 0.0f, 0.25f, 0.5f};
    const UINT count = rotate ? 4 : 3;
    VARIANT args[4];
    for (UINT i = 0; i < 4; ++i) {
        VariantInit(&args[i]);
        args[i].vt = VT_R4;
        args[i].fltVal = values[i];
    }
    DISPPARAMS params{args + (4 - count), nullptr, count, 0};
    for (auto _ : state) {
        const HRESULT hr = family->Invoke(id, IID_NULL, 0x409, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(hr);
    }
}
BENCHMARK(BM_Invoke)->Arg(0)->Arg(1);

void BM_StripFrame(benchmark::State& state)
{
    ViewContext& context = Shared();
    CComPtr<IOpenGLView> family = Family();
    StripAddin addin(family);
    addin.throughFamily = state.range(0) != 0;
    SetAddinEventSink(&addin);
    context.view->m_nAddinSessionID = 0;
    context.view->m_bOwnerDraw = 1;
    context.view->ReleaseContext();
    for (auto _ : state) {
        const QImage frame = context.view->grabFramebuffer();
        benchmark::DoNotOptimize(frame.constBits());
    }
    context.view->m_bOwnerDraw = 0;
    SetAddinEventSink(nullptr);
    state.SetLabel(addin.throughFamily ? "through the family" : "bare OpenGL");
}
BENCHMARK(BM_StripFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
