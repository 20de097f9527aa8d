/*
 * Implements a single-column list view over a COutputLineModel that keeps no layout per row. Every
 * row has the height the style gives one line of text, the vertical bar counts rows rather than
 * pixels, and the horizontal bar spans the widest line measured so far. AddString stores a line
 * and queues at most one FlushPending per frame through tvpace. FlushPending publishes the waiting
 * lines, grows the bars' ranges and scrolls to the bottom, and GetCount and GetText flush first so
 * readers see lines added in this frame. Geometry, hit testing, selection and painting all derive
 * from FirstVisibleRow, which is the vertical bar's value, and RowHeight.
 */
#include "shell/OutputList.h"

#include "platform/msgbox/MessageBoxService.h"
#include "platform/ribbon/CommandIds.h"
#include "platform/threadmsg/FramePacer.h"
#include "shell/OutputWnd.h"

#include <QContextMenuEvent>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <climits>

namespace {

// Carried as the data of the menu's Clear action, beside the ids from CommandIds.h; the actions
// themselves run the slots they are connected to.
constexpr int ID_EDIT_CLEAR = 57632;

} // namespace

COutputList::COutputList(COutputWnd* pane, int id, QWidget* parent)
    : QAbstractItemView(parent), m_Pane(pane), m_CtrlId(id), m_Lines(new COutputLineModel(this))
{
    // The view is the model's parent, and visualRect and scrollTo reject indices of any other
    // model.
    setModel(m_Lines);
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // FirstVisibleRow, scrollContentsBy and the ranges set in updateGeometries all treat the
    // vertical bar's value as a row number, not a pixel offset.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

// ---- lines ------------------------------------------------------------------------

void COutputList::AddString(const QString& text)
{
    // Only a line longer than every earlier one is measured.
    if (text.size() > m_nLongest) {
        m_nLongest = int(text.size());
        // Measuring only on a new longest character count keeps horizontalAdvance off most lines;
        // a longer line can still be narrower in pixels, so the width only grows through max.
        // Example: a 200-pixel line gives 200 * 11 / 10 + 16 = 236 pixels of column.
        m_nColumnWidth = std::max(m_nColumnWidth, fontMetrics().horizontalAdvance(text) * 11 / 10 + 16);
    }
    m_Lines->Add(text);
    // However many lines arrive in one frame, only the first queues a flush; the flag stays set
    // until FlushPending clears it.
    if (m_bFlushQueued)
        return;
    m_bFlushQueued = true;
    tvpace::AtNextFrame(this, [this] { FlushPending(); });
}

void COutputList::FlushPending() const
{
    // Cleared before publishing, so a line added afterwards queues a new flush. When GetCount or
    // GetText flushes first, the frame callback still queued finds nothing to publish and returns.
    m_bFlushQueued = false;
    if (!m_Lines->Publish())
        return;
    // The method is const so that the const readers can flush, but changing the bars and the
    // scroll position needs the non-const object.
    auto* self = const_cast<COutputList*>(this);
    // The bar's maximum must already include the new rows before scrollToBottom, or the scroll
    // would stop at the old last row.
    self->GrowRange();
    self->scrollToBottom();
    viewport()->update();
}

void COutputList::ResetContent()
{
    // Both measures restart, so the next line is measured whatever its length.
    m_nLongest = 0;
    m_nColumnWidth = 0;
    m_Lines->Clear();
    // The bars go with the lines now rather than at the view's next layout.
    updateGeometries();
}

int COutputList::GetCount() const
{
    // A line added in this frame is published first, so it already counts.
    FlushPending();
    return m_Lines->rowCount();
}

QString COutputList::GetText(int index) const
{
    FlushPending();
    return m_Lines->Line(index);
}

// ---- menu -------------------------------------------------------------------------

void COutputList::OnCopy() { AfxMessageBox(QStringLiteral("Copy output"), MB_OK); }

void COutputList::OnHide()
{
    if (!m_Pane)
        return;
    // The command hides the pane only when the pane sits directly in a main window; focus moves to
    // that frame first, so it does not stay on a widget being hidden.
    auto* frame = qobject_cast<QMainWindow*>(m_Pane->parentWidget());
    if (!frame)
        return;
    frame->setFocus();
    m_Pane->hide();
}

void COutputList::OnContextMenu(const QPoint& globalPos)
{
    // At most one menu lives at a time; the QPointer is null once Qt has destroyed the old menu,
    // and deleting null does nothing.
    delete m_Menu.data();
    m_Menu = new QMenu(this);
    QAction* copy = m_Menu->addAction(QStringLiteral("&Copy"), this, &COutputList::OnCopy);
    copy->setData(ID_EDIT_COPY);
    QAction* clear = m_Menu->addAction(QStringLiteral("&Clear"), this, &COutputList::OnClear);
    clear->setData(ID_EDIT_CLEAR);
    m_Menu->addSeparator();
    QAction* hideAction = m_Menu->addAction(QStringLiteral("&Hide"), this, &COutputList::OnHide);
    hideAction->setData(ID_VIEW_OUTPUTWND);
    m_Menu->popup(globalPos);
    setFocus();
}

void COutputList::contextMenuEvent(QContextMenuEvent* event)
{
    OnContextMenu(event->globalPos());
    event->accept();
}

// ---- geometry ---------------------------------------------------------------------

int COutputList::RowHeight() const
{
    // Measured on first use and cached until changeEvent resets it to 0. The result is at least 1,
    // so RowAtY and VisibleRowCount never divide by zero.
    if (m_nRowHeight <= 0) {
        // What the item delegate would ask the style for a line of text.
        QStyleOptionViewItem option;
        option.initFrom(this);
        option.font = font();
        option.fontMetrics = fontMetrics();
        option.features = QStyleOptionViewItem::HasDisplay;
        // Sample text with a tall capital and a descender, so the measured height fits any line.
        option.text = QStringLiteral("Xg");
        option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        m_nRowHeight = std::max(1, style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height());
    }
    return m_nRowHeight;
}

// The bar's range is set in rows by updateGeometries and GrowRange, so its value is the top row's
// number.
int COutputList::FirstVisibleRow() const { return verticalScrollBar()->value(); }

// Whole rows only, and at least 1: a 100-pixel viewport with 18-pixel rows gives 5.
int COutputList::VisibleRowCount() const { return std::max(1, viewport()->height() / RowHeight()); }

// On short lines the column still spans the viewport, so hit testing, selection and painted rows
// cover the full visible width.
int COutputList::ColumnWidth() const { return std::max(m_nColumnWidth, viewport()->width()); }

int COutputList::RowAtY(int y) const
{
    // Rows above the top are negative, so that y < 0 never maps to the first row shown.
    const int h = RowHeight();
    // Example with h = 20 and first row 10: y from 0 to 19 gives row 10, y = -1 and y = -20 give
    // row 9, and y = -21 gives row 8. Plain division would map -1 to -19 to row 10.
    return FirstVisibleRow() + (y >= 0 ? y / h : -((-y + h - 1) / h));
}

void COutputList::updateGeometries()
{
    const int rows = m_Lines->rowCount();
    const int visible = VisibleRowCount();
    QScrollBar* bar = verticalScrollBar();
    // A list showing its last line goes on showing it when fewer rows fit
    // (the horizontal bar appearing under a long line, a smaller pane).
    const bool atEnd = bar->value() == bar->maximum();
    bar->setSingleStep(1);
    bar->setPageStep(visible);
    // The range ends where the last row sits at the bottom: 100 rows with 5 visible give 0 to 95.
    bar->setRange(0, std::max(0, rows - visible));
    if (atEnd)
        bar->setValue(bar->maximum());
    // An arrow step moves two average characters sideways.
    horizontalScrollBar()->setSingleStep(std::max(1, fontMetrics().averageCharWidth() * 2));
    horizontalScrollBar()->setPageStep(std::max(1, viewport()->width()));
    // Only the excess of the widest line over the viewport scrolls; when every line fits, the
    // range is 0 and the bar, shown as needed, goes away.
    horizontalScrollBar()->setRange(0, std::max(0, m_nColumnWidth - viewport()->width()));
    QAbstractItemView::updateGeometries();
}

void COutputList::GrowRange()
{
    // The scroll area hears of every change of a bar's range through a queued
    // call that lays its children out again and so repaints the whole list
    // once more, outside the frame. Lines only ever make the range longer,
    // which changes what the area shows only when the bar appears: the area
    // is told of that one change alone.
    QScrollBar* bar = verticalScrollBar();
    const int last = std::max(0, m_Lines->rowCount() - VisibleRowCount());
    if (last != bar->maximum()) {
        const bool shown = bar->maximum() > bar->minimum();
        // Signals are blocked only when the bar was already shown and its range grows. The first
        // appearance (minimum equal to maximum before) and any shrink still reach the scroll area,
        // so it can lay the bar out.
        const QSignalBlocker quiet(shown && last > bar->maximum() ? bar : nullptr);
        bar->setRange(0, last);
    }
    // A longer line than any before widens the column (seldom).
    horizontalScrollBar()->setRange(0, std::max(0, m_nColumnWidth - viewport()->width()));
}

int COutputList::horizontalOffset() const { return horizontalScrollBar()->value(); }

int COutputList::verticalOffset() const
{
    // Row number times row height exceeds int for millions of rows, so the product is taken in 64
    // bits and capped at INT_MAX.
    return int(std::min<qint64>(INT_MAX, qint64(FirstVisibleRow()) * RowHeight()));
}

QRect COutputList::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != m_Lines)
        return {};
    const qint64 y = qint64(index.row() - FirstVisibleRow()) * RowHeight();
    // A row far outside the viewport gets an empty rectangle rather than a coordinate that later
    // arithmetic on the rectangle could overflow.
    if (y < INT_MIN / 2 || y > INT_MAX / 2)
        return {};
    return QRect(-horizontalOffset(), int(y), ColumnWidth(), RowHeight());
}

QModelIndex COutputList::indexAt(const QPoint& point) const
{
    const int row = RowAtY(point.y());
    // Rows outside the list and points past the column's right edge hit no index.
    if (row < 0 || row >= m_Lines->rowCount() || point.x() + horizontalOffset() >= ColumnWidth())
        return {};
    return m_Lines->index(row, 0);
}

void COutputList::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid() || index.model() != m_Lines)
        return;
    const int row = index.row();
    const int first = FirstVisibleRow();
    const int visible = VisibleRowCount();
    int top = first;
    // Example: row 50 with first 10 and 20 rows visible gives EnsureVisible a top of 31, showing
    // rows 31 to 50. A row already on screen leaves the top unchanged.
    switch (hint) {
    case EnsureVisible:
        if (row < first)
            top = row;
        else if (row >= first + visible)
            top = row - visible + 1;
        break;
    case PositionAtTop:
        top = row;
        break;
    case PositionAtBottom:
        top = row - visible + 1;
        break;
    case PositionAtCenter:
        top = row - visible / 2;
        break;
    }
    // The slider clamps the value to its range, so a negative top, as PositionAtCenter gives near
    // the start, shows row 0.
    verticalScrollBar()->setValue(top);
}

QModelIndex COutputList::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    const int rows = m_Lines->rowCount();
    if (rows == 0)
        return {};
    const QModelIndex current = currentIndex();
    // With no current row, MoveUp and MoveDown both reach row 0, and MovePageDown reaches row
    // visible - 1.
    const int row = current.isValid() ? current.row() : -1;
    int next = row;
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        next = row < 0 ? 0 : row - 1;
        break;
    case MoveDown:
    case MoveNext:
        next = row + 1;
        break;
    case MovePageUp:
        next = row - VisibleRowCount();
        break;
    case MovePageDown:
        next = row + VisibleRowCount();
        break;
    case MoveHome:
        next = 0;
        break;
    case MoveEnd:
        next = rows - 1;
        break;
    case MoveLeft:
    case MoveRight:
        // One column: the keys scroll the long lines sideways.
        horizontalScrollBar()->triggerAction(cursorAction == MoveLeft ? QAbstractSlider::SliderSingleStepSub
                                                                      : QAbstractSlider::SliderSingleStepAdd);
        return current;
    }
    // Every move is clamped into 0 to rows - 1, so paging past either end stops at the first or
    // last row.
    return m_Lines->index(std::clamp(next, 0, rows - 1), 0);
}

void COutputList::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    const int rows = m_Lines->rowCount();
    const QRect r = rect.normalized();
    const int top = std::max(0, RowAtY(r.top()));
    const int bottom = std::min(rows - 1, RowAtY(r.bottom()));
    // A rectangle dragged beyond the list is clamped to its rows. An empty list, an empty range or
    // a start past the column passes an empty selection with the same command, so ClearAndSelect
    // still clears.
    if (rows == 0 || top > bottom || r.left() + horizontalOffset() >= ColumnWidth()) {
        selectionModel()->select(QItemSelection(), command);
        return;
    }
    selectionModel()->select(QItemSelection(m_Lines->index(top, 0), m_Lines->index(bottom, 0)), command);
}

QRegion COutputList::visualRegionForSelection(const QItemSelection& selection) const
{
    const int first = FirstVisibleRow();
    // One past the last whole row, which takes in a partly shown row at the bottom.
    const int last = first + VisibleRowCount();
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        const int top = std::max(range.top(), first);
        const int bottom = std::min(range.bottom(), last);
        if (top > bottom)
            continue;
        const QRect a = visualRect(m_Lines->index(top, 0));
        const QRect b = visualRect(m_Lines->index(bottom, 0));
        // A range is contiguous, so one rectangle from its first shown row to its last covers it.
        region += a.united(b);
    }
    return region;
}

void COutputList::scrollContentsBy(int dx, int dy)
{
    // Vertical steps are rows, not pixels: draw the rows anew.
    if (dy != 0)
        viewport()->update();
    else
        viewport()->scroll(dx, 0);
}

void COutputList::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // The row height is measured again for the new font or style before the bars' ranges are
        // recomputed in rows.
        m_nRowHeight = 0;
        updateGeometries();
    }
    QAbstractItemView::changeEvent(event);
}

// ---- painting ---------------------------------------------------------------------

void COutputList::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const int rows = m_Lines->rowCount();
    const int h = RowHeight();
    const int first = FirstVisibleRow();
    const int top = std::max(first, RowAtY(event->rect().top()));
    // Only rows meeting the damaged rectangle are painted; the bottom is clamped to the last line,
    // so an empty or short list paints nothing below it.
    const int bottom = std::min(rows - 1, RowAtY(event->rect().bottom()));
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex current = currentIndex();
    const bool focused = hasFocus();
    QItemSelectionModel* selection = selectionModel();
    for (int row = top; row <= bottom; ++row) {
        const QModelIndex index = m_Lines->index(row, 0);
        QStyleOptionViewItem item = option;
        // The rectangle comes from the row's offset to the top row, as in visualRect, so painting
        // and hit testing agree.
        item.rect = QRect(-horizontalOffset(), (row - first) * h, ColumnWidth(), h);
        item.index = index;
        if (selection && selection->isSelected(index))
            item.state |= QStyle::State_Selected;
        if (focused && index == current)
            item.state |= QStyle::State_HasFocus;
        itemDelegate()->paint(&painter, item, index);
    }
}
