#include "platform/splitter/SplitterWnd.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QScrollBar>
#include <QStyle>
#include <qdrawutil.h>

#include <algorithm>

CSplitterWnd::CSplitterWnd(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Splitter"));
    setMouseTracking(true);
}

CSplitterWnd::~CSplitterWnd() = default;

bool CSplitterWnd::CreateDynamic(int maxRows, int maxCols, QSize minPane, PaneFactory factory, QWidget* firstPane)
{
    if (m_nRows != 0 || !firstPane || maxRows < 1 || maxRows > 2 || maxCols < 1 || maxCols > 2)
        return false;
    m_nMaxRows = maxRows;
    m_nMaxCols = maxCols;
    m_MinPane = minPane;
    m_Factory = std::move(factory);
    m_nRows = 1;
    m_nCols = 1;
    m_VScroll[0] = MakeScrollBar(Qt::Vertical);
    m_HScroll[0] = MakeScrollBar(Qt::Horizontal);
    AddPane(firstPane, 0, 0);
    m_pActive = firstPane;
    Layout();
    return true;
}

QScrollBar* CSplitterWnd::MakeScrollBar(Qt::Orientation orientation)
{
    auto* bar = new QScrollBar(orientation, this);
    bar->setRange(0, 0);
    bar->setEnabled(false);
    bar->show();
    return bar;
}

QWidget* CSplitterWnd::GetPane(int row, int col) const
{
    if (row < 0 || row >= m_nRows || col < 0 || col >= m_nCols)
        return nullptr;
    return m_Panes[row][col];
}

int CSplitterWnd::PaneId(const QWidget* pane) const
{
    for (int r = 0; r < m_nRows; ++r)
        for (int c = 0; c < m_nCols; ++c)
            if (pane && m_Panes[r][c] == pane)
                return IdFromRowCol(r, c);
    return 0;
}

QList<QWidget*> CSplitterWnd::Panes() const
{
    QList<QWidget*> panes;
    for (int r = 0; r < m_nRows; ++r)
        for (int c = 0; c < m_nCols; ++c)
            if (m_Panes[r][c])
                panes.append(m_Panes[r][c]);
    return panes;
}

void CSplitterWnd::SetActivePane(QWidget* pane)
{
    if (pane && PaneId(pane) == 0)
        return;
    if (pane && !pane->hasFocus() && isVisible())
        pane->setFocus(Qt::OtherFocusReason);
    if (pane == m_pActive)
        return;
    QWidget* before = m_pActive;
    m_pActive = pane;
    emit activePaneChanged(pane, before);
}

// ---- geometry --------------------------------------------------------------

int CSplitterWnd::ScrollExtent() const { return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this); }

QRect CSplitterWnd::PaneArea() const
{
    const int s = ScrollExtent();
    return QRect(0, 0, std::max(0, width() - s), std::max(0, height() - s));
}

int CSplitterWnd::RowHeight(int row) const
{
    const int total = PaneArea().height();
    if (m_nRows < 2)
        return total;
    return std::max(0, row == 0 ? m_nRow0 : total - m_nRow0 - kBar);
}

int CSplitterWnd::ColWidth(int col) const
{
    const int total = PaneArea().width();
    if (m_nCols < 2)
        return total;
    return std::max(0, col == 0 ? m_nCol0 : total - m_nCol0 - kBar);
}

QRect CSplitterWnd::RowSplitBoxRect() const
{
    if (m_nRows == 0 || m_nRows >= m_nMaxRows)
        return QRect();
    return QRect(width() - ScrollExtent(), 0, ScrollExtent(), kSplitBox);
}

QRect CSplitterWnd::ColumnSplitBoxRect() const
{
    if (m_nCols == 0 || m_nCols >= m_nMaxCols)
        return QRect();
    return QRect(0, height() - ScrollExtent(), kSplitBox, ScrollExtent());
}

QRect CSplitterWnd::RowBarRect() const { return m_nRows == 2 ? QRect(0, m_nRow0, width(), kBar) : QRect(); }

QRect CSplitterWnd::ColumnBarRect() const { return m_nCols == 2 ? QRect(m_nCol0, 0, kBar, height()) : QRect(); }

void CSplitterWnd::Layout()
{
    if (m_nRows == 0)
        return;
    const int s = ScrollExtent();
    const QRect area = PaneArea();
    // A window made smaller keeps its bars inside.
    if (m_nRows == 2)
        m_nRow0 = std::clamp(m_nRow0, 0, std::max(0, area.height() - kBar));
    if (m_nCols == 2)
        m_nCol0 = std::clamp(m_nCol0, 0, std::max(0, area.width() - kBar));
    const int rowTop[2] = {0, m_nRow0 + kBar};
    const int colLeft[2] = {0, m_nCol0 + kBar};
    for (int r = 0; r < m_nRows; ++r)
        for (int c = 0; c < m_nCols; ++c)
            if (QWidget* pane = m_Panes[r][c])
                pane->setGeometry(colLeft[c], rowTop[r], ColWidth(c), RowHeight(r));
    for (int r = 0; r < m_nRows; ++r) {
        const int box = (r == 0 && m_nRows < m_nMaxRows) ? kSplitBox : 0;
        m_VScroll[r]->setGeometry(width() - s, rowTop[r] + box, s, std::max(0, RowHeight(r) - box));
    }
    for (int c = 0; c < m_nCols; ++c) {
        const int box = (c == 0 && m_nCols < m_nMaxCols) ? kSplitBox : 0;
        m_HScroll[c]->setGeometry(colLeft[c] + box, height() - s, std::max(0, ColWidth(c) - box), s);
    }
    update();
}

void CSplitterWnd::resizeEvent(QResizeEvent*) { Layout(); }

void CSplitterWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    for (const QRect& r : {RowSplitBoxRect(), ColumnSplitBoxRect(), RowBarRect(), ColumnBarRect()})
        if (!r.isEmpty())
            qDrawShadePanel(&p, r, palette(), false, 1, &palette().button());
}

// ---- panes -----------------------------------------------------------------

void CSplitterWnd::AddPane(QWidget* pane, int row, int col)
{
    m_Panes[row][col] = pane;
    if (pane->parentWidget() != this)
        pane->setParent(this);
    pane->installEventFilter(this);
    pane->show();
}

QWidget* CSplitterWnd::MakePane(QWidget* source)
{
    QWidget* pane = m_Factory ? m_Factory(source) : nullptr;
    if (pane && pane->parentWidget() != this)
        pane->setParent(this);
    return pane;
}

void CSplitterWnd::ClosePane(QWidget* pane)
{
    if (!pane)
        return;
    emit paneClosing(pane);
    pane->removeEventFilter(this);
    pane->hide();
    // Deleted from the event loop: the pane may be on the stack below us.
    pane->deleteLater();
}

bool CSplitterWnd::SplitRow(int y)
{
    if (m_nRows == 0 || m_nRows >= m_nMaxRows)
        return false;
    const int row0 = y - kBar / 2;
    if (row0 < m_MinPane.height() || PaneArea().height() - row0 - kBar < m_MinPane.height())
        return false;
    std::array<QWidget*, 2> made{};
    for (int c = 0; c < m_nCols; ++c) {
        made[c] = MakePane(m_Panes[0][c]);
        if (!made[c]) {
            for (QWidget* w : made)
                delete w;
            return false;
        }
    }
    m_nRow0 = row0;
    m_nRows = 2;
    m_VScroll[1] = MakeScrollBar(Qt::Vertical);
    for (int c = 0; c < m_nCols; ++c)
        AddPane(made[c], 1, c);
    Layout();
    for (int c = 0; c < m_nCols; ++c)
        emit paneCreated(made[c], m_Panes[0][c]);
    return true;
}

bool CSplitterWnd::SplitColumn(int x)
{
    if (m_nCols == 0 || m_nCols >= m_nMaxCols)
        return false;
    const int col0 = x - kBar / 2;
    if (col0 < m_MinPane.width() || PaneArea().width() - col0 - kBar < m_MinPane.width())
        return false;
    std::array<QWidget*, 2> made{};
    for (int r = 0; r < m_nRows; ++r) {
        made[r] = MakePane(m_Panes[r][0]);
        if (!made[r]) {
            for (QWidget* w : made)
                delete w;
            return false;
        }
    }
    m_nCol0 = col0;
    m_nCols = 2;
    m_HScroll[1] = MakeScrollBar(Qt::Horizontal);
    for (int r = 0; r < m_nRows; ++r)
        AddPane(made[r], r, 1);
    Layout();
    for (int r = 0; r < m_nRows; ++r)
        emit paneCreated(made[r], m_Panes[r][0]);
    return true;
}

void CSplitterWnd::DeleteRow(int row)
{
    if (m_nRows < 2 || row < 0 || row > 1)
        return;
    const int keep = 1 - row;
    QWidget* active = m_pActive;
    int activeCol = 0;
    for (int c = 0; c < m_nCols; ++c)
        if (m_Panes[row][c] == active)
            activeCol = c;
    const bool activeGoes = std::find(m_Panes[row].begin(), m_Panes[row].end(), active) != m_Panes[row].end();
    const std::array<QWidget*, 2> going = m_Panes[row];
    m_Panes[0] = m_Panes[keep];
    m_Panes[1] = {};
    m_nRows = 1;
    delete m_VScroll[1];
    m_VScroll[1] = nullptr;
    if (activeGoes)
        m_pActive = nullptr;
    m_bRemoving = true;
    for (QWidget* pane : going)
        ClosePane(pane);
    m_bRemoving = false;
    Layout();
    if (activeGoes) {
        m_pActive = active; // reported as the one before
        SetActivePane(m_Panes[0][activeCol]);
    }
}

void CSplitterWnd::DeleteColumn(int col)
{
    if (m_nCols < 2 || col < 0 || col > 1)
        return;
    const int keep = 1 - col;
    QWidget* active = m_pActive;
    int activeRow = -1;
    for (int r = 0; r < m_nRows; ++r)
        if (m_Panes[r][col] == active)
            activeRow = r;
    std::array<QWidget*, 2> going{};
    for (int r = 0; r < 2; ++r) {
        going[r] = m_Panes[r][col];
        m_Panes[r][0] = m_Panes[r][keep];
        m_Panes[r][1] = nullptr;
    }
    m_nCols = 1;
    delete m_HScroll[1];
    m_HScroll[1] = nullptr;
    if (activeRow >= 0)
        m_pActive = nullptr;
    m_bRemoving = true;
    for (QWidget* pane : going)
        ClosePane(pane);
    m_bRemoving = false;
    Layout();
    if (activeRow >= 0) {
        m_pActive = active;
        SetActivePane(m_Panes[activeRow][0]);
    }
}

bool CSplitterWnd::eventFilter(QObject* watched, QEvent* e)
{
    // While panes go, the focus passing on from a hidden pane is no choice of the user's.
    if (!m_bRemoving && (e->type() == QEvent::FocusIn || e->type() == QEvent::MouseButtonPress)) {
        if (auto* pane = qobject_cast<QWidget*>(watched); pane && PaneId(pane) != 0)
            SetActivePane(pane);
    }
    return QWidget::eventFilter(watched, e);
}

// ---- tracking --------------------------------------------------------------

int CSplitterWnd::HitTest(const QPoint& p) const
{
    int hit = None;
    if (RowSplitBoxRect().contains(p) || RowBarRect().contains(p))
        hit |= TrackRow;
    if (ColumnSplitBoxRect().contains(p) || ColumnBarRect().contains(p))
        hit |= TrackCol;
    return hit;
}

void CSplitterWnd::ShowTracker(const QPoint& p)
{
    const QRect area = PaneArea();
    if (m_nTracking & TrackRow) {
        if (!m_pRowTracker)
            m_pRowTracker = new QRubberBand(QRubberBand::Line, this);
        m_pRowTracker->setGeometry(0, std::clamp(p.y(), 0, area.height()) - kBar / 2, area.width(), kBar);
        m_pRowTracker->show();
        m_pRowTracker->raise();
    }
    if (m_nTracking & TrackCol) {
        if (!m_pColTracker)
            m_pColTracker = new QRubberBand(QRubberBand::Line, this);
        m_pColTracker->setGeometry(std::clamp(p.x(), 0, area.width()) - kBar / 2, 0, kBar, area.height());
        m_pColTracker->show();
        m_pColTracker->raise();
    }
}

void CSplitterWnd::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || m_nTracking != None) {
        QWidget::mousePressEvent(e);
        return;
    }
    const QPoint p = e->position().toPoint();
    m_nTracking = HitTest(p);
    m_bFromSplitBox = RowSplitBoxRect().contains(p) || ColumnSplitBoxRect().contains(p);
    if (m_nTracking != None)
        ShowTracker(p);
}

void CSplitterWnd::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    if (m_nTracking != None) {
        ShowTracker(p);
        return;
    }
    switch (HitTest(p)) {
    case TrackRow: setCursor(Qt::SplitVCursor); break;
    case TrackCol: setCursor(Qt::SplitHCursor); break;
    case TrackRow | TrackCol: setCursor(Qt::SizeAllCursor); break;
    default: unsetCursor(); break;
    }
}

void CSplitterWnd::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || m_nTracking == None) {
        QWidget::mouseReleaseEvent(e);
        return;
    }
    EndTracking(e->position().toPoint());
}

void CSplitterWnd::EndTracking(const QPoint& p)
{
    const int tracking = m_nTracking;
    m_nTracking = None;
    if (m_pRowTracker)
        m_pRowTracker->hide();
    if (m_pColTracker)
        m_pColTracker->hide();
    const QRect area = PaneArea();
    if (tracking & TrackRow) {
        if (m_bFromSplitBox) {
            SplitRow(p.y());
        } else {
            const int row0 = p.y() - kBar / 2;
            if (row0 < m_MinPane.height())
                DeleteRow(0);
            else if (area.height() - row0 - kBar < m_MinPane.height())
                DeleteRow(1);
            else
                m_nRow0 = row0;
        }
    }
    if (tracking & TrackCol) {
        if (m_bFromSplitBox) {
            SplitColumn(p.x());
        } else {
            const int col0 = p.x() - kBar / 2;
            if (col0 < m_MinPane.width())
                DeleteColumn(0);
            else if (area.width() - col0 - kBar < m_MinPane.width())
                DeleteColumn(1);
            else
                m_nCol0 = col0;
        }
    }
    Layout();
}
