#include "platform/chartkit/ChartAxis.h"

#include "platform/chartkit/ChartCtrl.h"

CChartAxis::CChartAxis(CChartCtrl* parent, int position) : m_Parent(parent), m_Position(position) {}

void CChartAxis::SetMinMax(double minimum, double maximum)
{
    m_Min = m_UnzoomMin = minimum;
    m_Max = m_UnzoomMax = maximum;
    if (m_Parent)
        m_Parent->RefreshCtrl();
}

void CChartAxis::GetMinMax(double& minimum, double& maximum) const
{
    minimum = m_Min;
    maximum = m_Max;
}

void CChartAxis::SetZoomMinMax(double minimum, double maximum)
{
    m_Min = minimum;
    m_Max = maximum;
}

void CChartAxis::UndoZoom()
{
    m_Min = m_UnzoomMin;
    m_Max = m_UnzoomMax;
}
