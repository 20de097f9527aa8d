#pragma once
// The run's view of the output pane: graph reset, creation, set-up, axis
// ranges and layout on the pane's graph array, and a copy of the recording
// settings of the Properties pane. The main frame makes one and installs it
// with SetSimulationOutputHost.

#include "core/SimulationOutputHost.h"

#include <QPointer>

class COutputWnd;
class CPropertiesWnd;

class COutputWndSimulationHost : public ISimulationOutputHost {
public:
    COutputWndSimulationHost(COutputWnd* output, CPropertiesWnd* properties);

    void ResetGraphs() override;
    bool CreateGraphs(int32_t count, int32_t type) override;
    void SetupGraph(int32_t index, const QString& title, const QString& xTitle, const QString& yTitle,
                    bool show) override;
    void Set2dAxisRange(int32_t index, int32_t axisType, double minValue, double maxValue) override;
    void LayoutGraphs() override;
    CVideoRecordingInfo GetVideoRecordingSettings() override;

private:
    QPointer<COutputWnd> m_Output;
    QPointer<CPropertiesWnd> m_Properties;
};
