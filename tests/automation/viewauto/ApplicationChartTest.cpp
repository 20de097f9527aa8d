// The chart object over the output pane's graphs, in the order clients use it.
#include "automation/ApplicationChart.h"
#include "graphs/GraphCtrl2d.h"
#include "platform/chartkit/ChartCtrl.h"
#include "platform/com/CallContext.h"
#include "shell/OutputWnd.h"
#include "tests/automation/viewauto/AppFixture.h"

#include <QDockWidget>
#include <QTabWidget>

#include <optional>
#include <vector>

namespace {

// Points (r, 2r) for r = 1 .. rows, as a rows x 2 chart data array.
CComVariant Points(LONG rows)
{
    // Each bound is {element count, lower bound}: rows rows and 2 columns, both counted from 1.
    // Points(3) gives (1, 2), (2, 4) and (3, 6).
    SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(rows), 1}, {2, 1}};
    SAFEARRAY* sa = SafeArrayCreate(VT_R8, 2, bounds);
    for (LONG r = 1; r <= rows; ++r)
        for (LONG c = 1; c <= 2; ++c) {
            const LONG index[2] = {r, c};
            // Column 1 is x = r and column 2 is y = 2r.
            double v = c == 1 ? r : 2.0 * r;
            SafeArrayPutElement(sa, index, &v);
        }
    CComVariant var;
    // The type is set by hand around the existing array, so var takes sa as its own array.
    var.vt = VT_ARRAY | VT_R8;
    var.parray = sa;
    return var;
}

class ApplicationChartTest : public tvautotest::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // A failed ASSERT in the base SetUp only returns from that call, so this check stops the
        // rest from running on a half-built application.
        if (HasFatalFailure())
            return;
        chart = Create<IApplicationChart>(CLSID_ApplicationChart);
        ASSERT_TRUE(chart);
        pane = frame->GetOutputPane();
        ASSERT_NE(pane, nullptr);
        pane->show();
        // Showing the graph page makes the graphs visible, so the test can grab their pixels and
        // check isVisible.
        pane->GetTabControl()->setCurrentIndex(COutputWnd::GraphPage);
        QCoreApplication::processEvents();
    }

    // Finds the chart control inside the graph widget at index; findChild gives nullptr when there
    // is none.
    CChartCtrl* Chart(int index) { return pane->GetGraph(index)->findChild<CChartCtrl*>(); }

    CComPtr<IApplicationChart> chart;
    COutputWnd* pane = nullptr;
};

TEST_F(ApplicationChartTest, ChartMadeTitledFedAndLaidOutShowsItsPoints)
{
    ASSERT_EQ(chart->DeleteAllCharts(), S_OK);
    ASSERT_EQ(chart->Initialize2dChart(3), S_OK);
    ASSERT_EQ(pane->GetGraphCount(), 3);
    for (LONG i = 0; i < 3; ++i) {
        const QString n = QString::number(i);
        // Graph 1 gets 0 as its last argument and the others get 1. After ResizeChartWindow, graph
        // 1 is hidden and graph 2 moves into its place.
        EXPECT_EQ(chart->Set2dGraphInfo(i, CComBSTR(QStringLiteral("Graph ") + n), CComBSTR(QStringLiteral("X ") + n),
                                        CComBSTR(QStringLiteral("Y ") + n), i == 1 ? 0 : 1),
                  S_OK);
        EXPECT_EQ(chart->Set2dAxisRange(i, 1, 0, 30), S_OK);
        // The left axis is later expected to reach 60, the range given with axis 0.
        EXPECT_EQ(chart->Set2dAxisRange(i, 0, 0, 60), S_OK);
    }
    // Graph 1's place is taken before the layout, to compare graph 2's place with afterwards.
    const QRect slot1 = pane->GetGraph(1)->geometry();
    ASSERT_EQ(chart->ResizeChartWindow(), S_OK);
    EXPECT_FALSE(pane->GetGraph(1)->isVisible());
    EXPECT_EQ(pane->GetGraph(2)->geometry().left(), slot1.left());

    ASSERT_EQ(chart->Set2dChartData(0, Points(25)), S_OK);
    CChartCtrl* c = Chart(0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetTitle()->Lines(), QStringList{QStringLiteral("Graph 0")});
    EXPECT_EQ(c->GetBottomAxis()->GetLabelText(), QStringLiteral("X 0"));
    EXPECT_EQ(c->GetLeftAxis()->GetLabelText(), QStringLiteral("Y 0"));
    double lo = 0, hi = 0;
    c->GetLeftAxis()->GetMinMax(lo, hi);
    EXPECT_DOUBLE_EQ(hi, 60.0);
    CChartLineSerie* series = c->GetFirstSerie();
    ASSERT_EQ(series->GetPointsCount(), 25u);
    // Points(25) ends at index 24 with x = 25 and y = 2 * 25 = 50.
    EXPECT_DOUBLE_EQ(series->GetXPointValue(24), 25.0);
    EXPECT_DOUBLE_EQ(series->GetYPointValue(24), 50.0);
    // Data went to graph 0 only, so graph 2 has no points.
    EXPECT_EQ(Chart(2)->GetFirstSerie()->GetPointsCount(), 0u);

    // The line is drawn in the series' colour.
    QCoreApplication::processEvents();
    const QImage shot = pane->GetGraph(0)->grab().toImage();
    // The grab must hold more than 50 pixels counted as the series' blue.
    EXPECT_GT(tvautotest::CountColour(shot, qRgb(0, 0, 255), 40), 50);

    // A second set-up adds a title line.
    chart->Set2dGraphInfo(0, CComBSTR(u"Again"), CComBSTR(u"X"), CComBSTR(u"Y"), 1);
    // Set2dGraphInfo on a graph that already has a title adds a second title line.
    EXPECT_EQ(c->GetTitle()->GetStringCount(), 2);
}

TEST_F(ApplicationChartTest, IndexesOutsideTheGraphsAndOtherKinds)
{
    chart->Initialize2dChart(4);
    // With 4 graphs, index 5 is still answered with S_OK, but none of the graphs get points.
    EXPECT_EQ(chart->Set2dChartData(5, Points(3)), S_OK);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Chart(i)->GetFirstSerie()->GetPointsCount(), 0u);
    // Index 4 equals the count, so only 0 to 3 are valid.
    EXPECT_EQ(chart->Set2dGraphInfo(4, CComBSTR(u"t"), CComBSTR(u"x"), CComBSTR(u"y"), 1), E_INVALIDARG);
    EXPECT_EQ(chart->Set2dAxisRange(-1, 0, 0, 1), E_INVALIDARG);

    // A 2-D graph hands out no object, nor does a 3-D graph without its control.
    IDispatch* const untouched = reinterpret_cast<IDispatch*>(0x1);
    IDispatch* out = untouched;
    EXPECT_EQ(chart->get_GraphCtrl3dObj(0, &out), S_OK);
    EXPECT_EQ(out, untouched);
    EXPECT_EQ(chart->get_GraphCtrl2dObj(0, &out), S_OK);
    EXPECT_EQ(out, untouched);
    chart->Initialize3dChart(1);
    // Initialize3dChart adds to the four existing graphs, so the 3-D graph is at index 4.
    ASSERT_EQ(pane->GetGraphCount(), 5);
    // For a 3-D graph, the control's own interface.
    EXPECT_EQ(chart->get_GraphCtrl3dObj(4, &out), S_OK);
    ASSERT_NE(out, untouched);
    ASSERT_NE(out, nullptr);
    CComPtr<IGraphCtl> control;
    EXPECT_EQ(out->QueryInterface(IID_IGraphCtl, reinterpret_cast<void**>(&control)), S_OK);
    // The caller owns the pointer handed out, so it is released once the query is done.
    out->Release();
    ASSERT_TRUE(control);
    OLE_COLOR colour = 0;
    EXPECT_EQ(control->get_CaptionColor(&colour), S_OK);

    // Plain charts by kind; no kinds, nothing made.
    chart->DeleteAllCharts();
    EXPECT_EQ(pane->GetGraphCount(), 0);
    // With no kinds array, no graph is made, even though 2 is asked for.
    EXPECT_EQ(chart->InitializeChart(2, nullptr), S_OK);
    EXPECT_EQ(pane->GetGraphCount(), 0);
    LONG kinds[2] = {0, 1};
    EXPECT_EQ(chart->InitializeChart(2, kinds), S_OK);
    EXPECT_EQ(pane->GetGraphCount(), 2);
    EXPECT_EQ(chart->Set2dAxisRange(0, 0, 0, 1), S_OK); // a plain chart ignores it

    // The mode reads 0 before any put, and 3 after putting 3.
    LONG mode = -1;
    chart->get_ChartWindowMode(&mode);
    EXPECT_EQ(mode, 0);
    chart->put_ChartWindowMode(3);
    chart->get_ChartWindowMode(&mode);
    EXPECT_EQ(mode, 3);
}

// The pane holds kMaxGraphs graphs: counts past that are refused from every
// caller, of every kind, and make nothing.
TEST_F(ApplicationChartTest, CountsThePaneCannotHoldAreRefused)
{
    const LONG max = CApplicationChart::kMaxGraphs;
    // max + 1 real entries, so a refusal comes from the count and not from reading past the array.
    std::vector<LONG> kinds(size_t(max) + 1, 1);
    // Runs once locally and once as if called from another process; the scope ends with each pass.
    for (bool remote : {false, true}) {
        std::optional<tvcom::RemoteCallScope> scope;
        if (remote)
            scope.emplace(QStringLiteral(":1.5"));
        chart->DeleteAllCharts();
        // 2147483647 is refused outright, as are max + 1 graphs of either kind.
        EXPECT_EQ(chart->Initialize2dChart(2147483647), E_INVALIDARG);
        EXPECT_EQ(chart->Initialize3dChart(2147483647), E_INVALIDARG);
        EXPECT_EQ(chart->Initialize2dChart(max + 1), E_INVALIDARG);
        if (!remote) {
            EXPECT_EQ(chart->InitializeChart(max + 1, kinds.data()), E_INVALIDARG);
        }
        EXPECT_EQ(pane->GetGraphCount(), 0);
        // After max - 1 2-D graphs, two 3-D graphs would make max + 1, so they are refused. One
        // 3-D graph fills the pane exactly, so even one more 2-D graph is refused.
        EXPECT_EQ(chart->Initialize2dChart(max - 1), S_OK);
        EXPECT_EQ(chart->Initialize3dChart(2), E_INVALIDARG);
        EXPECT_EQ(chart->Initialize3dChart(1), S_OK);
        EXPECT_EQ(pane->GetGraphCount(), max);
        EXPECT_EQ(chart->Initialize2dChart(1), E_INVALIDARG);
    }
    // Leaves the pane empty after the second pass.
    chart->DeleteAllCharts();
}

TEST_F(ApplicationChartTest, FromAnotherProcess)
{
    chart->Initialize2dChart(1);
    tvcom::RemoteCallScope remote;
    // One kind arrives from another process: more would be read past it.
    LONG kind = 1;
    // A count of 2 with a single kind is refused, and the graph count stays at the 1 made before.
    EXPECT_EQ(chart->InitializeChart(2, &kind), E_INVALIDARG);
    EXPECT_EQ(pane->GetGraphCount(), 1);
    // A reference would be read as an address.
    double value = 1;
    VARIANT ref;
    ref.vt = VT_BYREF | VT_R8;
    ref.pdblVal = &value;
    // A VT_BYREF value is refused with DISP_E_TYPEMISMATCH.
    EXPECT_EQ(chart->Set2dChartData(0, ref), DISP_E_TYPEMISMATCH);
    // Arrays are taken.
    EXPECT_EQ(chart->Set2dChartData(0, Points(4)), S_OK);
    // A plain array of four rows still gives graph 0 four points.
    EXPECT_EQ(Chart(0)->GetFirstSerie()->GetPointsCount(), 4u);
}

} // namespace
