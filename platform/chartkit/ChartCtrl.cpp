#include "platform/chartkit/ChartCtrl.h"

#include "platform/threadmsg/FramePacer.h"

#include <QChart>
#include <QChartView>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QGraphicsItem>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QRubberBand>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

CChartCtrl::PrintHandler& PrintHandlerSlot()
{
    static CChartCtrl::PrintHandler handler;
    return handler;
}

Qt::Alignment AlignmentOf(int position)
{
    switch (position) {
    case 0: return Qt::AlignLeft;
    case 1: return Qt::AlignBottom;
    case 2: return Qt::AlignRight;
    default: return Qt::AlignTop;
    }
}

QColor ColorOf(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// Clips the segment a-b to the rectangle (Liang-Barsky); false when nothing
// of it lies inside.
bool ClipSegment(QPointF& a, QPointF& b, const QRectF& r)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const QPointF from = a;
    if (t1 < 1)
        b = QPointF(from.x() + t1 * dx, from.y() + t1 * dy);
    if (t0 > 0)
        a = QPointF(from.x() + t0 * dx, from.y() + t0 * dy);
    return true;
}

// Gives the axis its title whole: a title longer than the axis is drawn smaller (down to a size
// still read with ease), and broken into lines at its blanks when even that is too long, a
// word longer than the axis within the word. The chart would cut it off instead.
void FitAxisTitle(QValueAxis* qaxis, const QString& text, qreal length)
{
    // The chart's own size for axis titles, kept from before the first fit.
    QVariant base = qaxis->property("tvTitleFont");
    if (!base.isValid()) {
        base = qaxis->titleFont();
        qaxis->setProperty("tvTitleFont", base);
    }
    QFont font = base.value<QFont>();
    const qreal room = length - 12; // the title's own margins
    const qreal smallest = 7.0;
    auto width = [&font](const QString& line) { return QFontMetricsF(font).horizontalAdvance(line); };
    QStringList lines{text};
    if (room > 0 && !text.isEmpty() && font.pointSizeF() > 0) {
        while (width(text) > room && font.pointSizeF() > smallest)
            font.setPointSizeF(std::max(smallest, font.pointSizeF() - 0.5));
        if (width(text) > room) {
            // Words onto as few lines as fit; a word longer than a line
            // on its own is broken with a hyphen where the line is full.
            lines.clear();
            for (QString word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                if (!lines.isEmpty() && width(lines.last() + QLatin1Char(' ') + word) <= room) {
                    lines.last() += QLatin1Char(' ') + word;
                    continue;
                }
                // (A word the chart still has room for, margins and all, is
                // left whole.)
                while (word.size() > 1 && width(word) > length - 2) {
                    qsizetype fits = 1;
                    while (fits + 1 < word.size() && width(word.left(fits + 1) + QLatin1Char('-')) <= room)
                        ++fits;
                    lines.append(word.left(fits) + QLatin1Char('-'));
                    word.remove(0, fits);
                }
                lines.append(word);
            }
        }
    }
    for (QString& line : lines)
        line = line.toHtmlEscaped();
    const QString title = lines.join(QStringLiteral("<br>"));
    if (qaxis->titleFont() != font)
        qaxis->setTitleFont(font);
    if (qaxis->titleText() != title)
        qaxis->setTitleText(title);
}

// Above the plot's background and grid, below the legend.
constexpr qreal kLineLayerZ = 40;

} // namespace

// The item of the chart's scene that shows the lines over the plot area.
class CChartCtrl::LineLayer : public QGraphicsItem {
public:
    LineLayer(CChartCtrl* ctrl, QGraphicsItem* parent) : QGraphicsItem(parent), m_Ctrl(ctrl)
    {
        setZValue(kLineLayerZ);
    }
    QRectF boundingRect() const override { return m_Area; }
    void SetArea(const QRectF& area)
    {
        if (area == m_Area)
            return;
        prepareGeometryChange();
        m_Area = area;
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        m_Ctrl->PaintLines(*painter, m_Area, m_Ctrl->m_bPrinting);
    }

private:
    CChartCtrl* m_Ctrl;
    QRectF m_Area;
};

CChartCtrl::CChartCtrl(QWidget* parent) : QWidget(parent)
{
    m_Chart = new QChart();
    m_Chart->legend()->hide();
    m_Chart->setMargins(QMargins(4, 4, 4, 4));
    m_View = new QChartView(m_Chart, this);
    m_View->setRenderHint(QPainter::Antialiasing);
    m_View->viewport()->installEventFilter(this);
    m_Layer = new LineLayer(this, m_Chart);
    // The lines are drawn to the plot's pixels: a new plot size or range
    // means drawing them anew.
    // Several changes of the plot area in a row (a chart shown for the first
    // time is laid out, then its axis titles are fitted) draw the lines once.
    connect(m_Chart, &QChart::plotAreaChanged, this, [this] {
        if (m_View->isVisible())
            QueueDraw();
        else
            m_bStale = true;
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_View);
}

CChartCtrl::~CChartCtrl() = default;

bool CChartCtrl::Create(QWidget* parent, const QRect& rect, int id, bool visible)
{
    if (parent != parentWidget())
        setParent(parent);
    m_CtrlId = id;
    setGeometry(rect);
    setVisible(visible);
    return true;
}

void CChartCtrl::RefreshCtrl()
{
    if (m_RefreshCounter < 1) {
        m_PendingRefresh = true;
        return;
    }
    ++m_RedrawCount;
    // A shown chart fed many times a second (a run's graphs) is brought to
    // the screen once per frame period; the kit's state is current at once.
    if (m_View->isVisible()) {
        QueueDraw();
        return;
    }
    // A hidden chart (a graph switched off, or a window not shown yet) is
    // brought up to date when it is shown, printed or looked at: a run feeds
    // hidden graphs as often as shown ones.
    m_bStale = true;
}

void CChartCtrl::QueueDraw()
{
    if (m_bDrawQueued)
        return;
    m_bDrawQueued = true;
    tvpace::AtNextFrame(
        this,
        [this] {
            m_bDrawQueued = false;
            Synchronise();
            m_View->viewport()->update();
        },
        tvpace::Stage::Graph);
}

void CChartCtrl::SynchroniseIfStale()
{
    // Also when a draw waits for the frame: whoever looks at the chart now
    // sees it as it stands.
    if (!m_bStale && !m_bDrawQueued)
        return;
    m_bStale = false;
    Synchronise();
    m_View->viewport()->update();
}

QChart* CChartCtrl::GetQChart()
{
    SynchroniseIfStale();
    return m_Chart;
}

void CChartCtrl::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Changed while hidden: drawn at the next frame, when the chart has been
    // laid out for the size it is shown at (drawing every point now would
    // draw them all again once it is).
    if (m_bStale)
        QueueDraw();
}

void CChartCtrl::EnableRefresh(bool enable)
{
    m_RefreshCounter += enable ? 1 : -1;
    if (m_RefreshCounter >= 1 && m_PendingRefresh) {
        m_PendingRefresh = false;
        RefreshCtrl();
    }
}

CChartAxis* CChartCtrl::CreateStandardAxis(int position)
{
    if (position < 0 || position > 3)
        return nullptr;
    m_Axes[position] = std::make_unique<CChartAxis>(this, position);
    return m_Axes[position].get();
}

CChartAxis* CChartCtrl::GetAxis(int position) const
{
    return position >= 0 && position <= 3 ? m_Axes[position].get() : nullptr;
}

void CChartCtrl::UndoPanZoom()
{
    for (auto& axis : m_Axes)
        if (axis)
            axis->UndoZoom();
    RefreshCtrl();
}

void CChartCtrl::ZoomTo(double xMin, double xMax, double yMin, double yMax)
{
    if (!m_ZoomEnabled)
        return;
    for (auto& axis : m_Axes) {
        if (!axis)
            continue;
        if (axis->IsHorizontal())
            axis->SetZoomMinMax(std::min(xMin, xMax), std::max(xMin, xMax));
        else
            axis->SetZoomMinMax(std::min(yMin, yMax), std::max(yMin, yMax));
    }
    RefreshCtrl();
}

void CChartCtrl::PanBy(double dx, double dy)
{
    if (!m_PanEnabled)
        return;
    for (auto& axis : m_Axes) {
        if (!axis)
            continue;
        double lo, hi;
        axis->GetMinMax(lo, hi);
        const double d = axis->IsHorizontal() ? dx : dy;
        axis->SetZoomMinMax(lo + d, hi + d);
    }
    RefreshCtrl();
}

CChartLineSerie* CChartCtrl::CreateLineSerie()
{
    const unsigned id = m_NextSerieId++;
    auto serie = std::make_unique<CChartLineSerie>(this, id);
    CChartLineSerie* raw = serie.get();
    m_Series.emplace(id, std::move(serie));
    return raw;
}

void CChartCtrl::RemoveAllSeries()
{
    m_Series.clear();
}

CChartLineSerie* CChartCtrl::GetFirstSerie() const
{
    return m_Series.empty() ? nullptr : m_Series.begin()->second.get();
}

void CChartCtrl::SetPrintHandler(PrintHandler handler) { PrintHandlerSlot() = std::move(handler); }

void CChartCtrl::Print(const QString& title)
{
    const QString printed = title.isEmpty() ? m_Title.GetString(0) : title;
    if (PrintHandlerSlot()) {
        PrintHandlerSlot()(*this, printed);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(printed);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    RenderPage(painter, printer.pageLayout().paintRectPixels(printer.resolution()).translated(
                            -printer.pageLayout().paintRectPixels(printer.resolution()).topLeft()),
               printed);
    painter.end();
}

void CChartCtrl::RenderPage(QPainter& painter, const QRect& page, const QString& title)
{
    Synchronise();
    QFont font = painter.font();
    font.setPointSizeF(14);
    font.setBold(true);
    painter.setFont(font);
    const int titleHeight = title.isEmpty() ? 0 : painter.fontMetrics().height() * 2;
    if (!title.isEmpty())
        painter.drawText(QRect(page.left(), page.top(), page.width(), titleHeight), Qt::AlignCenter, title);
    const QRect plot(page.left(), page.top() + titleHeight, page.width(), page.height() - titleHeight);
    // Keep the on-screen proportions of the chart on the page.
    // A chart that was never shown has no laid-out plot yet.
    if (!m_View->isVisible() && size().isValid()) {
        m_Chart->resize(QSizeF(size()));
        if (QGraphicsLayout* layout = m_Chart->layout())
            layout->activate();
    }
    m_Layer->SetArea(m_Chart->plotArea());
    const QRectF source = m_Chart->geometry();
    QRect target = plot;
    if (source.width() > 0 && source.height() > 0) {
        const double scale = std::min(plot.width() / source.width(), plot.height() / source.height());
        target.setSize(QSize(int(source.width() * scale), int(source.height() * scale)));
    }
    // On paper the lines are drawn as lines, at the printer's resolution.
    m_bPrinting = true;
    m_Chart->scene()->render(&painter, target, source);
    m_bPrinting = false;
}

void CChartCtrl::Synchronise()
{
    m_bStale = false;
    // Axes.
    for (int pos = 0; pos < 4; ++pos) {
        CChartAxis* axis = m_Axes[pos].get();
        QValueAxis*& qaxis = m_QAxes[pos];
        if (!axis) {
            if (qaxis) {
                m_Chart->removeAxis(qaxis);
                delete qaxis;
                qaxis = nullptr;
            }
            continue;
        }
        if (!qaxis) {
            qaxis = new QValueAxis();
            m_Chart->addAxis(qaxis, AlignmentOf(pos));
        }
        double lo, hi;
        axis->GetMinMax(lo, hi);
        // The kit takes the range as given; the drawing needs it in order.
        if (lo > hi)
            std::swap(lo, hi);
        if (lo == hi)
            hi = lo + 1.0;
        // Setting what the axis already has still lays the chart out anew.
        if (qaxis->min() != lo || qaxis->max() != hi)
            qaxis->setRange(lo, hi);
        const bool vertical = pos == 0 || pos == 2;
        FitAxisTitle(qaxis, axis->GetLabelText(), vertical ? m_Chart->plotArea().height() : m_Chart->plotArea().width());
    }
    // The plot area as the axes and titles just set leave it, before the
    // lines are drawn to it.
    if (m_View->isVisible())
        if (QGraphicsLayout* layout = m_Chart->layout())
            layout->activate();

    UpdateLines();

    // Title.
    QStringList lines;
    if (m_Title.IsVisible())
        for (const QString& line : m_Title.Lines())
            lines.append(line.toHtmlEscaped());
    const QString title = lines.join(QStringLiteral("<br>"));
    if (m_Chart->title() != title)
        m_Chart->setTitle(title);
}

QRectF CChartCtrl::CurrentRange() const
{
    // As the axes are drawn: in order, never empty.
    auto range = [](CChartAxis* axis, double& lo, double& hi) {
        lo = 0;
        hi = 1;
        if (axis)
            axis->GetMinMax(lo, hi);
        if (lo > hi)
            std::swap(lo, hi);
        if (lo == hi)
            hi = lo + 1.0;
    };
    double xlo, xhi, ylo, yhi;
    range(m_Axes[1] ? m_Axes[1].get() : m_Axes[3].get(), xlo, xhi);
    range(m_Axes[0] ? m_Axes[0].get() : m_Axes[2].get(), ylo, yhi);
    return QRectF(xlo, ylo, xhi - xlo, yhi - ylo);
}

void CChartCtrl::UpdateLines()
{
    const QRectF area = m_Chart->plotArea();
    m_Layer->SetArea(area);
    m_nLastDrawnPoints = 0;
    const double dpr = m_View->devicePixelRatioF();
    const QSize size(int(std::ceil(area.width() * dpr)), int(std::ceil(area.height() * dpr)));
    if (size.width() < 1 || size.height() < 1) {
        // Not laid out yet: nothing to draw into.
        m_Lines = QImage();
        m_bLinesValid = false;
        m_Drawn.clear();
        return;
    }
    const QRectF range = CurrentRange();
    bool redraw = !m_bLinesValid || m_Lines.size() != size || m_LinesRange != range || m_LinesArea != area ||
                  m_Drawn.size() != m_Series.size();
    for (const auto& [id, serie] : m_Series) {
        if (redraw)
            break;
        auto it = m_Drawn.find(id);
        redraw = it == m_Drawn.end() || it->second.Revision != serie->Revision() ||
                 it->second.Width != serie->GetWidth() || it->second.Color != serie->GetColor() ||
                 it->second.Synced > serie->Points().size();
    }
    if (redraw) {
        if (m_Lines.size() != size)
            m_Lines = QImage(size, QImage::Format_ARGB32_Premultiplied);
        m_Lines.fill(Qt::transparent);
        m_Drawn.clear();
        m_LinesRange = range;
        m_LinesArea = area;
        m_bLinesValid = true;
    }
    // The image reaches the screen with the view's next paint, which the
    // caller asks for (asking the scene to update the layer would paint the
    // window once more, out of the frame's turn).
    QPainter painter;
    // A frame draws at most so many points: a chart holding millions (a long
    // run's graph shown, resized or rescaled) is drawn over several frames,
    // and the window answers between them.
    qsizetype budget = kPointsPerDraw;
    bool unfinished = false;
    for (const auto& [id, serie] : m_Series) {
        DrawnLine& line = m_Drawn[id];
        const CChartPoints& points = serie->Points();
        if (line.Revision != serie->Revision()) {
            line = DrawnLine{};
            line.Revision = serie->Revision();
            line.Width = serie->GetWidth();
            line.Color = serie->GetColor();
        }
        if (line.Synced == points.size())
            continue;
        if (budget == 0) {
            unfinished = true;
            continue;
        }
        const qsizetype to = std::min(points.size(), line.Synced + budget);
        budget -= to - line.Synced;
        unfinished = unfinished || to < points.size();
        if (!painter.isActive()) {
            painter.begin(&m_Lines);
            painter.setRenderHint(QPainter::Antialiasing);
        }
        QPen pen(ColorOf(serie->GetColor()));
        pen.setWidthF(std::max(1, serie->GetWidth()) * dpr);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        m_nLastDrawnPoints += DrawPoints(painter, points, line.Synced, to, range, QSizeF(size), line, pen.widthF());
        line.Synced = to;
    }
    if (painter.isActive())
        painter.end();
    if (unfinished) {
        if (m_View->isVisible())
            QueueDraw();
        else
            m_bStale = true; // goes on when shown
    }
}

qsizetype CChartCtrl::DrawPoints(QPainter& painter, const CChartPoints& points, qsizetype from, qsizetype to,
                                 const QRectF& range, const QSizeF& pixels, DrawnLine& line, double penWidth)
{
    const double sx = pixels.width() / range.width();
    const double sy = pixels.height() / range.height();
    const double left = range.left(), top = range.bottom();
    // Segments are cut to the picture (and a pen's width around it) before
    // they are drawn: far-away points would overflow the rasteriser.
    const double margin = penWidth + 2;
    const QRectF clip(-margin, -margin, pixels.width() + 2 * margin, pixels.height() + 2 * margin);
    QPolygonF run;
    const auto flush = [&] {
        if (run.size() >= 2)
            painter.drawPolyline(run);
        run.clear();
    };
    qsizetype drawn = 0;
    for (qsizetype i = from; i < to; ++i) {
        const QPointF q((points[i].x() - left) * sx, (top - points[i].y()) * sy);
        if (!std::isfinite(q.x()) || !std::isfinite(q.y())) {
            // A point that cannot be placed breaks the line.
            flush();
            line.HasLast = false;
            continue;
        }
        if (!line.HasLast) {
            line.Last = q;
            line.HasLast = true;
            continue;
        }
        // A point on the device pixel of the point drawn before it adds nothing.
        if (std::floor(q.x()) == std::floor(line.Last.x()) && std::floor(q.y()) == std::floor(line.Last.y()))
            continue;
        ++drawn;
        QPointF a = line.Last, b = q;
        if (ClipSegment(a, b, clip)) {
            if (run.isEmpty() || run.last() != a) {
                flush();
                run << a;
            }
            run << b;
            if (b != q)
                flush(); // the line leaves the picture here
        } else {
            flush();
        }
        line.Last = q;
    }
    flush();
    return drawn;
}

void CChartCtrl::PaintLines(QPainter& painter, const QRectF& area, bool vector)
{
    if (!vector) {
        if (m_bLinesValid && !m_Lines.isNull())
            painter.drawImage(area, m_Lines);
        return;
    }
    // Every point of every series, in the painter's co-ordinates.
    const QRectF range = CurrentRange();
    painter.save();
    painter.setClipRect(area);
    painter.translate(area.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    for (const auto& [id, serie] : m_Series) {
        QPen pen(ColorOf(serie->GetColor()));
        pen.setWidthF(std::max(1, serie->GetWidth()));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        DrawnLine line;
        DrawPoints(painter, serie->Points(), 0, serie->Points().size(), range, area.size(), line, pen.widthF());
    }
    painter.restore();
}

QPointF CChartCtrl::ValueAt(const QPointF& position) const
{
    // Mapped through the axes themselves: a chart without series still zooms.
    const QRectF area = m_Chart->plotArea();
    auto range = [](CChartAxis* axis, double& lo, double& hi) {
        lo = 0;
        hi = 1;
        if (axis)
            axis->GetMinMax(lo, hi);
        if (lo > hi)
            std::swap(lo, hi);
    };
    double xlo, xhi, ylo, yhi;
    range(m_Axes[1] ? m_Axes[1].get() : m_Axes[3].get(), xlo, xhi);
    range(m_Axes[0] ? m_Axes[0].get() : m_Axes[2].get(), ylo, yhi);
    if (area.width() <= 0 || area.height() <= 0)
        return {xlo, ylo};
    const double x = xlo + (position.x() - area.left()) / area.width() * (xhi - xlo);
    const double y = yhi - (position.y() - area.top()) / area.height() * (yhi - ylo);
    return {x, y};
}

bool CChartCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_View->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Paint:
        // A paint out of the frame's turn (a grab, an expose) shows the chart
        // as it stands, not as the last frame left it.
        if (m_bDrawQueued)
            SynchroniseIfStale();
        break;
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        if ((me->button() == Qt::LeftButton && m_ZoomEnabled) || (me->button() == Qt::MiddleButton && m_PanEnabled)) {
            m_DragStart = me->position().toPoint();
            m_DragButton = me->button();
            if (me->button() == Qt::LeftButton) {
                if (!m_Rubber)
                    m_Rubber = new QRubberBand(QRubberBand::Rectangle, m_View->viewport());
                m_Rubber->setGeometry(QRect(m_DragStart, QSize()));
                m_Rubber->show();
            }
            return true;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (m_DragButton == Qt::LeftButton && m_Rubber) {
            m_Rubber->setGeometry(QRect(m_DragStart, me->position().toPoint()).normalized());
            return true;
        }
        if (m_DragButton == Qt::MiddleButton) {
            const QPointF a = ValueAt(QPointF(m_DragStart));
            const QPointF b = ValueAt(me->position());
            m_DragStart = me->position().toPoint();
            PanBy(a.x() - b.x(), a.y() - b.y());
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (m_DragButton == Qt::LeftButton && me->button() == Qt::LeftButton) {
            if (m_Rubber)
                m_Rubber->hide();
            const QRect r = QRect(m_DragStart, me->position().toPoint()).normalized();
            m_DragButton = 0;
            // A drag up and to the left undoes the zoom, as in the kit.
            if (me->position().x() < m_DragStart.x() && me->position().y() < m_DragStart.y()) {
                UndoPanZoom();
            } else if (r.width() > 4 && r.height() > 4) {
                const QPointF a = ValueAt(QPointF(r.topLeft()));
                const QPointF b = ValueAt(QPointF(r.bottomRight()));
                ZoomTo(a.x(), b.x(), b.y(), a.y());
            }
            return true;
        }
        if (m_DragButton == Qt::MiddleButton && me->button() == Qt::MiddleButton) {
            m_DragButton = 0;
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
