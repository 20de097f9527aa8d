#include "platform/chartkit/ChartCtrl.h"

#include "platform/threadmsg/FramePacer.h"

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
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

} // namespace

CChartCtrl::CChartCtrl(QWidget* parent) : QWidget(parent)
{
    m_Chart = new QChart();
    m_Chart->legend()->hide();
    m_Chart->setMargins(QMargins(4, 4, 4, 4));
    m_View = new QChartView(m_Chart, this);
    m_View->setRenderHint(QPainter::Antialiasing);
    m_View->viewport()->installEventFilter(this);
    // The drawn lines are thinned to the plot's pixels: a new plot size or
    // range means drawing them anew.
    connect(m_Chart, &QChart::plotAreaChanged, this, [this] {
        QMetaObject::invokeMethod(this, [this] { Synchronise(); }, Qt::QueuedConnection);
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
        if (!m_bDrawQueued) {
            m_bDrawQueued = true;
            tvpace::AtNextFrame(this, [this] {
                m_bDrawQueued = false;
                Synchronise();
                m_View->viewport()->update();
            });
        }
        return;
    }
    // A hidden chart (a graph switched off, or a window not shown yet) is
    // brought up to date when it is shown, printed or looked at: a run feeds
    // hidden graphs as often as shown ones.
    m_bStale = true;
}

void CChartCtrl::SynchroniseIfStale()
{
    if (!m_bStale)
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
    SynchroniseIfStale();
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

CChartLineSerie* CChartCtrl::GetSerie(unsigned id) const
{
    auto it = m_Series.find(id);
    return it == m_Series.end() ? nullptr : it->second.get();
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
    if (!m_View->isVisible() && size().isValid())
        m_Chart->resize(QSizeF(size()));
    const QRectF source = m_Chart->geometry();
    QRect target = plot;
    if (source.width() > 0 && source.height() > 0) {
        const double scale = std::min(plot.width() / source.width(), plot.height() / source.height());
        target.setSize(QSize(int(source.width() * scale), int(source.height() * scale)));
    }
    m_Chart->scene()->render(&painter, target, source);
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
        if (qaxis->titleText() != axis->GetLabelText())
            qaxis->setTitleText(axis->GetLabelText());
    }

    // Series.
    for (auto it = m_QSeries.begin(); it != m_QSeries.end();) {
        if (!m_Series.count(it->first)) {
            m_Chart->removeSeries(it->second);
            delete it->second;
            it = m_QSeries.erase(it);
        } else {
            ++it;
        }
    }
    QValueAxis* horizontal = m_QAxes[1] ? m_QAxes[1] : m_QAxes[3];
    QValueAxis* vertical = m_QAxes[0] ? m_QAxes[0] : m_QAxes[2];
    const QRectF grid = DrawingGrid();
    for (const auto& [id, serie] : m_Series) {
        QLineSeries*& qs = m_QSeries[id];
        if (!qs) {
            qs = new QLineSeries();
            m_Chart->addSeries(qs);
        }
        for (QAbstractAxis* a : qs->attachedAxes())
            if (a != horizontal && a != vertical)
                qs->detachAxis(a);
        if (horizontal && !qs->attachedAxes().contains(horizontal))
            qs->attachAxis(horizontal);
        if (vertical && !qs->attachedAxes().contains(vertical))
            qs->attachAxis(vertical);
        QPen pen(ColorOf(serie->GetColor()));
        pen.setWidth(serie->GetWidth());
        if (qs->pen() != pen)
            qs->setPen(pen);
        if (UpdateDrawnLine(*serie, m_Drawn[id], grid))
            qs->replace(m_Drawn[id].Points);
    }
    for (auto it = m_Drawn.begin(); it != m_Drawn.end();)
        it = m_Series.count(it->first) ? std::next(it) : m_Drawn.erase(it);

    // Title.
    QStringList lines;
    if (m_Title.IsVisible())
        for (const QString& line : m_Title.Lines())
            lines.append(line.toHtmlEscaped());
    const QString title = lines.join(QStringLiteral("<br>"));
    if (m_Chart->title() != title)
        m_Chart->setTitle(title);
}

QRectF CChartCtrl::DrawingGrid() const
{
    // One cell per device pixel of the plot at the current axis ranges; an
    // empty grid (a chart never laid out) thins nothing.
    const QRectF area = m_Chart->plotArea();
    const double dpr = m_View->devicePixelRatioF();
    if (area.width() < 1 || area.height() < 1)
        return {};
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
    if (xhi <= xlo || yhi <= ylo)
        return {};
    return QRectF(xlo, ylo, (xhi - xlo) / (area.width() * dpr), (yhi - ylo) / (area.height() * dpr));
}

bool CChartCtrl::UpdateDrawnLine(const CChartLineSerie& serie, DrawnLine& line, const QRectF& grid)
{
    const QVector<QPointF>& points = serie.Points();
    const bool startOver = line.Revision != serie.Revision() || line.Grid != grid || line.Synced > points.size();
    if (startOver) {
        line.Revision = serie.Revision();
        line.Grid = grid;
        line.Synced = 0;
        line.Points.clear();
    } else if (line.Synced == points.size()) {
        return false;
    }
    const bool thin = !grid.isEmpty();
    for (qsizetype i = line.Synced; i < points.size(); ++i) {
        const QPointF& p = points[i];
        if (thin) {
            const double cx = std::floor((p.x() - grid.x()) / grid.width());
            const double cy = std::floor((p.y() - grid.y()) / grid.height());
            const qint64 kx = std::isfinite(cx) ? qint64(std::clamp(cx, -1e15, 1e15)) : 0;
            const qint64 ky = std::isfinite(cy) ? qint64(std::clamp(cy, -1e15, 1e15)) : 0;
            // A point on the pixel of the point drawn before it adds nothing.
            if (!line.Points.isEmpty() && kx == line.LastCellX && ky == line.LastCellY)
                continue;
            line.LastCellX = kx;
            line.LastCellY = ky;
        }
        line.Points.append(p);
    }
    line.Synced = points.size();
    return true;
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
