#include "platform/chartkit/ChartLineSerie.h"

#include "platform/chartkit/ChartCtrl.h"

void CChartLineSerie::SetWidth(int width)
{
    m_Width = width;
    if (m_Parent)
        m_Parent->RefreshCtrl();
}

void CChartLineSerie::SetColor(uint32_t colorRef)
{
    m_Color = colorRef;
    if (m_Parent)
        m_Parent->RefreshCtrl();
}

void CChartLineSerie::SetPoints(const double* x, const double* y, unsigned count)
{
    m_Points.resize(count);
    for (unsigned i = 0; i < count; ++i)
        m_Points[i] = QPointF(x[i], y[i]);
    if (m_Parent)
        m_Parent->RefreshCtrl();
}
