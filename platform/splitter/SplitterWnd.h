#pragma once
// CSplitterWnd: a dynamic splitter of up to 2 x 2 panes. It starts with one
// pane; the user splits it by dragging a split box (the one at the top of the
// vertical scroll bar makes a second row, the one left of the horizontal
// scroll bar a second column) into the window, moves a bar by dragging it,
// and removes a row or column by dragging its bar so close to an edge that a
// pane would be smaller than the minimum size. Each row has a vertical scroll
// bar at the right, each column a horizontal one at the bottom (the panes
// here do not scroll, so the bars are disabled).
//
// New panes are made by a factory that is told the pane they are split from.
// The pane at (row, col) has the id 59648 + 16 * row + col; ids follow the
// position, so the panes of a removed first row or column take the ids of
// the first one. The splitter keeps the active pane: the one that last took
// the keyboard focus or a mouse button.

#include <QSize>
#include <QWidget>

#include <array>
#include <functional>

class QRubberBand;
class QScrollBar;

class CSplitterWnd : public QWidget {
    Q_OBJECT
public:
    // The class library's id of the first pane.
    enum { AFX_IDW_PANE_FIRST = 59648 };
    // Makes the widget of a new pane (parented by the splitter afterwards);
    // null refuses the split.
    using PaneFactory = std::function<QWidget*(QWidget* source)>;

    explicit CSplitterWnd(QWidget* parent = nullptr);
    ~CSplitterWnd() override;

    // Sets the splitter up with its first pane; maxRows and maxCols are 1 or 2.
    bool CreateDynamic(int maxRows, int maxCols, QSize minPane, PaneFactory factory, QWidget* firstPane);

    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    QWidget* GetPane(int row, int col) const;
    static int IdFromRowCol(int row, int col) { return AFX_IDW_PANE_FIRST + 16 * row + col; }
    // The id of a pane of this splitter; 0 for any other widget.
    int PaneId(const QWidget* pane) const;
    QList<QWidget*> Panes() const;

    QWidget* GetActivePane() const { return m_pActive; }
    void SetActivePane(QWidget* pane);

    // Splits with the new bar's middle at y (x) in the splitter's
    // co-ordinates; false when a pane would be below the minimum or the
    // splitter already has its rows (columns).
    bool SplitRow(int y);
    bool SplitColumn(int x);
    // Removes the panes of a row (column) of a split splitter.
    void DeleteRow(int row);
    void DeleteColumn(int col);

    // Where the user grabs (splitter co-ordinates; empty when absent).
    QRect RowSplitBoxRect() const;
    QRect ColumnSplitBoxRect() const;
    QRect RowBarRect() const;
    QRect ColumnBarRect() const;

    // Bar thickness and split-box length in pixels.
    static constexpr int kBar = 6;
    static constexpr int kSplitBox = 8;

signals:
    void paneCreated(QWidget* pane, QWidget* source);
    // Before the pane goes (it is deleted once control returns to the event loop).
    void paneClosing(QWidget* pane);
    void activePaneChanged(QWidget* now, QWidget* before);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    enum Track { None = 0, TrackRow = 1, TrackCol = 2 };

    int ScrollExtent() const;
    QRect PaneArea() const;
    // Pane heights (widths) for the current layout.
    int RowHeight(int row) const;
    int ColWidth(int col) const;
    void Layout();
    void AddPane(QWidget* pane, int row, int col);
    QWidget* MakePane(QWidget* source);
    void ClosePane(QWidget* pane);
    int HitTest(const QPoint& p) const;
    void ShowTracker(const QPoint& p);
    void EndTracking(const QPoint& p);
    QScrollBar* MakeScrollBar(Qt::Orientation orientation);

    int m_nMaxRows = 1;
    int m_nMaxCols = 1;
    int m_nRows = 0;
    int m_nCols = 0;
    QSize m_MinPane{10, 10};
    // Height of the first row and width of the first column while split.
    int m_nRow0 = 0;
    int m_nCol0 = 0;
    std::array<std::array<QWidget*, 2>, 2> m_Panes{};
    std::array<QScrollBar*, 2> m_VScroll{};
    std::array<QScrollBar*, 2> m_HScroll{};
    QWidget* m_pActive = nullptr;
    PaneFactory m_Factory;
    int m_nTracking = None;
    bool m_bFromSplitBox = false;
    bool m_bRemoving = false;
    QRubberBand* m_pRowTracker = nullptr;
    QRubberBand* m_pColTracker = nullptr;
};
