/*
 * Implements the chart automation members over the main frame's output pane. Each member looks up
 * the frame and pane, checks the graph index or the room left under kMaxGraphs, then forwards the
 * call to the pane. Axis ranges and the 3-D control object go through the pane's dispatch
 * invocation with fixed ids. Chart data never touches the pane here: it is copied into a message
 * block and sent to the graph-data handler.
 */
#include "automation/ApplicationChart.h"

#include "automation/ApplicationRoad.h"
#include "platform/com/CallContext.h"
#include "platform/threadmsg/ThreadMessage.h"
#include "platform/threadmsg/ThreadMsgGraphData.h"
#include "shell/MainFrame.h"
#include "shell/OutputWnd.h"

namespace {

// Dispatch ids of the graph controls that the chart object calls.
constexpr DISPID DISPID_2D_SET2DAXISRANGE = 3;
constexpr DISPID DISPID_3D_GRAPHCTRLOBJ = 40;

COutputWnd* OutputPane()
{
    CMainFrame* frame = tvauto::MainFrame();
    return frame ? frame->GetOutputPane() : nullptr;
}

bool IsGraphIndex(COutputWnd& pane, LONG index)
{
    return index >= 0 && index < pane.GetGraphCount();
}

// Whether the pane holds that many more graphs.
bool Fits(COutputWnd& pane, LONG count)
{
    // Comparing the count against the room left, rather than adding it to the current count, keeps
    // a large count from overflowing. With 60 graphs held, a count of 4 fits and 5 is refused.
    return count <= CApplicationChart::kMaxGraphs - pane.GetGraphCount();
}

} // namespace

STDMETHODIMP CApplicationChart::get_ChartWindowMode(LONG* pVal)
{
    if (!pVal)
        return E_POINTER;
    CMainFrame* frame = tvauto::MainFrame();
    if (!frame)
        return E_FAIL;
    *pVal = frame->m_nChartWindowMode;
    return S_OK;
}

STDMETHODIMP CApplicationChart::put_ChartWindowMode(LONG newVal)
{
    CMainFrame* frame = tvauto::MainFrame();
    if (!frame)
        return E_FAIL;
    // Any value is stored as given, with no range check and no relayout.
    frame->m_nChartWindowMode = newVal;
    return S_OK;
}

STDMETHODIMP CApplicationChart::DeleteAllCharts()
{
    COutputWnd* pane = OutputPane();
    if (!pane)
        return E_FAIL;
    pane->ResetGraphs();
    return S_OK;
}

STDMETHODIMP CApplicationChart::Initialize2dChart(LONG NoOfCharts)
{
    COutputWnd* pane = OutputPane();
    if (!pane)
        return E_FAIL;
    if (!Fits(*pane, NoOfCharts))
        return E_INVALIDARG;
    pane->CreateGraphs(NoOfCharts, 0);
    return S_OK;
}

STDMETHODIMP CApplicationChart::Set2dGraphInfo(LONG GraphIndex, BSTR GraphTitle, BSTR GraphXAxisTitle,
                                               BSTR GraphYAxisTitle, LONG ShowGraph)
{
    CMainFrame* frame = tvauto::MainFrame();
    COutputWnd* pane = OutputPane();
    // The pane is found only through the frame, so passing this check also means frame is not
    // null.
    if (!pane)
        return E_FAIL;
    if (!IsGraphIndex(*pane, GraphIndex))
        return E_INVALIDARG;
    // Only a ShowGraph of exactly 1 passes true; any other value passes false.
    frame->SetupGraph(GraphIndex, QStringFromBstr(GraphTitle), QStringFromBstr(GraphXAxisTitle),
                      QStringFromBstr(GraphYAxisTitle), ShowGraph == 1);
    return S_OK;
}

STDMETHODIMP CApplicationChart::ResizeChartWindow()
{
    COutputWnd* pane = OutputPane();
    if (!pane)
        return E_FAIL;
    pane->LayoutGraphs();
    return S_OK;
}

STDMETHODIMP CApplicationChart::Set2dChartData(LONG Index, VARIANT DataArray)
{
    if (!tvauto::MainFrame())
        return E_FAIL;
    // A reference from another process would be read as an address here.
    if (tvcom::IsRemoteCall() && (DataArray.vt & VT_BYREF))
        return DISP_E_TYPEMISMATCH;
    // The block owns its own copy of the variant, so the caller's array is not needed after this
    // call returns. The copy travels to the message's receiver inside the block.
    auto block = std::make_unique<CThreadMsgGraphData>(Index);
    const HRESULT hr = VariantCopy(&block->ChartData, &DataArray);
    // If the copy fails, the block is destroyed here and no message is sent.
    if (FAILED(hr))
        return hr;
    SendThreadMessage(THREADMSG_GRAPH_DATA, std::move(block));
    return S_OK;
}

STDMETHODIMP CApplicationChart::Set2dAxisRange(LONG GraphIndex, LONG AxisType, DOUBLE MinValue, DOUBLE MaxValue)
{
    COutputWnd* pane = OutputPane();
    if (!pane)
        return E_FAIL;
    if (!IsGraphIndex(*pane, GraphIndex))
        return E_INVALIDARG;
    // AxisType goes out as a VT_I4 variant, followed by the two limits as VT_R8 variants.
    CComVariant axis;
    axis.vt = VT_I4;
    axis.lVal = AxisType;
    pane->InvokeGraph(GraphIndex, DISPID_2D_SET2DAXISRANGE, DISPATCH_METHOD,
                      {axis, CComVariant(MinValue), CComVariant(MaxValue)});
    return S_OK;
}

STDMETHODIMP CApplicationChart::Initialize3dChart(LONG NoOfCharts)
{
    COutputWnd* pane = OutputPane();
    if (!pane)
        return E_FAIL;
    if (!Fits(*pane, NoOfCharts))
        return E_INVALIDARG;
    pane->CreateGraphs(NoOfCharts, 1);
    return S_OK;
}

STDMETHODIMP CApplicationChart::InitializeChart(LONG NoOfCharts, LONG* pChartTypeArray)
{
    COutputWnd* pane = OutputPane();
    if (!pane)
        return E_FAIL;
    // A null kinds array succeeds without creating any graph.
    if (!pChartTypeArray)
        return S_OK;
    // From another process the kinds arrive as one long: more would be read
    // past it.
    if (tvcom::IsRemoteCall() && NoOfCharts > 1)
        return E_INVALIDARG;
    if (!Fits(*pane, NoOfCharts))
        return E_INVALIDARG;
    pane->CreateChartCtrls(NoOfCharts, pChartTypeArray);
    return S_OK;
}

STDMETHODIMP CApplicationChart::get_GraphCtrl3dObj(LONG Index, IDispatch** pVal)
{
    COutputWnd* pane = OutputPane();
    if (!pane)
        return E_FAIL;
    if (!IsGraphIndex(*pane, Index))
        return E_INVALIDARG;
    QWidget* graph = pane->GetGraph(Index);
    // Only a widget whose Qt class name is CGraphCtl3d is asked; for any other the call succeeds
    // and pVal is left untouched.
    if (!graph || qstrcmp(graph->metaObject()->className(), "CGraphCtl3d") != 0)
        return S_OK;
    CComVariant control;
    // A failed invoke is not reported: the answer is still S_OK.
    if (FAILED(pane->InvokeGraph(Index, DISPID_3D_GRAPHCTRLOBJ, DISPATCH_PROPERTYGET, {}, &control)))
        return S_OK;
    // A result that is not a dispatch pointer stays in control and is cleared when control goes
    // out of scope.
    if (control.vt == VT_DISPATCH && pVal) {
        *pVal = control.pdispVal;
        control.vt = VT_EMPTY; // the reference goes to the caller
    }
    return S_OK;
}

STDMETHODIMP CApplicationChart::get_GraphCtrl2dObj(LONG Index, IDispatch**)
{
    COutputWnd* pane = OutputPane();
    if (!pane)
        return E_FAIL;
    if (!IsGraphIndex(*pane, Index))
        return E_INVALIDARG;
    return S_OK;
}
