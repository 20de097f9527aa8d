#include "graphs/GraphCtrl2d.h"

#include <QResizeEvent>

#include <vector>

namespace {

// The control's own window: the chart fills it and follows its size.
class CGraphCtrl2dWindow : public QWidget {
public:
    explicit CGraphCtrl2dWindow(QWidget* parent) : QWidget(parent) {}
    QPointer<CChartCtrl> m_Chart;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (m_Chart) {
            m_Chart->setGeometry(QRect(QPoint(0, 0), event->size()));
            m_Chart->update();
        }
    }
};

QString Text(BSTR s) { return QStringFromBstr(s); } // a null BSTR is the empty text

} // namespace

CGraphCtrl2d::CGraphCtrl2d() = default;

CGraphCtrl2d::~CGraphCtrl2d()
{
    // The chart window goes before the control's own window.
    delete m_Chart.data();
    delete m_Window.data();
}

HRESULT CGraphCtrl2d::RegisterClassObject(DWORD* cookie)
{
    return ComRegisterClass<CGraphCtrl2d>(CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, cookie);
}

STDMETHODIMP CGraphCtrl2d::CreateControlWindow(QWidget* parent, QWidget** window)
{
    if (!window)
        return E_POINTER;
    *window = nullptr;
    if (m_Window)
        return E_UNEXPECTED;
    auto* own = new CGraphCtrl2dWindow(parent);
    own->setGeometry(parent ? parent->rect() : QRect());
    auto* chart = new CChartCtrl(own);
    chart->Create(own, own->rect(), 102, true);
    own->m_Chart = chart;
    m_Window = own;
    m_Chart = chart;
    chart->RefreshCtrl();
    own->show();
    *window = own;
    return S_OK;
}

void CGraphCtrl2d::LoadChartData(CChartCtrl* chart, const VARIANT& data)
{
    if (!chart)
        return;
    // A reference to an array is read through; anything else that is not a
    // two-dimensional array of doubles is dropped.
    SAFEARRAY* source = nullptr;
    if (data.vt == (VT_ARRAY | VT_R8))
        source = data.parray;
    else if (data.vt == (VT_BYREF | VT_ARRAY | VT_R8) && data.pparray)
        source = *data.pparray;
    if (!source || SafeArrayGetDim(source) != 2 || SafeArrayGetElemsize(source) != sizeof(double))
        return;

    CChartLineSerie* serie = chart->GetFirstSerie();
    if (!serie)
        return;

    LONG rowLo = 0, rowHi = -1, colLo = 0, colHi = -1;
    SafeArrayGetLBound(source, 1, &rowLo);
    SafeArrayGetUBound(source, 1, &rowHi);
    SafeArrayGetLBound(source, 2, &colLo);
    SafeArrayGetUBound(source, 2, &colHi);
    const size_t n = rowHi >= rowLo ? size_t(rowHi - rowLo + 1) : 0;
    const size_t columns = colHi >= colLo ? size_t(colHi - colLo + 1) : 0;
    // The array is only read, and nothing else runs on this thread meanwhile,
    // so it is read where it lies. Dimension 1 varies fastest: column c is a
    // block of n doubles. Column 1 is X; every other column overwrites Y.
    const bool anyCell = n > 0 && columns > 0;
    const double* cells = anyCell ? static_cast<const double*>(source->pvData) : nullptr;
    if (anyCell && !cells)
        return;
    const double* xColumn = nullptr;
    const double* yColumn = nullptr;
    for (size_t c = 0; c < columns; ++c) {
        if (colLo + LONG(c) == 1)
            xColumn = cells + c * n;
        else
            yColumn = cells + c * n;
    }
    const auto x = [&](size_t i) { return xColumn ? xColumn[i] : 0.0; };
    const auto y = [&](size_t i) { return yColumn ? yColumn[i] : 0.0; };

    // The run sends all points so far every tenth point: when the array only
    // adds rows at the end of what the series shows (sampled rows agree), the
    // series takes just the new rows.
    const CChartPoints& have = serie->Points();
    const size_t m = size_t(have.size());
    bool extends = m > 0 && m <= n && serie->GetWidth() == 2 && serie->GetColor() == 0xFF0000;
    for (size_t k = 0; extends && k <= 16; ++k) {
        const size_t i = k == 16 ? m - 1 : (m - 1) * k / 16;
        extends = have[qsizetype(i)] == QPointF(x(i), y(i));
    }

    std::vector<double> xs, ys;
    const size_t from = extends ? m : 0;
    xs.reserve(n - from);
    ys.reserve(n - from);
    for (size_t i = from; i < n; ++i) {
        xs.push_back(x(i));
        ys.push_back(y(i));
    }
    if (extends) {
        serie->SetWidth(2);
        serie->SetColor(0xFF0000);
        serie->AppendPoints(xs.data(), ys.data(), unsigned(xs.size()));
        return;
    }
    serie->ClearSerie();
    serie->SetWidth(2);
    serie->SetColor(0xFF0000);
    serie->SetPoints(xs.data(), ys.data(), unsigned(xs.size()));
}

STDMETHODIMP CGraphCtrl2d::Set2dGraphInfo(BSTR GraphTitle, BSTR XAxisGraphTitle, BSTR YAxisGraphTitle, LONG bShow)
{
    if (CChartCtrl* chart = m_Chart) {
        if (CChartAxis* left = chart->GetLeftAxis()) {
            left->SetLabelText(Text(YAxisGraphTitle));
            chart->RefreshCtrl();
        }
        if (CChartAxis* bottom = chart->GetBottomAxis()) {
            bottom->SetLabelText(Text(XAxisGraphTitle));
            chart->RefreshCtrl();
        }
        chart->GetTitle()->AddString(Text(GraphTitle));
        chart->RefreshCtrl();
        chart->GetTitle()->SetVisible(true);
        // The show command: 0 hides, anything else shows.
        chart->setVisible(bShow != 0);
    }
    return S_OK;
}

void CGraphCtrl2d::LoadChartRows(IChartRowSource* rows)
{
    CChartCtrl* chart = m_Chart;
    CChartLineSerie* serie = chart ? chart->GetFirstSerie() : nullptr;
    if (!serie)
        return;
    const size_t n = rows->RowCount();
    const bool extends = m_Fed.Valid && m_Fed.Key == rows->Key() && m_Fed.Factor == rows->Factor() &&
                         m_Fed.SerieId == serie->GetSerieId() && m_Fed.Revision == serie->Revision() &&
                         m_Fed.Rows == serie->GetPointsCount() && m_Fed.Rows <= n && serie->GetWidth() == 2 &&
                         serie->GetColor() == 0xFF0000;
    const size_t from = extends ? m_Fed.Rows : 0;
    std::vector<double> xs(n - from), ys(n - from);
    rows->CopyRows(from, n, xs.data(), ys.data());
    if (extends) {
        serie->AppendPoints(xs.data(), ys.data(), unsigned(xs.size()));
    } else {
        serie->ClearSerie();
        serie->SetWidth(2);
        serie->SetColor(0xFF0000);
        serie->SetPoints(xs.data(), ys.data(), unsigned(xs.size()));
    }
    m_Fed = {rows->Key(), rows->Factor(), serie->GetSerieId(), serie->Revision(), n, true};
}

STDMETHODIMP CGraphCtrl2d::Set2dChartData(VARIANT GraphData)
{
    if (GraphData.vt == VT_UNKNOWN && GraphData.punkVal) {
        CComPtr<IChartRowSource> rows;
        if (SUCCEEDED(GraphData.punkVal->QueryInterface(IID_IChartRowSource, reinterpret_cast<void**>(&rows))) &&
            rows) {
            LoadChartRows(rows);
            return S_OK;
        }
    }
    LoadChartData(m_Chart, GraphData);
    return S_OK;
}

STDMETHODIMP CGraphCtrl2d::Set2dAxisRange(LONG AxisType, DOUBLE MinValue, DOUBLE MaxValue)
{
    if (m_Chart)
        if (CChartAxis* axis = m_Chart->GetAxis(AxisType))
            axis->SetMinMax(MinValue, MaxValue);
    return S_OK;
}

STDMETHODIMP CGraphCtrl2d::DeleteAllCharts()
{
    if (m_Chart) {
        m_Chart->RemoveAllSeries();
        m_Chart->RefreshCtrl();
    }
    return S_OK;
}

STDMETHODIMP CGraphCtrl2d::Refresh()
{
    if (m_Chart)
        m_Chart->RefreshCtrl();
    return S_OK;
}

STDMETHODIMP CGraphCtrl2d::get_BkgColor(OLE_COLOR*) { return S_OK; }
STDMETHODIMP CGraphCtrl2d::put_BkgColor(OLE_COLOR) { return S_OK; }
STDMETHODIMP CGraphCtrl2d::get_BorderColor(OLE_COLOR*) { return S_OK; }
STDMETHODIMP CGraphCtrl2d::put_BorderColor(OLE_COLOR) { return S_OK; }

STDMETHODIMP CGraphCtrl2d::get_Title(BSTR* pVal)
{
    if (pVal)
        *pVal = BstrFromQString(m_Chart && m_Chart->GetTitle()->GetStringCount() > 0
                                    ? m_Chart->GetTitle()->GetString(0)
                                    : QString());
    return S_OK;
}

STDMETHODIMP CGraphCtrl2d::put_Title(BSTR newVal)
{
    if (m_Chart) {
        m_Chart->GetTitle()->AddString(Text(newVal));
        m_Chart->RefreshCtrl();
    }
    return S_OK;
}

STDMETHODIMP CGraphCtrl2d::get_GraphCtrlObj(IDispatch**) { return S_OK; }
STDMETHODIMP CGraphCtrl2d::SaveAsImage(BSTR, LONG, LONG, LONG, LONG) { return S_OK; }
STDMETHODIMP CGraphCtrl2d::get_EnablePan(LONG*) { return S_OK; }

STDMETHODIMP CGraphCtrl2d::put_EnablePan(LONG newVal)
{
    if (m_Chart)
        m_Chart->SetPanEnabled(newVal == 1);
    return S_OK;
}

STDMETHODIMP CGraphCtrl2d::get_EnableZoom(LONG*) { return S_OK; }

STDMETHODIMP CGraphCtrl2d::put_EnableZoom(LONG newVal)
{
    if (m_Chart)
        m_Chart->SetZoomEnabled(newVal == 1);
    return S_OK;
}

STDMETHODIMP CGraphCtrl2d::UndoPanZoom()
{
    if (m_Chart)
        m_Chart->UndoPanZoom();
    return S_OK;
}

STDMETHODIMP CGraphCtrl2d::get_ChartCount(LONG* pVal)
{
    if (pVal)
        *pVal = m_Chart ? static_cast<LONG>(m_Chart->GetSeriesCount()) : 0;
    return S_OK;
}

STDMETHODIMP CGraphCtrl2d::CreateStandardAxis(LONG AxisType)
{
    if (m_Chart)
        m_Chart->CreateStandardAxis(AxisType);
    return S_OK;
}

STDMETHODIMP CGraphCtrl2d::get_EnableReferesh(LONG*) { return S_OK; }

STDMETHODIMP CGraphCtrl2d::put_EnableReferesh(LONG newVal)
{
    if (m_Chart)
        m_Chart->EnableRefresh(newVal == 1);
    return S_OK;
}

STDMETHODIMP CGraphCtrl2d::CreateLineChart(LONG* pChartID)
{
    if (m_Chart) {
        CChartLineSerie* serie = m_Chart->CreateLineSerie();
        serie->SetWidth(1);
        serie->ClearSerie();
        if (pChartID)
            *pChartID = static_cast<LONG>(serie->GetSerieId());
    }
    return S_OK;
}

STDMETHODIMP CGraphCtrl2d::ClearChart(LONG) { return S_OK; }
STDMETHODIMP CGraphCtrl2d::CreateSurfaceChart(LONG*) { return S_OK; }
STDMETHODIMP CGraphCtrl2d::CreatePointsChart(LONG*) { return S_OK; }
STDMETHODIMP CGraphCtrl2d::CreateBarChart(LONG*) { return S_OK; }
STDMETHODIMP CGraphCtrl2d::CreateCandlestickChart(LONG*) { return S_OK; }
STDMETHODIMP CGraphCtrl2d::CreateGanttChart(LONG*) { return S_OK; }

STDMETHODIMP CGraphCtrl2d::SetAxisTitle(LONG AxisType, BSTR Title)
{
    if (m_Chart) {
        if (CChartAxis* axis = m_Chart->GetAxis(AxisType)) {
            axis->SetLabelText(Text(Title));
            m_Chart->RefreshCtrl();
        }
    }
    return S_OK;
}

STDMETHODIMP CGraphCtrl2d::get_ShowMainTitle(LONG* pVal)
{
    if (pVal)
        *pVal = m_Chart && m_Chart->GetTitle()->IsVisible() ? 1 : 0;
    return S_OK;
}

STDMETHODIMP CGraphCtrl2d::put_ShowMainTitle(LONG newVal)
{
    if (m_Chart)
        m_Chart->GetTitle()->SetVisible(newVal == 1);
    return S_OK;
}

STDMETHODIMP CGraphCtrl2d::SetChartData(LONG, VARIANT) { return S_OK; }
STDMETHODIMP CGraphCtrl2d::AddChartPoint(LONG, DOUBLE, DOUBLE, DOUBLE) { return S_OK; }
STDMETHODIMP CGraphCtrl2d::get_TitleVisible(LONG*) { return S_OK; }
STDMETHODIMP CGraphCtrl2d::put_TitleVisible(LONG newVal) { return put_ShowMainTitle(newVal); }
STDMETHODIMP CGraphCtrl2d::OnPrint(VARIANT, VARIANT) { return S_OK; }

STDMETHODIMP CGraphCtrl2d::Print(BSTR Title)
{
    if (m_Chart)
        m_Chart->Print(Text(Title));
    return S_OK;
}
