/*
 * Builds a dock pane of four tabs: three COutputList pages for status, results and errors, and a
 * page that hosts graph controls. The constructor sets the lists' font before adding their heading
 * lines. CreateGraphs and CreateChartCtrls append controls to m_Graphs in slots that GraphSlots
 * computes from the graph page's rectangle, and an event filter on that page runs LayoutGraphs
 * again on resize and show. Calls on a graph go through InvokeGraph by dispatch id, and a right
 * click on a shown graph records its index in m_nClickedGraph, which the print command reads.
 */
#include "shell/OutputWnd.h"

#include "graphs/GraphCtl3d.h"
#include "graphs/GraphCtrl2d.h"
#include "graphs/GraphCtrl2dx.h"
#include "platform/chartkit/ChartCtrl.h"
#include "platform/msgbox/MessageBoxService.h"

#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QMenu>
#include <QTabWidget>

#include <algorithm>

namespace {

// Dispatch ids of the graph controls that the pane calls.
constexpr DISPID DISPID_2D_TITLE = 8;
constexpr DISPID DISPID_2D_CREATESTANDARDAXIS = 15;
constexpr DISPID DISPID_2D_ENABLEREFERESH = 16;
constexpr DISPID DISPID_2D_CREATELINECHART = 17;
constexpr DISPID DISPID_2D_SETAXISTITLE = 24;
constexpr DISPID DISPID_2D_TITLEVISIBLE = 28;
constexpr DISPID DISPID_2D_PRINT = 30;
constexpr DISPID DISPID_3D_PRINT = 42;

// Wraps a LONG as a 32-bit integer variant for the dispatch calls below.
CComVariant I4(LONG v)
{
    CComVariant var;
    var.vt = VT_I4;
    var.lVal = v;
    return var;
}

} // namespace

// ---- COutputWnd -------------------------------------------------------------------

COutputWnd::COutputWnd(QWidget* parent) : QDockWidget(parent)
{
    setObjectName(QStringLiteral("OutputWnd"));
    setWindowTitle(QStringLiteral("Operation Output Window"));

    m_Tabs = new QTabWidget(this);
    m_Tabs->setTabPosition(QTabWidget::South);
    m_Tabs->setDocumentMode(true);
    m_Tabs->setTabsClosable(false);

    // The second argument is the control id that GetDlgCtrlID returns: 2 for status, 3 for errors,
    // 4 for results.
    m_StatusList = new COutputList(this, 2, m_Tabs);
    m_ErrorList = new COutputList(this, 3, m_Tabs);
    m_ResultList = new COutputList(this, 4, m_Tabs);
    m_GraphHost = new QWidget(m_Tabs);
    m_GraphHost->setObjectName(QStringLiteral("GraphHostPage"));
    // Resizes and shows of the graph page reach eventFilter.
    m_GraphHost->installEventFilter(this);

    // AddString measures a line with the list's font metrics, so the font is set before the
    // heading lines are added.
    UpdateFonts();

    m_Tabs->addTab(m_StatusList, QStringLiteral("Status "));
    m_Tabs->addTab(m_GraphHost, QStringLiteral("Real Time Graphs "));
    m_Tabs->addTab(m_ResultList, QStringLiteral("Results"));
    m_Tabs->addTab(m_ErrorList, QStringLiteral("Errors"));
    setWidget(m_Tabs);

    // These lines reach the view at the next frame, or earlier when a reader of the list flushes.
    m_StatusList->AddString(QStringLiteral("Operation Satus Window"));
    m_ErrorList->AddString(QStringLiteral("Error List Window"));
    m_ResultList->AddString(QStringLiteral("Result List Window"));
}

COutputWnd::~COutputWnd() { ResetGraphs(); }

void COutputWnd::AddOperationStatus(const QString& text) { m_StatusList->AddString(text); }
void COutputWnd::AddError(const QString& text) { m_ErrorList->AddString(text); }
void COutputWnd::AddResult(const QString& text) { m_ResultList->AddString(text); }

void COutputWnd::UpdateFonts()
{
    const QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    for (COutputList* list : {m_StatusList, m_ErrorList, m_ResultList})
        list->setFont(font);
}

QRect COutputWnd::GetGraphHostRect() const
{
    // Every page is placed in the same rectangle of the tab control, hidden
    // pages included, although only the shown page is resized at once.
    if (QWidget* stack = m_GraphHost->parentWidget())
        return stack->contentsRect();
    return m_GraphHost->geometry();
}

std::vector<COutputWnd::Slot> COutputWnd::GraphSlots(int count) const
{
    const QRect host = GetGraphHostRect();
    // No lower bound on the width: many graphs on a narrow page get none.
    const int w = host.width() / count - 2 * count;
    std::vector<Slot> places;
    for (int i = 0; i < count; ++i)
        places.push_back({host.left() + 2 + i * w, host.top(), w, host.height() - 5});
    return places;
}

bool COutputWnd::WidgetHasWindow(QWidget* graph) const
{
    if (!graph)
        return false;
    // A CGraphCtrlHost counts only once its window exists; any other non-null widget counts as
    // having one.
    if (auto* host = qobject_cast<CGraphCtrlHost*>(graph))
        return host->HasWindow();
    return true;
}

void COutputWnd::ResetGraphs()
{
    // Deleting each control also removes it from its parent page; the emptied vector makes the
    // next graph index 0 again.
    for (QWidget*& graph : m_Graphs) {
        delete graph;
        graph = nullptr;
    }
    m_Graphs.clear();
}

bool COutputWnd::CreateGraphs(int32_t count, int32_t type)
{
    // The graph clicked last is forgotten whether or not creation goes ahead.
    m_nClickedGraph = -1;
    if (count < 1)
        return false;
    const std::vector<Slot> places = GraphSlots(count);
    for (int i = 0; i < count; ++i) {
        const QRect rect(places[i].left, places[i].top, std::max(0, places[i].width), std::max(0, places[i].height));
        // Control ids run 1001, 1002 and on within one call.
        const int id = 1001 + i;
        // Type 0 makes 2D controls and type 1 makes 3D controls; any other type adds nothing and
        // still returns true.
        if (type == 0) {
            auto* graph = new CGraphCtrl2dx();
            graph->Create(QString(), QStringLiteral("Chart 2d Control"), true, rect, m_GraphHost, id);
            m_Graphs.push_back(graph);
            // Refresh is switched on, then axes 1 and 0 are created before the line series.
            graph->InvokeHelper(DISPID_2D_ENABLEREFERESH, DISPATCH_PROPERTYPUT, nullptr, {I4(1)});
            graph->InvokeHelper(DISPID_2D_CREATESTANDARDAXIS, DISPATCH_METHOD, nullptr, {I4(1)});
            graph->InvokeHelper(DISPID_2D_CREATESTANDARDAXIS, DISPATCH_METHOD, nullptr, {I4(0)});
            // The series id comes back by reference and is not kept.
            LONG seriesId = 0;
            CComVariant ref;
            ref.vt = VT_BYREF | VT_I4;
            ref.plVal = &seriesId;
            graph->InvokeHelper(DISPID_2D_CREATELINECHART, DISPATCH_METHOD, nullptr, {ref});
            ref.vt = VT_EMPTY; // the reference is not owned
        } else if (type == 1) {
            auto* graph = new CGraphCtl3d();
            graph->Create(QString(), QStringLiteral("Chart 3d Control"), true, rect, m_GraphHost, id);
            m_Graphs.push_back(graph);
        }
    }
    return true;
}

bool COutputWnd::CreateChartCtrls(int32_t count, const int32_t* kinds)
{
    m_nClickedGraph = -1;
    // Refused when count is below 1, kinds is null, or the last kind is 0. Otherwise kind 1 makes
    // a 3D control, kind 0 a chart, and any other kind leaves its slot empty.
    if (count < 1 || !kinds || kinds[count - 1] == 0)
        return false;
    const std::vector<Slot> places = GraphSlots(count);
    for (int i = 0; i < count; ++i) {
        const QRect rect(places[i].left, places[i].top, std::max(0, places[i].width), std::max(0, places[i].height));
        const int id = 1001 + i;
        if (kinds[i] == 1) {
            auto* graph = new CGraphCtl3d();
            graph->Create(QString(), QStringLiteral("Chart 3d Control"), true, rect, m_GraphHost, id);
            m_Graphs.push_back(graph);
        } else if (kinds[i] == 0) {
            auto* chart = new CChartCtrl(m_GraphHost);
            chart->Create(m_GraphHost, rect, id, true);
            chart->RefreshCtrl();
            chart->EnableRefresh(true);
            chart->CreateStandardAxis(1);
            chart->CreateStandardAxis(0);
            // Each chart starts with one emptied line series.
            chart->CreateLineSerie()->ClearSerie();
            m_Graphs.push_back(chart);
        }
    }
    return true;
}

QWidget* COutputWnd::GetGraph(int32_t index) const
{
    // Out-of-range indices give null, which GetGraphDispatch and WidgetHasWindow turn into no
    // dispatch and false.
    if (index < 0 || index >= GetGraphCount())
        return nullptr;
    return m_Graphs[static_cast<size_t>(index)];
}

IDispatch* COutputWnd::GetGraphDispatch(int32_t index) const
{
    auto* host = qobject_cast<CGraphCtrlHost*>(GetGraph(index));
    return host ? host->GetDispatch() : nullptr;
}

HRESULT COutputWnd::InvokeGraph(int32_t index, DISPID dispid, WORD flags, std::vector<CComVariant> args,
                                VARIANT* result)
{
    if (index < 0 || index >= GetGraphCount())
        return E_INVALIDARG;
    auto* host = qobject_cast<CGraphCtrlHost*>(GetGraph(index));
    // A null slot, or a widget that is not a CGraphCtrlHost, gives E_FAIL, while a bad index gives
    // E_INVALIDARG.
    if (!host)
        return E_FAIL;
    return host->InvokeHelper(dispid, flags, result, std::move(args));
}

bool COutputWnd::SetupGraph(int32_t index, const QString& title, const QString& xTitle, const QString& yTitle,
                            bool show)
{
    if (index < 0 || index >= GetGraphCount())
        return false;
    // Return codes are ignored, so every call is made and the method returns true for any valid
    // index. Axis 0 takes the y title and axis 1 the x title.
    InvokeGraph(index, DISPID_2D_SETAXISTITLE, DISPATCH_METHOD, {I4(0), CComVariant(yTitle)});
    InvokeGraph(index, DISPID_2D_SETAXISTITLE, DISPATCH_METHOD, {I4(1), CComVariant(xTitle)});
    InvokeGraph(index, DISPID_2D_TITLE, DISPATCH_PROPERTYPUT, {CComVariant(title)});
    InvokeGraph(index, DISPID_2D_TITLEVISIBLE, DISPATCH_PROPERTYPUT, {I4(1)});
    QWidget* graph = GetGraph(index);
    // Visibility changes only for a graph whose window exists.
    if (WidgetHasWindow(graph))
        graph->setVisible(show);
    return true;
}

void COutputWnd::LayoutGraphs()
{
    if (m_Graphs.empty())
        return;
    const std::vector<Slot> places = GraphSlots(GetGraphCount());
    size_t next = 0;
    for (QWidget* graph : m_Graphs) {
        if (!WidgetHasWindow(graph) || !graph->isVisible())
            continue;
        // Slots are computed for every graph but handed out in order to shown ones only, so a
        // hidden graph leaves no gap: with three graphs and the middle one hidden, the third takes
        // the second slot.
        const Slot& s = places[next++];
        graph->setGeometry(s.left, s.top, std::max(0, s.width), std::max(0, s.height));
        graph->update();
    }
}

void COutputWnd::OnContextMenu(const QPoint& globalPos)
{
    m_nClickedGraph = -1;
    if (m_Graphs.empty())
        return;
    // The first shown graph whose screen rectangle holds the point wins; a click outside every
    // graph opens no menu and leaves m_nClickedGraph at -1.
    for (int i = 0; i < GetGraphCount(); ++i) {
        QWidget* graph = m_Graphs[static_cast<size_t>(i)];
        if (!WidgetHasWindow(graph) || !graph->isVisible())
            continue;
        const QRect screenRect(graph->mapToGlobal(QPoint(0, 0)), graph->size());
        if (!screenRect.contains(globalPos))
            continue;
        m_nClickedGraph = i;
        // At most one graph menu lives at a time; the QPointer is null once Qt has destroyed the
        // old one.
        delete m_GraphMenu.data();
        m_GraphMenu = new QMenu(this);
        QAction* print = m_GraphMenu->addAction(QStringLiteral("Print"), this, [this] { OnGraphPrint(); });
        print->setData(int(ID_GRAPH_PRINT));
        m_GraphMenu->addSeparator();
        QAction* save = m_GraphMenu->addAction(QStringLiteral("Save As Image"), this, &COutputWnd::OnGraphSaveasimage);
        save->setData(int(ID_GRAPH_SAVEASIMAGE));
        m_GraphMenu->popup(globalPos);
        break;
    }
}

bool COutputWnd::OnGraphPrint()
{
    if (m_nClickedGraph < 0 || m_nClickedGraph >= GetGraphCount())
        return false;
    QWidget* graph = m_Graphs[static_cast<size_t>(m_nClickedGraph)];
    // An empty slot still counts as handled.
    if (!graph)
        return true;
    // Chosen by Qt class name, so only these two classes print, each through its own dispatch id
    // with an empty string argument; any other kind returns true without printing.
    const QString kind = QString::fromLatin1(graph->metaObject()->className());
    if (kind == QLatin1String("CGraphCtrl2dx"))
        InvokeGraph(m_nClickedGraph, DISPID_2D_PRINT, DISPATCH_METHOD, {CComVariant(QString())});
    else if (kind == QLatin1String("CGraphCtl3d"))
        InvokeGraph(m_nClickedGraph, DISPID_3D_PRINT, DISPATCH_METHOD, {CComVariant(QString())});
    return true;
}

void COutputWnd::OnGraphSaveasimage() { AfxMessageBox(QStringLiteral("OnGraphSaveasimage")); }

void COutputWnd::contextMenuEvent(QContextMenuEvent* event)
{
    OnContextMenu(event->globalPos());
    event->accept();
}

bool COutputWnd::eventFilter(QObject* watched, QEvent* event)
{
    // The graphs follow the size of their page; a page that was resized
    // while hidden is laid out when it is shown.
    if (watched == m_GraphHost && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        LayoutGraphs();
    // The event always goes on to the base filter, so the page still handles it.
    return QDockWidget::eventFilter(watched, event);
}
