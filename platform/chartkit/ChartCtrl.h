#pragma once
// A chart window: four axis slots (0 left, 1 bottom, 2 right, 3 top), a title
// of text lines, line series kept by id, mouse pan and zoom with undo, and
// printing. The axes and the title are drawn through QtCharts, the series'
// lines by the chart itself (see LineLayer).
//
// Changes reach the screen through RefreshCtrl. Redrawing can be suspended:
// a refresh counter starts at 1; EnableRefresh(true) raises it, (false) lowers
// it; while it is below 1 a redraw is only remembered as pending and is done
// when the counter comes back to 1 or more.

#include "platform/chartkit/ChartAxis.h"
#include "platform/chartkit/ChartLineSerie.h"
#include "platform/chartkit/ChartTitle.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

class QPainter;

QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
class QValueAxis;
QT_END_NAMESPACE

class CChartCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CChartCtrl(QWidget* parent = nullptr);
    ~CChartCtrl() override;

    // Places the chart window in its parent with the control id and shows it
    // (visible style).
    bool Create(QWidget* parent, const QRect& rect, int id, bool visible = true);
    int GetDlgCtrlID() const { return m_CtrlId; }

    // Drawing.
    void RefreshCtrl();
    void EnableRefresh(bool enable);
    int GetRefreshCounter() const { return m_RefreshCounter; }
    bool IsRedrawPending() const { return m_PendingRefresh; }
    // How many redraws were really done (for the tests of the counter rule).
    int GetRedrawCount() const { return m_RedrawCount; }

    // Axes: a new standard axis at position 0-3 replaces (frees) the old one;
    // null for any other position.
    CChartAxis* CreateStandardAxis(int position);
    CChartAxis* GetAxis(int position) const;
    CChartAxis* GetLeftAxis() const { return GetAxis(0); }
    CChartAxis* GetBottomAxis() const { return GetAxis(1); }

    CChartTitle* GetTitle() { return &m_Title; }
    const CChartTitle* GetTitle() const { return &m_Title; }

    void SetPanEnabled(bool enabled) { m_PanEnabled = enabled; }
    bool GetPanEnabled() const { return m_PanEnabled; }
    void SetZoomEnabled(bool enabled) { m_ZoomEnabled = enabled; }
    bool GetZoomEnabled() const { return m_ZoomEnabled; }
    // Every axis back to its un-zoom range; one redraw.
    void UndoPanZoom();
    // Mouse zoom and pan as the view does them (value rectangle; value offset).
    void ZoomTo(double xMin, double xMax, double yMin, double yMax);
    void PanBy(double dx, double dy);

    // Series.
    size_t GetSeriesCount() const { return m_Series.size(); }
    CChartLineSerie* CreateLineSerie();
    void RemoveAllSeries();
    // The series with the lowest id, or null.
    CChartLineSerie* GetFirstSerie() const;

    // Prints through the standard print dialog under the title, or under the
    // first title line when the title is empty.
    void Print(const QString& title);
    // Draws the chart under a title into a page rectangle (what Print prints).
    void RenderPage(QPainter& painter, const QRect& page, const QString& title);
    // Tests replace the print dialog: the handler gets the chart and the
    // title that would be printed.
    using PrintHandler = std::function<void(CChartCtrl&, const QString&)>;
    static void SetPrintHandler(PrintHandler handler);

    // The axis values at a point of the chart view.
    QPointF ValueAt(const QPointF& position) const;

    // The drawing's chart, brought up to date first.
    QChart* GetQChart();
    QChartView* GetChartView() const { return m_View; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Synchronise();
    void SynchroniseIfStale();
    // Synchronises and repaints at the end of the frame period.
    void QueueDraw();

    int m_CtrlId = 0;
    int m_RefreshCounter = 1;
    bool m_PendingRefresh = false;
    int m_RedrawCount = 0;
    bool m_bDrawQueued = false;
    bool m_bStale = false; // changed while hidden, not drawn yet
    bool m_PanEnabled = true;
    bool m_ZoomEnabled = true;
    std::unique_ptr<CChartAxis> m_Axes[4];
    CChartTitle m_Title;
    std::map<unsigned, std::unique_ptr<CChartLineSerie>> m_Series;
    unsigned m_NextSerieId = 0;

    QChart* m_Chart = nullptr;
    QChartView* m_View = nullptr;
    QValueAxis* m_QAxes[4] = {};
    // The series' lines are drawn into an image of the plot area that keeps
    // what it shows: a frame draws only the points added since the last one
    // (every point of every series is on it, thinned to one per device pixel
    // in a row), so its cost does not grow with the series. The image is
    // drawn anew when the plot's size or ranges, a series' pen or its points
    // other than by appending change; then at most kPointsPerDraw points a
    // frame, until every point is on it again.
    class LineLayer;
    LineLayer* m_Layer = nullptr;
    struct DrawnLine {
        uint64_t Revision = ~uint64_t(0);
        qsizetype Synced = 0; // points of the series drawn
        int Width = 0;
        uint32_t Color = 0;
        bool HasLast = false;
        QPointF Last; // the last point drawn, in image pixels
    };
    std::map<unsigned, DrawnLine> m_Drawn;
    static constexpr qsizetype kPointsPerDraw = 100000;
    QImage m_Lines;
    QRectF m_LinesArea;   // the plot area the image covers (chart co-ordinates)
    QRectF m_LinesRange;  // x, y, width, height of the axis ranges drawn with
    bool m_bLinesValid = false;
    // How many points the last update of the image drew (for the tests).
    qsizetype m_nLastDrawnPoints = 0;
    void UpdateLines();
    QRectF CurrentRange() const;
    // Draws the points [from, to) of a series as a line continuing from
    // line.Last, onto painter (in the co-ordinates of area at scale).
    static qsizetype DrawPoints(QPainter& painter, const CChartPoints& points, qsizetype from, qsizetype to,
                                const QRectF& range, const QSizeF& pixels, DrawnLine& line, double penWidth);
    void PaintLines(QPainter& painter, const QRectF& area, bool vector);
    bool m_bPrinting = false;

public:
    qsizetype LastDrawnPointCount() const { return m_nLastDrawnPoints; }
    // The image of the lines, as the screen shows it (for the tests).
    const QImage& LinesImage() const { return m_Lines; }

private:
    // Mouse state.
    QPoint m_DragStart;
    int m_DragButton = 0;
    QWidget* m_Rubber = nullptr;
};
