#include "platform/chartkit/ChartLineSerie.h"

#include "platform/chartkit/ChartCtrl.h"

#include <algorithm>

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
    ++m_Revision;
    if (m_Parent)
        m_Parent->RefreshCtrl();
}

void CChartLineSerie::AppendPoints(const double* x, const double* y, unsigned count)
{
    // Grow geometrically: a run appends ten points at a time for ever.
    if (m_Points.capacity() < m_Points.size() + count)
        m_Points.reserve(std::max<qsizetype>(m_Points.size() + count, m_Points.size() * 2));
    for (unsigned i = 0; i < count; ++i)
        m_Points.append(QPointF(x[i], y[i]));
    if (m_Parent)
        m_Parent->RefreshCtrl();
}
