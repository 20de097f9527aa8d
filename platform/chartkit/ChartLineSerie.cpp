#include "platform/chartkit/ChartLineSerie.h"

#include "platform/chartkit/ChartCtrl.h"
#include "platform/threadmsg/LargeBlocks.h"

void CChartPoints::AddBlock()
{
    const size_t bytes = size_t(kBlock) * sizeof(QPointF);
    auto* block = static_cast<QPointF*>(tvmem::AllocateLargeBlock(bytes));
    if (!block)
        throw std::bad_alloc();
    std::unique_ptr<QPointF[], FreeStorage> owned(block);
    m_Blocks.push_back(std::move(owned));
    m_Charge.Add(bytes);
}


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
    m_Points.clear();
    for (unsigned i = 0; i < count; ++i)
        m_Points.append(QPointF(x[i], y[i]));
    ++m_Revision;
    if (m_Parent)
        m_Parent->RefreshCtrl();
}

void CChartLineSerie::AppendPoints(const double* x, const double* y, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
        m_Points.append(QPointF(x[i], y[i]));
    if (m_Parent)
        m_Parent->RefreshCtrl();
}
