#pragma once
// A headless main frame for the run and the cross-thread message: a fake
// frame behind the real message handler, fake graph controls that keep the
// chart data they receive, a fake output host and a fake view.

#include "core/FrameReports.h"
#include "core/SimulationManager.h"
#include "core/SimulationOutputHost.h"
#include "core/SimulationRun.h"
#include "core/SimulationViewHooks.h"
#include "core/ThreadMessageHandler.h"
#include "platform/threadmsg/ThreadMessageWindow.h"
#include "platform/com/ComPtr.h"
#include "tests/support/NullDispatch.h"
#include "tests/support/SpinUntil.h"

#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// One received chart data array: lower bounds, and the (X, Y) rows.
// What a graph received: an array (its bounds and rows) or a run's row
// source (its key and rows).
struct ChartData {
    long Lower1 = 0, Lower2 = 0, Columns = 0;
    uint64_t Key = 0;
    std::vector<std::pair<double, double>> Rows;
};

class FakeGraph : public tvtest::NullDispatch {
public:
    STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override;

    std::vector<DISPID> Calls;
    std::vector<ChartData> Received;
};

class FakeFrame : public IFrameReports {
public:
    void SetStatusbarMessage(const QString& t) override { Pane1 << t; }
    void Set2ndStatusbarMessage(const QString& t) override { Pane2 << t; }
    void ShowMousePosition(int32_t x, int32_t y) override { Pane1 << FormatMousePosition(x, y); }
    void AddOperationStatus(const QString& t) override { Status << t; }
    void AddError(const QString& t) override { Errors << t; }
    void AddResult(const QString& t) override { Results << t; }
    void ResetOperationStatus() override { Status.clear(); Log << "reset status"; }
    void ResetErrors() override { Errors.clear(); Log << "reset errors"; }
    void ResetResults() override { Results.clear(); Log << "reset results"; }
    void ResetGraphs() override { Graphs.clear(); Log << "reset graphs"; }
    int32_t GetGraphCount() override { return static_cast<int32_t>(Graphs.size()); }
    IDispatch* GetGraphDispatch(int32_t i) override { return Graphs[i].get(); }

    void MakeGraphs(int n)
    {
        for (int i = 0; i < n; ++i)
            Graphs.push_back(std::make_unique<FakeGraph>());
    }

    QStringList Pane1, Pane2, Status, Errors, Results, Log;
    std::vector<std::unique_ptr<FakeGraph>> Graphs; // an empty element holds no window
};

// Records the codes in the order the frame handles them, then hands them on.
class RecordingHandler : public IThreadMessageHandler {
public:
    explicit RecordingHandler(IFrameReports& frame) : m_Inner(frame) {}
    intptr_t OnThreadMessage(int32_t code, std::unique_ptr<CThreadMsgData> data) override
    {
        Codes.push_back(code);
        return m_Inner.OnThreadMessage(code, std::move(data));
    }
    std::vector<int32_t> Codes;

private:
    CThreadMessageHandler m_Inner;
};

class FakeOutputHost : public ISimulationOutputHost {
public:
    explicit FakeOutputHost(FakeFrame& frame) : m_Frame(frame) {}
    void ResetGraphs() override { m_Frame.ResetGraphs(); Calls << "ResetGraphs"; }
    bool CreateGraphs(int32_t count, int32_t type) override;
    void SetupGraph(int32_t i, const QString& title, const QString& x, const QString& y, bool show) override
    {
        Calls << QString("SetupGraph %1 '%2' '%3' '%4' %5").arg(i).arg(title, x, y).arg(show);
    }
    void Set2dAxisRange(int32_t i, int32_t axis, double lo, double hi) override
    {
        Calls << QString("Set2dAxisRange %1 %2 %3 %4").arg(i).arg(axis).arg(lo).arg(hi);
    }
    void LayoutGraphs() override { Calls << "LayoutGraphs"; }
    CVideoRecordingInfo GetVideoRecordingSettings() override { return Recording; }

    QStringList Calls;
    CVideoRecordingInfo Recording;
    std::function<void()> FailInCreateGraphs;

private:
    FakeFrame& m_Frame;
};

class FakeView : public ISimulationViewHooks {
public:
    void ReadExperimentCombo(QString& name, int32_t& id) override
    {
        ++ComboReads;
        name = ExperimentName;
        id = SessionID;
        if (OnComboRead)
            OnComboRead();
    }
    QString DocumentPath() override { return Path; }
    void InvalidateView() override
    {
        const int n = ++Invalidations;
        if (OnStep)
            OnStep(n);
        if (StopAfter > 0 && n == StopAfter && Run)
            Run->StopSimulation(); // only sets the request: safe from the worker
    }
    void OnSimulationEnded() override
    {
        ++Ended;
        if (OnEnded)
            OnEnded();
    }

    QString ExperimentName = "Polygon Crystal Simulation";
    int32_t SessionID = -1;
    std::function<void()> OnComboRead; // e.g. the box standing on its placeholder
    QString Path;
    int ComboReads = 0;
    std::atomic<int> Invalidations{0};
    int StopAfter = 0;
    std::function<void(int)> OnStep; // called on the worker with the step's number
    CSimulationRun* Run = nullptr;
    int Ended = 0;
    std::function<void()> OnEnded; // on the user-interface thread, when told of the end
};

// Pumps the user-interface thread's events until pred holds or ms pass.
bool PumpUntil(const std::function<bool()>& pred, int ms = 120000);
