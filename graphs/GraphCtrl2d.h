#pragma once
// The 2-D graph control of the type library (coclass GraphCtrl2d, dual
// interface IGraphCtrl2d): a line chart of the chart kit in a child window
// (id 102) that fills the control's window. Every member answers S_OK; the
// members the program never needed do nothing.

#include "graphs/GraphCtrlHost.h"
#include "platform/chartkit/ChartCtrl.h"
#include "platform/com/ErrorInfo.h"
#include "platform/threadmsg/ChartRowSource.h"
#include "resources/typelib/DispatchImpl.h"
#include "resources/typelib/Tarvelin.h"

#include <QPointer>

class CGraphCtrl2d : public CComObjectRootEx<CComSingleThreadModel>,
                     public CComCoClass<CGraphCtrl2d, &CLSID_GraphCtrl2d>,
                     public IDispatchImpl<IGraphCtrl2d>,
                     public ISupportErrorInfoImpl<&IID_IGraphCtrl2d>,
                     public IGraphControlWindow {
public:
    DECLARE_NOT_AGGREGATABLE(CGraphCtrl2d)
    BEGIN_COM_MAP(CGraphCtrl2d)
    COM_INTERFACE_ENTRY(IGraphCtrl2d)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IGraphControlWindow)
    END_COM_MAP()

    CGraphCtrl2d();
    virtual ~CGraphCtrl2d();

    // Puts the class object into the process's class table (done once at
    // start-up, so that hosts can create the control by its class id).
    static HRESULT RegisterClassObject(DWORD* cookie);

    // Loads a chart data array into the chart's first series: dimension 1
    // the points, column 1 X, any other column Y. A chart without series,
    // or a VARIANT that is not a two-dimensional array of doubles, is left
    // as it is.
    static void LoadChartData(CChartCtrl* chart, const VARIANT& data);
    // Loads the rows of a run's graph (a VARIANT holding an IChartRowSource):
    // when the series still shows the first rows of the same source, only
    // the rows it lacks are added.
    void LoadChartRows(IChartRowSource* rows);

    // IGraphControlWindow
    STDMETHOD(CreateControlWindow)(QWidget* parent, QWidget** window) override;

    // IGraphCtrl2d
    STDMETHOD(Set2dGraphInfo)(BSTR GraphTitle, BSTR XAxisGraphTitle, BSTR YAxisGraphTitle, LONG bShow) override;
    STDMETHOD(Set2dChartData)(VARIANT GraphData) override;
    STDMETHOD(Set2dAxisRange)(LONG AxisType, DOUBLE MinValue, DOUBLE MaxValue) override;
    STDMETHOD(DeleteAllCharts)() override;
    STDMETHOD(Refresh)() override;
    STDMETHOD(get_BkgColor)(OLE_COLOR* pVal) override;
    STDMETHOD(put_BkgColor)(OLE_COLOR newVal) override;
    STDMETHOD(get_BorderColor)(OLE_COLOR* pVal) override;
    STDMETHOD(put_BorderColor)(OLE_COLOR newVal) override;
    STDMETHOD(get_Title)(BSTR* pVal) override;
    STDMETHOD(put_Title)(BSTR newVal) override;
    STDMETHOD(get_GraphCtrlObj)(IDispatch** pVal) override;
    STDMETHOD(SaveAsImage)(BSTR FilePath, LONG nBPP, LONG Width, LONG height, LONG FileType) override;
    STDMETHOD(get_EnablePan)(LONG* pVal) override;
    STDMETHOD(put_EnablePan)(LONG newVal) override;
    STDMETHOD(get_EnableZoom)(LONG* pVal) override;
    STDMETHOD(put_EnableZoom)(LONG newVal) override;
    STDMETHOD(UndoPanZoom)() override;
    STDMETHOD(get_ChartCount)(LONG* pVal) override;
    STDMETHOD(CreateStandardAxis)(LONG AxisType) override;
    STDMETHOD(get_EnableReferesh)(LONG* pVal) override;
    STDMETHOD(put_EnableReferesh)(LONG newVal) override;
    STDMETHOD(CreateLineChart)(LONG* pChartID) override;
    STDMETHOD(ClearChart)(LONG ChartID) override;
    STDMETHOD(CreateSurfaceChart)(LONG* pChartID) override;
    STDMETHOD(CreatePointsChart)(LONG* pChartID) override;
    STDMETHOD(CreateBarChart)(LONG* pChartID) override;
    STDMETHOD(CreateCandlestickChart)(LONG* pChartID) override;
    STDMETHOD(CreateGanttChart)(LONG* pChartID) override;
    STDMETHOD(SetAxisTitle)(LONG AxisType, BSTR Title) override;
    STDMETHOD(get_ShowMainTitle)(LONG* pVal) override;
    STDMETHOD(put_ShowMainTitle)(LONG newVal) override;
    STDMETHOD(SetChartData)(LONG ChartID, VARIANT ChartData) override;
    STDMETHOD(AddChartPoint)(LONG ChartID, DOUBLE x, DOUBLE y, DOUBLE Value) override;
    STDMETHOD(get_TitleVisible)(LONG* pVal) override;
    STDMETHOD(put_TitleVisible)(LONG newVal) override;
    STDMETHOD(OnPrint)(VARIANT pDC, VARIANT pPrintInfo) override;
    STDMETHOD(Print)(BSTR Title) override;

private:
    QPointer<QWidget> m_Window;
    QPointer<CChartCtrl> m_Chart;
    // What the first series shows of the last row source loaded.
    struct FedRows {
        uint64_t Key = 0;
        double Factor = 0.0;
        unsigned SerieId = 0;
        uint64_t Revision = 0;
        size_t Rows = 0;
        bool Valid = false;
    } m_Fed;
};
