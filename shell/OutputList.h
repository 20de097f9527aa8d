#pragma once
// One list of the output pane: single-column text lines, with the menu
// "&Copy", "&Clear", "&Hide". A line is stored as it is added; the lines
// added during one frame period (tvpace) reach the view together, so that a
// flood of status lines costs one insertion and one scroll per frame rather
// than per line; reading the list takes the waiting lines in first.
//
// The view keeps nothing per row: rows are of one height and scroll a row at
// a time, so adding lines, scrolling and painting cost the same with ten
// lines as with ten million (Qt's own list and tree views lay every row out
// again when rows are added at the root). The column is as wide as the widest
// line.

#include "shell/OutputLineModel.h"

#include <QAbstractItemView>
#include <QMenu>
#include <QPointer>

class COutputWnd;

class COutputList : public QAbstractItemView {
    Q_OBJECT
public:
    COutputList(COutputWnd* pane, int id, QWidget* parent = nullptr);

    int GetDlgCtrlID() const { return m_CtrlId; }
    // Appends a line; the list scrolls to it.
    void AddString(const QString& text);
    void ResetContent();
    int GetCount() const;
    QString GetText(int index) const;
    // Hands the waiting lines to the view now.
    void FlushPending() const;

    // Commands of the list's menu.
    void OnCopy();
    void OnClear() { ResetContent(); }
    void OnHide();
    void OnContextMenu(const QPoint& globalPos);
    // The menu last shown (null until then), for the tests.
    QMenu* GetContextMenu() const { return m_Menu; }

    // The first row shown at the top and how many rows fit whole.
    int FirstVisibleRow() const;
    int VisibleRowCount() const;
    int RowHeight() const;

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int RowAtY(int y) const;
    // The bars' ranges after lines were added.
    void GrowRange();
    int ColumnWidth() const;

    COutputWnd* m_Pane;
    int m_CtrlId;
    QPointer<QMenu> m_Menu;
    COutputLineModel* m_Lines;
    int m_nLongest = 0;             // characters of the longest line so far
    int m_nColumnWidth = 0;         // pixels of the widest line so far
    mutable int m_nRowHeight = 0;   // 0: not measured for the current font
    mutable bool m_bFlushQueued = false;
};
