// Run: build/bin/tv_bench_scripting. Compare each engine's loop with
// BM_CppLoop, BM_VBScriptArithmetic with BM_PythonArithmetic, and each
// engine's member call with BM_DirectInvoke.

#include "platform/scripting/JScriptEngine.h"
#include "platform/scripting/PythonEngine.h"
#include "platform/scripting/ScriptRun.h"
#include "platform/scripting/VBScriptEngine.h"
#include "tests/support/ScriptTestObject.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

constexpr int kLoop = 1000000;
constexpr int kCalls = 100000;

// Runs text once in a new engine of type T; aborts the benchmark on failure.
template <class T>
void RunOnce(benchmark::State& state, const QString& text)
{
    CComPtr<IActiveScriptParse> parse;
    if (FAILED(T::CreateInstance(nullptr, IID_IActiveScriptParse, reinterpret_cast<void**>(&parse)))) {
        state.SkipWithError("no engine");
        return;
    }
    parse->InitNew();
    CComBSTR code(text);
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO info{};
    if (FAILED(parse->ParseScriptText(code.m_str, nullptr, nullptr, nullptr, 0, 0, 0, &result, &info))) {
        state.SkipWithError(qPrintable(QStringFromBstr(info.bstrDescription)));
    }
    VariantClear(&result);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
}

void BM_CppLoop(benchmark::State& state)
{
    for (auto _ : state) {
        long long s = 0;
        for (int i = 1; i <= kLoop; ++i) {
            s = s + i % 7;
            benchmark::DoNotOptimize(s);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLoop);
}
BENCHMARK(BM_CppLoop)->Unit(benchmark::kMillisecond);

void BM_PythonLoop(benchmark::State& state)
{
    const QString text = QStringLiteral("s = 0\nfor i in range(1, %1 + 1):\n    s = s + i % 7\ns").arg(kLoop);
    for (auto _ : state)
        RunOnce<CPythonEngine>(state, text);
    state.SetItemsProcessed(state.iterations() * kLoop);
}
BENCHMARK(BM_PythonLoop)->Unit(benchmark::kMillisecond);

void BM_JScriptLoop(benchmark::State& state)
{
    const QString text = QStringLiteral("var s = 0; for (var i = 1; i <= %1; i++) s = s + i % 7; s").arg(kLoop);
    for (auto _ : state)
        RunOnce<CJScriptEngine>(state, text);
    state.SetItemsProcessed(state.iterations() * kLoop);
}
BENCHMARK(BM_JScriptLoop)->Unit(benchmark::kMillisecond);

void BM_VBScriptLoop(benchmark::State& state)
{
    const QString text = QStringLiteral("s = 0\nFor i = 1 To %1\n s = s + i Mod 7\nNext").arg(kLoop);
    for (auto _ : state)
        RunOnce<CVBScriptEngine>(state, text);
    state.SetItemsProcessed(state.iterations() * kLoop);
}
BENCHMARK(BM_VBScriptLoop)->Unit(benchmark::kMillisecond);

// The arithmetic loop users write: 100,000 iterations of integer and
// floating-point arithmetic, the same in Python and VBScript (VBScript is to
// stay within twice Python's time).
constexpr int kArithmetic = 100000;

void BM_PythonArithmetic(benchmark::State& state)
{
    const QString text = QStringLiteral("s = 0\nf = 0.0\nfor i in range(1, %1 + 1):\n"
                                        "    s = (s + i * 3 - i // 7 + i % 5) % 1000003\n    f = f + i / 2.5\ns")
                             .arg(kArithmetic);
    for (auto _ : state)
        RunOnce<CPythonEngine>(state, text);
    state.SetItemsProcessed(state.iterations() * kArithmetic);
}
BENCHMARK(BM_PythonArithmetic)->Unit(benchmark::kMillisecond);

void BM_VBScriptArithmetic(benchmark::State& state)
{
    const QString text = QStringLiteral("s = 0\nf = 0.0\nFor i = 1 To %1\n"
                                        " s = (s + i * 3 - i \\ 7 + i Mod 5) Mod 1000003\n f = f + i / 2.5\nNext")
                             .arg(kArithmetic);
    for (auto _ : state)
        RunOnce<CVBScriptEngine>(state, text);
    state.SetItemsProcessed(state.iterations() * kArithmetic);
}
BENCHMARK(BM_VBScriptArithmetic)->Unit(benchmark::kMillisecond);

// One property write per iteration, straight through IDispatch::Invoke.
void BM_DirectInvoke(benchmark::State& state)
{
    CComPtr<IDispatch> object;
    tvtest::ScriptTestDocument::CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object));
    OLECHAR name[] = u"VisualizationMode";
    LPOLESTR names[] = {name};
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            DISPID id = 0;
            object->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
            VARIANT value;
            VariantInit(&value);
            value.vt = VT_I4;
            value.lVal = i;
            DISPID named = DISPID_PROPERTYPUT;
            DISPPARAMS params{&value, &named, 1, 1};
            object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_DirectInvoke)->Unit(benchmark::kMicrosecond);

// The same write from each engine, in a loop of kCalls (the loop's own cost included).
void BM_PythonMemberCall(benchmark::State& state)
{
    const QString text = QStringLiteral("d = Dispatch('TarvelinTest.Document')\nfor i in range(%1):\n    d.VisualizationMode = i").arg(kCalls);
    for (auto _ : state)
        RunOnce<CPythonEngine>(state, text);
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_PythonMemberCall)->Unit(benchmark::kMillisecond);

void BM_JScriptMemberCall(benchmark::State& state)
{
    const QString text = QStringLiteral("var d = new ActiveXObject('TarvelinTest.Document'); for (var i = 0; i < %1; i++) d.VisualizationMode = i;").arg(kCalls);
    for (auto _ : state)
        RunOnce<CJScriptEngine>(state, text);
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_JScriptMemberCall)->Unit(benchmark::kMillisecond);

void BM_VBScriptMemberCall(benchmark::State& state)
{
    const QString text = QStringLiteral("Set d = CreateObject(\"TarvelinTest.Document\")\nFor i = 1 To %1\n d.VisualizationMode = i\nNext").arg(kCalls);
    for (auto _ : state)
        RunOnce<CVBScriptEngine>(state, text);
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_VBScriptMemberCall)->Unit(benchmark::kMillisecond);

// A property read from each engine, in a loop of kCalls.
void BM_PythonMemberGet(benchmark::State& state)
{
    const QString text = QStringLiteral("d = Dispatch('TarvelinTest.Document')\ns = 0\nfor i in range(%1):\n    s += d.VisualizationMode").arg(kCalls);
    for (auto _ : state)
        RunOnce<CPythonEngine>(state, text);
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_PythonMemberGet)->Unit(benchmark::kMillisecond);

void BM_JScriptMemberGet(benchmark::State& state)
{
    const QString text = QStringLiteral("var d = new ActiveXObject('TarvelinTest.Document'), s = 0; for (var i = 0; i < %1; i++) s += d.VisualizationMode;").arg(kCalls);
    for (auto _ : state)
        RunOnce<CJScriptEngine>(state, text);
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_JScriptMemberGet)->Unit(benchmark::kMillisecond);

// What a run costs beyond its text: a text that does next to nothing. Each
// Python run starts an interpreter of its own; Python and JScript texts run
// on a thread of their own.
void BM_PythonEmptyRun(benchmark::State& state)
{
    for (auto _ : state)
        RunOnce<CPythonEngine>(state, QStringLiteral("1"));
}
BENCHMARK(BM_PythonEmptyRun)->Unit(benchmark::kMillisecond);

void BM_JScriptEmptyRun(benchmark::State& state)
{
    for (auto _ : state)
        RunOnce<CJScriptEngine>(state, QStringLiteral("1"));
}
BENCHMARK(BM_JScriptEmptyRun)->Unit(benchmark::kMillisecond);

void BM_VBScriptEmptyRun(benchmark::State& state)
{
    for (auto _ : state)
        RunOnce<CVBScriptEngine>(state, QStringLiteral("x = 1"));
}
BENCHMARK(BM_VBScriptEmptyRun)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The test object's ProgID goes into a classes hive of this run only.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    tvtest::ScriptTestDocument::Register();
    // A run is timed to its end: the question whether to stop a long run
    // (whose answer, with no one to ask, is to stop it) comes after an hour.
    scriptrun::SetQuestionDelay(3600 * 1000);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
