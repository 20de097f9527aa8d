#pragma once
// A line series of a chart: its id (unique within the chart), line width,
// colour (a 32-bit colour value with red in the low byte) and points.

#include "platform/threadmsg/RunMemory.h"

#include <QPointF>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <vector>

class CChartCtrl;

// The points of a series, in blocks of a fixed size: a series that grows for
// as long as a run lasts never copies what it holds into new storage (which
// would hold the user-interface thread for as long as the copy takes). Its
// blocks are charged to the run's memory budget (a run's graphs fill them).
class CChartPoints {
public:
    // 2 MB of points: a block takes huge pages.
    static constexpr qsizetype kBlock = qsizetype(1) << 17;

    qsizetype size() const { return m_Count; }
    bool isEmpty() const { return m_Count == 0; }
    const QPointF& operator[](qsizetype i) const { return m_Blocks[size_t(i / kBlock)][size_t(i % kBlock)]; }
    // The point at i, or (0, 0) outside the points.
    QPointF value(qsizetype i) const { return i >= 0 && i < m_Count ? (*this)[i] : QPointF(); }
    void clear()
    {
        m_Blocks.clear();
        m_Count = 0;
        m_Charge.Reset();
    }
    void append(const QPointF& p)
    {
        if (m_Count == qsizetype(m_Blocks.size()) * kBlock)
            AddBlock();
        new (&m_Blocks.back()[size_t(m_Count % kBlock)]) QPointF(p);
        ++m_Count;
    }

private:
    // Storage only: each point is made as it is appended (a block made of
    // points would first be filled with zeros on the user-interface thread).
    void AddBlock();
    static_assert(std::is_trivially_destructible_v<QPointF>);
    struct FreeStorage {
        void operator()(QPointF* block) const { std::free(block); }
    };
    std::vector<std::unique_ptr<QPointF[], FreeStorage>> m_Blocks;
    qsizetype m_Count = 0;
    tvmem::CRunMemoryCharge m_Charge;
};

class CChartLineSerie {
public:
    CChartLineSerie(CChartCtrl* parent, unsigned id) : m_Parent(parent), m_Id(id) {}

    unsigned GetSerieId() const { return m_Id; }

    void ClearSerie()
    {
        m_Points.clear();
        ++m_Revision;
    }
    // Width and colour redraw the chart, as the kit's setters do.
    void SetWidth(int width);
    int GetWidth() const { return m_Width; }
    void SetColor(uint32_t colorRef);
    uint32_t GetColor() const { return m_Color; }

    // The series shows exactly these n points, in this order.
    void SetPoints(const double* x, const double* y, unsigned count);
    // Adds points after the ones the series has (a redraw, as SetPoints).
    void AppendPoints(const double* x, const double* y, unsigned count);
    // Changes whenever points are replaced rather than appended, so that the
    // drawing knows when it has to start over.
    uint64_t Revision() const { return m_Revision; }
    unsigned GetPointsCount() const { return static_cast<unsigned>(m_Points.size()); }
    double GetXPointValue(unsigned index) const { return m_Points.value(index).x(); }
    double GetYPointValue(unsigned index) const { return m_Points.value(index).y(); }
    const CChartPoints& Points() const { return m_Points; }

private:
    CChartCtrl* m_Parent;
    unsigned m_Id;
    int m_Width = 1;
    uint32_t m_Color = 0;
    CChartPoints m_Points;
    uint64_t m_Revision = 0;
};
