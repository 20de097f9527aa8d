#pragma once
// CApplicationChart (coclass ApplicationChart): add-ins, scripts and outside
// programs drive the graph windows of the output pane: create 2-D or 3-D
// graphs, title them, set axis ranges, feed them chart data arrays, lay them
// out, destroy them and reach the 3-D graph's own dispatch interface. The
// object keeps nothing: every call finds the main frame and its output pane
// anew. Chart data reach a graph only through the graph-data code of the
// cross-thread message, in a block made for that one message.
//
// Usual order: DeleteAllCharts; Initialize2dChart; per graph Set2dGraphInfo
// and Set2dAxisRange for axis 1 (bottom) and 0 (left); ResizeChartWindow;
// then Set2dChartData whenever a graph is to show new points.

#include "platform/com/ComObject.h"
#include "resources/typelib/DispatchImpl.h"

class CApplicationChart : public CComObjectRootEx<CComSingleThreadModel>,
                          public CComCoClass<CApplicationChart, &CLSID_ApplicationChart>,
                          public IDispatchImpl<IApplicationChart> {
public:
    BEGIN_COM_MAP(CApplicationChart)
    COM_INTERFACE_ENTRY(IApplicationChart)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    // The graphs the output pane holds at most: a count of new graphs that
    // would take it past this is refused with E_INVALIDARG.
    static constexpr LONG kMaxGraphs = 64;

    // A graph index outside the output pane's graphs is refused with
    // E_INVALIDARG (Set2dChartData alone answers S_OK and feeds no graph);
    // without a main window every member answers E_FAIL.
    STDMETHOD(get_ChartWindowMode)(LONG* pVal) override;
    STDMETHOD(put_ChartWindowMode)(LONG newVal) override;
    STDMETHOD(DeleteAllCharts)() override;
    STDMETHOD(Initialize2dChart)(LONG NoOfCharts) override;
    STDMETHOD(Set2dGraphInfo)(LONG GraphIndex, BSTR GraphTitle, BSTR GraphXAxisTitle, BSTR GraphYAxisTitle,
                              LONG ShowGraph) override;
    STDMETHOD(ResizeChartWindow)() override;
    STDMETHOD(Set2dChartData)(LONG Index, VARIANT DataArray) override;
    STDMETHOD(Set2dAxisRange)(LONG GraphIndex, LONG AxisType, DOUBLE MinValue, DOUBLE MaxValue) override;
    STDMETHOD(Initialize3dChart)(LONG NoOfCharts) override;
    STDMETHOD(InitializeChart)(LONG NoOfCharts, LONG* pChartTypeArray) override;
    // The 3-D graph's control object (its GraphCtrlObj); nothing is handed
    // out for another kind of graph or a graph without its control.
    STDMETHOD(get_GraphCtrl3dObj)(LONG Index, IDispatch** pVal) override;
    // Hands out nothing, whatever the graph.
    STDMETHOD(get_GraphCtrl2dObj)(LONG Index, IDispatch** pVal) override;
};
