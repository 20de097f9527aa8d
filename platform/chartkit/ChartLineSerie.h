#pragma once
// A line series of a chart: its id (unique within the chart), line width,
// colour (a 32-bit colour value with red in the low byte) and points.

#include <QPointF>
#include <QVector>

#include <cstdint>

class CChartCtrl;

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
    const QVector<QPointF>& Points() const { return m_Points; }

private:
    CChartCtrl* m_Parent;
    unsigned m_Id;
    int m_Width = 1;
    uint32_t m_Color = 0;
    QVector<QPointF> m_Points;
    uint64_t m_Revision = 0;
};
