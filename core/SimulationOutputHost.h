#pragma once
// What a simulation run needs of the main frame and its output pane while it
// prepares its outputs on the user-interface thread: the hosted graphs
// (reset, create, set up, axis ranges, layout) and a copy of the recording
// settings. The main frame implements it and installs itself; until then the
// run works headless with no graphs and the default recording settings.

#include "core/VideoRecordingInfo.h"

#include <QString>

#include <cstdint>

class ISimulationOutputHost {
public:
    virtual ~ISimulationOutputHost() = default;
    // COutputWnd::ResetGraphs: every hosted graph destroyed, the array emptied.
    virtual void ResetGraphs() {}
    // COutputWnd::CreateGraphs: count graphs of type (0 2-D, 1 3-D) appended.
    virtual bool CreateGraphs(int32_t /*count*/, int32_t /*type*/) { return true; }
    // CMainFrame::SetupGraph: titles and visibility of the 2-D graph at index.
    virtual void SetupGraph(int32_t /*index*/, const QString& /*title*/, const QString& /*xTitle*/,
                            const QString& /*yTitle*/, bool /*show*/) {}
    // Set2dAxisRange (DISPID 3) on the graph at index: axis 0 left, 1 bottom.
    virtual void Set2dAxisRange(int32_t /*index*/, int32_t /*axisType*/, double /*minValue*/, double /*maxValue*/) {}
    // COutputWnd::LayoutGraphs.
    virtual void LayoutGraphs() {}
    // CMainFrame::GetVideoRecordingSettings: a fresh copy of the pane's settings.
    virtual CVideoRecordingInfo GetVideoRecordingSettings() { return CVideoRecordingInfo(); }
};

// The installed host (never null). Not owned.
ISimulationOutputHost& SimulationOutputHost();
void SetSimulationOutputHost(ISimulationOutputHost* host);
