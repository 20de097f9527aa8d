/*
 * Gives the simulation run the output pane's graph calls and a copy of the Properties pane's
 * recording settings. Both panes are held by QPointer, which becomes null once a pane is
 * destroyed, so every method checks its pane first and then does nothing or returns false or a
 * default value.
 */
#include "shell/OutputWndSimulationHost.h"

#include "shell/OutputWnd.h"
#include "shell/PropertiesWnd.h"

COutputWndSimulationHost::COutputWndSimulationHost(COutputWnd* output, CPropertiesWnd* properties)
    : m_Output(output), m_Properties(properties)
{
}

void COutputWndSimulationHost::ResetGraphs()
{
    if (m_Output)
        m_Output->ResetGraphs();
}

bool COutputWndSimulationHost::CreateGraphs(int32_t count, int32_t type)
{
    return m_Output && m_Output->CreateGraphs(count, type);
}

void COutputWndSimulationHost::SetupGraph(int32_t index, const QString& title, const QString& xTitle,
                                          const QString& yTitle, bool show)
{
    if (m_Output)
        m_Output->SetupGraph(index, title, xTitle, yTitle, show);
}

void COutputWndSimulationHost::Set2dAxisRange(int32_t index, int32_t axisType, double minValue, double maxValue)
{
    if (!m_Output)
        return;
    CComVariant axis;
    // The axis type goes in as a VT_I4 variant, followed by the two range ends as doubles.
    axis.vt = VT_I4;
    axis.lVal = axisType;
    // DISPID 3: Set2dAxisRange of the 2-D graph control.
    m_Output->InvokeGraph(index, 3, DISPATCH_METHOD, {axis, CComVariant(minValue), CComVariant(maxValue)});
}

void COutputWndSimulationHost::LayoutGraphs()
{
    if (m_Output)
        m_Output->LayoutGraphs();
}

CVideoRecordingInfo COutputWndSimulationHost::GetVideoRecordingSettings()
{
#ifdef TV_HAS_VIDEO_RECORDING_INFO
    if (m_Properties)
        return m_Properties->GetRecordingInfo();
#endif
    // Returned when there is no Properties pane, or when the build has no recording info.
    return CVideoRecordingInfo();
}
