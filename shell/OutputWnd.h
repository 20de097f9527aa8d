#pragma once
// The docking pane "Operation Output Window": a tab control with the Status
// list, the "Real Time Graphs " page that hosts the graph windows, the
// Results list and the Errors list. The pane owns the ordered array of hosted
// graph windows; a graph index everywhere in the program is a 0-based
// position in that array. Graphs are driven only by dispatch id.

#include "platform/com/Com.h"

#include "shell/OutputList.h"

#include <QDockWidget>
#include <QPointer>

#include <vector>

#include <QMenu>
class QTabWidget;

class COutputWnd : public QDockWidget {
    Q_OBJECT
public:
    // Command ids of the graph menu.
    enum { ID_GRAPH_PRINT = 32856, ID_GRAPH_SAVEASIMAGE = 32857 };
    // Tab pages in order.
    enum Page { StatusPage = 0, GraphPage = 1, ResultsPage = 2, ErrorsPage = 3 };

    explicit COutputWnd(QWidget* parent = nullptr);
    ~COutputWnd() override;

    // Lists. The main frame appends to the Status list and empties any of the
    // three lists through these.
    COutputList* GetStatusList() const { return m_StatusList; }
    COutputList* GetErrorList() const { return m_ErrorList; }
    COutputList* GetResultList() const { return m_ResultList; }
    void AddOperationStatus(const QString& text);
    void AddError(const QString& text);
    void AddResult(const QString& text);

    QTabWidget* GetTabControl() const { return m_Tabs; }
    QWidget* GetGraphHostPage() const { return m_GraphHost; }
    void UpdateFonts();

    // Graphs.
    // Destroys every hosted graph window and empties the array.
    void ResetGraphs();
    // Appends count graphs of type 0 (2-D graph control) or 1 (3-D graph
    // control); false and nothing made when count is below 1.
    bool CreateGraphs(int32_t count, int32_t type);
    // Appends count windows of the kinds (0 plain chart, 1 3-D graph control);
    // false and nothing made when count is below 1 or the last kind is 0.
    bool CreateChartCtrls(int32_t count, const int32_t* kinds);
    // Titles and visibility of the 2-D graph at index; false (refused, nothing
    // changed) for an index outside the array.
    bool SetupGraph(int32_t index, const QString& title, const QString& xTitle, const QString& yTitle, bool show);
    // Places the visible graphs side by side.
    void LayoutGraphs();

    int32_t GetGraphCount() const { return static_cast<int32_t>(m_Graphs.size()); }
    // The window object at index (null outside the array or for an empty element).
    QWidget* GetGraph(int32_t index) const;
    // The dispatch interface of the graph control at index (not add-ref'd), null
    // when the element is outside the array, empty, a plain chart, or a wrapper
    // without a window.
    IDispatch* GetGraphDispatch(int32_t index) const;
    // Calls the graph at index by dispatch id; E_INVALIDARG outside the array,
    // E_FAIL when the element cannot be called.
    HRESULT InvokeGraph(int32_t index, DISPID dispid, WORD flags, std::vector<CComVariant> args = {},
                        VARIANT* result = nullptr);

    // Context menu over the graphs (screen co-ordinates) and its commands.
    void OnContextMenu(const QPoint& globalPos);
    int32_t GetClickedGraph() const { return m_nClickedGraph; }
    QMenu* GetGraphMenu() const { return m_GraphMenu; }
    // False when the clicked index lies outside the array (nothing printed).
    bool OnGraphPrint();
    void OnGraphSaveasimage();

protected:
    // The host page's rectangle where it is placed in the tab control.
    virtual QRect GetGraphHostRect() const;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Slot {
        int left, top, width, height;
    };
    std::vector<Slot> GraphSlots(int count) const;
    bool WidgetHasWindow(QWidget* graph) const;

    int32_t m_nClickedGraph = -1;
    QTabWidget* m_Tabs = nullptr;
    COutputList* m_StatusList = nullptr;
    COutputList* m_ErrorList = nullptr;
    COutputList* m_ResultList = nullptr;
    QWidget* m_GraphHost = nullptr;
    std::vector<QWidget*> m_Graphs;
    QPointer<QMenu> m_GraphMenu;
};
