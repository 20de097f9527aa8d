// The 2-D graph control as the output pane and the main frame drive it: by
// dispatch id through its host wrapper.
#include "graphs/GraphCtrl2d.h"
#include "graphs/GraphCtrl2dx.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

// A chart data array: rows x cols doubles with the given lower bounds; the
// element (r, c) is value(r, c).
CComVariant ChartData(LONG rows, LONG cols, LONG rowLo, LONG colLo, double (*value)(LONG, LONG))
{
    // SAFEARRAYBOUND takes the element count first and the lower bound second, so rows and cols
    // are counts and rowLo and colLo are the first indices; ChartData(25, 2, 1, 1, f) gives rows
    // 1..25 and columns 1 and 2.
    SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(rows), rowLo}, {static_cast<ULONG>(cols), colLo}};
    SAFEARRAY* sa = SafeArrayCreate(VT_R8, 2, bounds);
    // Indices run up from each lower bound, so value receives the same r and c the tests use to
    // work out the expected points.
    for (LONG r = rowLo; r < rowLo + rows; ++r)
        for (LONG c = colLo; c < colLo + cols; ++c) {
            const LONG index[2] = {r, c};
            double v = value(r, c);
            SafeArrayPutElement(sa, index, &v);
        }
    CComVariant var;
    // The array is attached by setting vt and parray directly, so the returned CComVariant holds
    // sa and destroys it when cleared.
    var.vt = VT_ARRAY | VT_R8;
    var.parray = sa;
    return var;
}

// An explicit VT_I4 variant, for dispatch arguments that take a LONG such as slots, flags and
// counter values.
CComVariant I4(LONG v)
{
    CComVariant var;
    var.vt = VT_I4;
    var.lVal = v;
    return var;
}

class GraphCtrl2dTest : public ::testing::Test {
protected:
    // The class object is registered once for the whole suite so Create can find the control; the
    // cookie is dropped and nothing here revokes the registration.
    static void SetUpTestSuite()
    {
        DWORD cookie = 0;
        ASSERT_TRUE(SUCCEEDED(CGraphCtrl2d::RegisterClassObject(&cookie)));
    }

    void SetUp() override
    {
        page.resize(600, 400);
        // The control becomes a child of page with id 1001; a failure here stops the test before
        // any dispatch call.
        ASSERT_TRUE(graph->Create(QString(), QStringLiteral("Chart 2d Control"), true, QRect(2, 0, 300, 295), &page,
                                  1001));
        // As the output pane sets up a new graph.
        graph->InvokeHelper(16, DISPATCH_PROPERTYPUT, nullptr, {I4(1)});
        // Id 15 is called for slot 1 and then slot 0; the first test expects axes 0 and 1
        // afterwards and no axis 2.
        graph->InvokeHelper(15, DISPATCH_METHOD, nullptr, {I4(1)});
        graph->InvokeHelper(15, DISPATCH_METHOD, nullptr, {I4(0)});
        // Id 17 gets a by-reference LONG; the value left there is not checked, only that the call
        // returns S_OK and a CChartCtrl child then exists.
        LONG id = -1;
        CComVariant ref;
        ref.vt = VT_BYREF | VT_I4;
        ref.plVal = &id;
        ASSERT_EQ(graph->InvokeHelper(17, DISPATCH_METHOD, nullptr, {ref}), S_OK);
        // The chart is found among the host's child widgets, so the tests drive the control by
        // dispatch id and check the results on the chart itself.
        chart = graph->findChild<CChartCtrl*>();
        ASSERT_NE(chart, nullptr);
    }

    // Id 2 hands one variant of data to the first series; tests that ignore the HRESULT check the
    // series state instead.
    HRESULT SetData(const CComVariant& data) { return graph->InvokeHelper(2, DISPATCH_METHOD, nullptr, {data}); }

    QWidget page;
    CGraphCtrl2dx* graph = new CGraphCtrl2dx();
    CChartCtrl* chart = nullptr;
};

TEST_F(GraphCtrl2dTest, NewGraphHasTwoAxesOneSeriesAndCounterTwo)
{
    EXPECT_EQ(QString::fromLatin1(graph->metaObject()->className()), QStringLiteral("CGraphCtrl2dx"));
    EXPECT_EQ(chart->GetDlgCtrlID(), 102);
    EXPECT_NE(chart->GetAxis(0), nullptr);
    EXPECT_NE(chart->GetAxis(1), nullptr);
    EXPECT_EQ(chart->GetAxis(2), nullptr);
    EXPECT_EQ(chart->GetSeriesCount(), 1u);
    // Setup leaves the refresh counter at 2, the value RefreshCounterFromTheOutputPanesTwo counts
    // down from.
    EXPECT_EQ(chart->GetRefreshCounter(), 2);
    CComVariant count;
    // Id 14, read as a property, reports the one series made in SetUp.
    graph->InvokeHelper(14, DISPATCH_PROPERTYGET, &count);
    EXPECT_EQ(count.lVal, 1);
    // Rich error info is offered for IID_IGraphCtrl2d only; IID_IGraphCtl answers S_FALSE.
    CComQIPtr<ISupportErrorInfo> support(graph->GetDispatch());
    ASSERT_TRUE(support);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IGraphCtrl2d), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IGraphCtl), S_FALSE);
}

TEST_F(GraphCtrl2dTest, ChartDataReplacesThePointsOfTheFirstSeries)
{
    // Column 1 is X and column 2 is Y: row 1 gives X 1.5 and Y 10, and row 25 gives X 37.5.
    ASSERT_EQ(SetData(ChartData(25, 2, 1, 1, [](LONG r, LONG c) { return c == 1 ? r * 1.5 : r * 10.0; })), S_OK);
    CChartLineSerie* s = chart->GetFirstSerie();
    ASSERT_EQ(s->GetPointsCount(), 25u);
    EXPECT_DOUBLE_EQ(s->GetXPointValue(0), 1.5);
    EXPECT_DOUBLE_EQ(s->GetYPointValue(0), 10.0);
    EXPECT_DOUBLE_EQ(s->GetXPointValue(24), 37.5);
    // Once data is set, the series shows colour 0xFF0000 and width 2.
    EXPECT_EQ(s->GetColor(), 0xFF0000u);
    EXPECT_EQ(s->GetWidth(), 2);
    // The next array replaces all points.
    SetData(ChartData(3, 2, 1, 1, [](LONG r, LONG) { return double(r); }));
    EXPECT_EQ(s->GetPointsCount(), 3u);
}

TEST_F(GraphCtrl2dTest, GrowingArraysAndChangedEarlierRowsBothShowExactlyTheArray)
{
    // Captureless lambdas become the plain function pointers ChartData takes; halfX differs from
    // wholeX in X at every row.
    double (*const wholeX)(LONG, LONG) = [](LONG r, LONG c) { return c == 1 ? r * 1.0 : r * 2.0; };
    double (*const halfX)(LONG, LONG) = [](LONG r, LONG c) { return c == 1 ? r * 0.5 : r * 2.0; };
    CChartLineSerie* s = chart->GetFirstSerie();
    SetData(ChartData(20, 2, 1, 1, wholeX));
    // Revision changes only when the points are replaced, so an unchanged value after a longer
    // array means the rows were appended.
    const uint64_t revision = s->Revision();
    // All points so far again plus ten: only the new rows are taken.
    SetData(ChartData(30, 2, 1, 1, wholeX));
    EXPECT_EQ(s->Revision(), revision);
    ASSERT_EQ(s->GetPointsCount(), 30u);
    // Row 30 of wholeX has X 30 * 1.0 = 30.
    EXPECT_DOUBLE_EQ(s->GetXPointValue(29), 30.0);
    // Earlier rows changed (a new scale for X): every point is replaced.
    SetData(ChartData(40, 2, 1, 1, halfX));
    // halfX halves every earlier X, so the first 30 rows no longer match and the series is
    // rebuilt: row 1 now gives 0.5 and row 40 gives 20.
    EXPECT_NE(s->Revision(), revision);
    ASSERT_EQ(s->GetPointsCount(), 40u);
    EXPECT_DOUBLE_EQ(s->GetXPointValue(0), 0.5);
    EXPECT_DOUBLE_EQ(s->GetXPointValue(39), 20.0);
    // Fewer rows: exactly those.
    SetData(ChartData(5, 2, 1, 1, halfX));
    // A shorter array cuts the series down to its 5 rows rather than keeping the old tail.
    EXPECT_EQ(s->GetPointsCount(), 5u);
}

// A run's rows: one history whose columns grow while sources of its first
// rows are handed to the graph.
struct RunRows {
    // Every source holds this same columns object, yet each is limited to the row count passed
    // when it was made; id marks the history the rows belong to.
    std::shared_ptr<CPlotColumns> columns = std::make_shared<CPlotColumns>();
    uint64_t id = NewPlotHistoryId();
    // Grow appends rows until R2 has to entries: row i has R2 = i and Y[g] = 10 * i + g for g
    // 0..3, so row 29 has Y[3] = 293.
    void Grow(size_t to)
    {
        while (columns->R2.size() < to) {
            const double i = double(columns->R2.size());
            columns->R2.push_back(i);
            for (int g = 0; g < 4; ++g)
                columns->Y[g].push_back(i * 10 + g);
        }
    }
    // The source takes R2 times factor as X and Y[graph] as Y, over as many rows as columns holds
    // at this moment.
    CComVariant Source(int graph, double factor)
    {
        CComVariant var;
        var.vt = VT_UNKNOWN;
        var.punkVal = CreateChartRowSource(columns, id, graph, factor, columns->R2.size());
        return var;
    }
};

TEST_F(GraphCtrl2dTest, RunRowsAreAppendedWhileTheSeriesShowsTheSameSource)
{
    CChartLineSerie* s = chart->GetFirstSerie();
    RunRows run;
    run.Grow(10);
    const CComVariant first = run.Source(1, 2.0);
    run.Grow(20);
    // A source counts the rows there were when it was made.
    ASSERT_EQ(SetData(first), S_OK);
    ASSERT_EQ(s->GetPointsCount(), 10u);
    // Row 9 gives X = 9 * 2.0 = 18 and Y = Y[1] = 10 * 9 + 1 = 91.
    EXPECT_DOUBLE_EQ(s->GetXPointValue(9), 18.0);
    EXPECT_DOUBLE_EQ(s->GetYPointValue(9), 91.0);
    EXPECT_EQ(s->GetColor(), 0xFF0000u);
    EXPECT_EQ(s->GetWidth(), 2);
    const uint64_t revision = s->Revision();
    // Same history, graph and factor, now over 20 rows: only rows 10..19 are added.
    SetData(run.Source(1, 2.0));
    EXPECT_EQ(s->Revision(), revision); // appended, not replaced
    ASSERT_EQ(s->GetPointsCount(), 20u);
    EXPECT_DOUBLE_EQ(s->GetXPointValue(19), 38.0);

    // Rows beyond the first chunk of a column come back in order.
    run.Grow(9000);
    SetData(run.Source(1, 2.0));
    ASSERT_EQ(s->GetPointsCount(), 9000u);
    EXPECT_EQ(s->Revision(), revision);
    // The checked indices sit on either side of 4096 and 8192 and at the last row; X is 2 * i and
    // Y is 10 * i + 1.
    for (unsigned i : {4095u, 4096u, 8191u, 8192u, 8999u}) {
        EXPECT_DOUBLE_EQ(s->GetXPointValue(i), 2.0 * i);
        EXPECT_DOUBLE_EQ(s->GetYPointValue(i), 10.0 * i + 1);
    }

    // Another scale factor, another graph's rows, another history, or an
    // array in between: every point is loaded anew.
    const auto reloads = [&](const CComVariant& data, double lastX, double lastY, size_t count) {
        const uint64_t before = s->Revision();
        SetData(data);
        EXPECT_NE(s->Revision(), before);
        ASSERT_EQ(s->GetPointsCount(), count);
        EXPECT_DOUBLE_EQ(s->GetXPointValue(unsigned(count - 1)), lastX);
        EXPECT_DOUBLE_EQ(s->GetYPointValue(unsigned(count - 1)), lastY);
    };
    // Factor 0.5 over the same rows forces a rebuild: the last X is 8999 * 0.5, and Y still comes
    // from Y[1].
    reloads(run.Source(1, 0.5), 8999 * 0.5, 89991.0, 9000);
    // Graph 3 reads Y[3], so the last Y is 10 * 8999 + 3.
    reloads(run.Source(3, 0.5), 8999 * 0.5, 89993.0, 9000);
    RunRows other;
    other.Grow(30);
    // A second RunRows has its own history id, so its 30 rows replace the 9000: the last X is 29 *
    // 0.5 = 14.5 and the last Y is 293.
    reloads(other.Source(3, 0.5), 14.5, 293.0, 30);
    SetData(ChartData(3, 2, 1, 1, [](LONG r, LONG) { return double(r); }));
    other.Grow(40);
    // The history, graph and factor match the last source, yet the array shown in between makes
    // all 40 rows load anew: the last X is 19.5 and the last Y is 393.
    reloads(other.Source(3, 0.5), 19.5, 393.0, 40);
}

TEST_F(GraphCtrl2dTest, ColumnOneIsXWhateverTheBounds)
{
    // Lower bounds 0: column 1 (the second) is X, column 0 is Y.
    SetData(ChartData(4, 2, 0, 0, [](LONG r, LONG c) { return c == 1 ? 100.0 + r : 200.0 + r; }));
    CChartLineSerie* s = chart->GetFirstSerie();
    ASSERT_EQ(s->GetPointsCount(), 4u);
    // Rows run 0..3: row 3 gives X 103 from column 1 and Y 203 from column 0.
    EXPECT_DOUBLE_EQ(s->GetXPointValue(3), 103.0);
    EXPECT_DOUBLE_EQ(s->GetYPointValue(3), 203.0);
    // Three columns: the last Y column wins.
    SetData(ChartData(2, 3, 1, 1, [](LONG r, LONG c) { return c * 10.0 + r; }));
    // Columns 1..3 hold 10 + r, 20 + r and 30 + r; row 2 gives X 12, and Y 32 from column 3, not
    // 22 from column 2.
    EXPECT_DOUBLE_EQ(s->GetXPointValue(1), 12.0);
    EXPECT_DOUBLE_EQ(s->GetYPointValue(1), 32.0);
}

TEST_F(GraphCtrl2dTest, EmptyArrayEmptiesAndOtherVariantsAreDropped)
{
    SetData(ChartData(5, 2, 1, 1, [](LONG, LONG) { return 1.0; }));
    // Zero rows by two columns is a well-formed empty array, and it clears the series.
    SAFEARRAYBOUND none[2] = {{0, 1}, {2, 1}};
    CComVariant empty;
    empty.vt = VT_ARRAY | VT_R8;
    empty.parray = SafeArrayCreate(VT_R8, 2, none);
    SetData(empty);
    EXPECT_EQ(chart->GetFirstSerie()->GetPointsCount(), 0u);

    SetData(ChartData(5, 2, 1, 1, [](LONG, LONG) { return 1.0; }));
    SetData(CComVariant(QStringLiteral("not an array")));
    SAFEARRAYBOUND one[1] = {{3, 1}};
    CComVariant vector;
    vector.vt = VT_ARRAY | VT_R8;
    vector.parray = SafeArrayCreate(VT_R8, 1, one);
    SetData(vector);
    // The string and the one-dimensional array are both dropped, so the five points set just
    // before them remain.
    EXPECT_EQ(chart->GetFirstSerie()->GetPointsCount(), 5u);
}

TEST_F(GraphCtrl2dTest, DeleteAllChartsThenDataIsIgnoredUntilANewLineChart)
{
    // Id 4 removes every series; data sent afterwards finds no series and creates none.
    graph->InvokeHelper(4, DISPATCH_METHOD, nullptr);
    EXPECT_EQ(chart->GetSeriesCount(), 0u);
    SetData(ChartData(5, 2, 1, 1, [](LONG, LONG) { return 1.0; }));
    EXPECT_EQ(chart->GetSeriesCount(), 0u);
    // A null id pointer still makes the series.
    CComVariant nullRef;
    nullRef.vt = VT_BYREF | VT_I4;
    nullRef.plVal = nullptr;
    // Id 17 with a null by-reference pointer still adds a series, and that series takes the next
    // array.
    graph->InvokeHelper(17, DISPATCH_METHOD, nullptr, {nullRef});
    ASSERT_EQ(chart->GetSeriesCount(), 1u);
    SetData(ChartData(5, 2, 1, 1, [](LONG, LONG) { return 1.0; }));
    EXPECT_EQ(chart->GetFirstSerie()->GetPointsCount(), 5u);
}

TEST_F(GraphCtrl2dTest, GraphInfoTitlesAxesAndVisibility)
{
    // Id 1 takes a title, two label texts and a show flag; the second argument lands on axis 1 and
    // the third on axis 0.
    auto info = [&](const QString& title, LONG show) {
        return graph->InvokeHelper(1, DISPATCH_METHOD, nullptr,
                                   {CComVariant(title), CComVariant(QStringLiteral("Distance(mm)")),
                                    CComVariant(QStringLiteral("Refractive Index")), I4(show)});
    };
    ASSERT_EQ(info(QStringLiteral("One"), 1), S_OK);
    info(QStringLiteral("Two"), 0);
    // Each call adds a title line rather than replacing the title, so two calls leave two lines
    // with "Two" last; the title stays visible while show 0 hides the whole chart.
    EXPECT_EQ(chart->GetTitle()->GetStringCount(), 2);
    EXPECT_EQ(chart->GetTitle()->GetString(1), QStringLiteral("Two"));
    EXPECT_TRUE(chart->GetTitle()->IsVisible());
    EXPECT_EQ(chart->GetAxis(0)->GetLabelText(), QStringLiteral("Refractive Index"));
    EXPECT_EQ(chart->GetAxis(1)->GetLabelText(), QStringLiteral("Distance(mm)"));
    EXPECT_TRUE(chart->isHidden());
    CComVariant title;
    // Id 8, read as a property, returns only the first title line, as a BSTR.
    graph->InvokeHelper(8, DISPATCH_PROPERTYGET, &title);
    EXPECT_EQ(title.vt, VT_BSTR);
    EXPECT_EQ(QStringFromBstr(title.bstrVal), QStringLiteral("One"));
    // ShowMainTitle and TitleVisible: only 1 shows.
    graph->InvokeHelper(28, DISPATCH_PROPERTYPUT, nullptr, {I4(2)});
    CComVariant shown;
    // Id 25 reads the visibility back as a LONG.
    graph->InvokeHelper(25, DISPATCH_PROPERTYGET, &shown);
    EXPECT_EQ(shown.lVal, 0);
}

TEST_F(GraphCtrl2dTest, AxisCallsOutsideTheSlotsChangeNothing)
{
    // Id 3 takes a slot and a range; slot 1 takes 0..60, while slots 2 and 7, id 24 on slot 3 and
    // id 15 on slot 9 create no axis and leave axis 1 as it was.
    graph->InvokeHelper(3, DISPATCH_METHOD, nullptr, {I4(1), CComVariant(0.0), CComVariant(60.0)});
    graph->InvokeHelper(3, DISPATCH_METHOD, nullptr, {I4(2), CComVariant(0.0), CComVariant(5.0)});
    graph->InvokeHelper(3, DISPATCH_METHOD, nullptr, {I4(7), CComVariant(0.0), CComVariant(5.0)});
    graph->InvokeHelper(24, DISPATCH_METHOD, nullptr, {I4(3), CComVariant(QStringLiteral("x"))});
    graph->InvokeHelper(15, DISPATCH_METHOD, nullptr, {I4(9)});
    double lo, hi;
    chart->GetAxis(1)->GetMinMax(lo, hi);
    EXPECT_EQ(hi, 60.0);
    EXPECT_EQ(chart->GetAxis(2), nullptr);
    EXPECT_EQ(chart->GetAxis(3), nullptr);
}

TEST_F(GraphCtrl2dTest, RefreshCounterFromTheOutputPanesTwo)
{
    const int start = chart->GetRedrawCount();
    graph->InvokeHelper(16, DISPATCH_PROPERTYPUT, nullptr, {I4(0)}); // 1
    // With the counter at 1, two lowered by one put of 0, id 5 redraws once.
    graph->InvokeHelper(5, DISPATCH_METHOD, nullptr);
    EXPECT_EQ(chart->GetRedrawCount(), start + 1);
    graph->InvokeHelper(16, DISPATCH_PROPERTYPUT, nullptr, {I4(0)}); // 0
    // At 0, neither id 5 nor new data redraws; the redraw waits until a put of 1 brings the
    // counter back, and then happens exactly once.
    graph->InvokeHelper(5, DISPATCH_METHOD, nullptr);
    SetData(ChartData(2, 2, 1, 1, [](LONG, LONG) { return 1.0; }));
    EXPECT_EQ(chart->GetRedrawCount(), start + 1);
    graph->InvokeHelper(16, DISPATCH_PROPERTYPUT, nullptr, {I4(1)}); // 1: the pending redraw
    EXPECT_EQ(chart->GetRedrawCount(), start + 2);
}

TEST_F(GraphCtrl2dTest, PrintWithEmptyTitleUsesTheFirstTitleLine)
{
    graph->InvokeHelper(8, DISPATCH_PROPERTYPUT, nullptr, {CComVariant(QStringLiteral("First"))});
    graph->InvokeHelper(8, DISPATCH_PROPERTYPUT, nullptr, {CComVariant(QStringLiteral("Second"))});
    QStringList printed;
    // The print handler is a static hook on CChartCtrl, so it is cleared after the calls;
    // otherwise later tests would still print through this lambda, which captures a local.
    CChartCtrl::SetPrintHandler([&](CChartCtrl&, const QString& t) { printed << t; });
    // An empty title prints the first title line, "First", not the latest one; a given title is
    // printed as passed.
    graph->InvokeHelper(30, DISPATCH_METHOD, nullptr, {CComVariant(QString())});
    graph->InvokeHelper(30, DISPATCH_METHOD, nullptr, {CComVariant(QStringLiteral("Given"))});
    CChartCtrl::SetPrintHandler({});
    EXPECT_EQ(printed, (QStringList{QStringLiteral("First"), QStringLiteral("Given")}));
}

TEST_F(GraphCtrl2dTest, PanAndZoomPutsAndUndo)
{
    // A put of 0 on id 11 and 2 on id 12 turns both pan and zoom off; id 12 is put back to 1
    // before the zoom below.
    graph->InvokeHelper(11, DISPATCH_PROPERTYPUT, nullptr, {I4(0)});
    graph->InvokeHelper(12, DISPATCH_PROPERTYPUT, nullptr, {I4(2)});
    EXPECT_FALSE(chart->GetPanEnabled());
    EXPECT_FALSE(chart->GetZoomEnabled());
    graph->InvokeHelper(12, DISPATCH_PROPERTYPUT, nullptr, {I4(1)});
    graph->InvokeHelper(3, DISPATCH_METHOD, nullptr, {I4(1), CComVariant(0.0), CComVariant(60.0)});
    // ZoomTo narrows the view directly on the chart; id 13 must restore the 0..60 range set
    // through id 3.
    chart->ZoomTo(10, 20, 0, 1);
    graph->InvokeHelper(13, DISPATCH_METHOD, nullptr);
    double lo, hi;
    chart->GetAxis(1)->GetMinMax(lo, hi);
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 60.0);
}

TEST(GraphHost, AControlThatCannotBeMadeLeavesNoWindow)
{
    QWidget page;
    // A class id nobody registered.
    class CNoControl : public CGraphCtrlHost {
    public:
        bool Make(QWidget* parent)
        {
            // CreateControl with a class id that has no registered class object fails and must
            // leave neither a window nor a parent behind.
            return CreateControl(GuidLiteral("00000000-1111-2222-3333-444444444444"), QString(), true,
                                 QRect(0, 0, 10, 10), parent, 1);
        }
    };
    // host starts without a parent and is deleted by hand, since the failed creation does not
    // attach it to page; dispatch calls on it return E_FAIL.
    auto* host = new CNoControl();
    EXPECT_FALSE(host->Make(&page));
    EXPECT_FALSE(host->HasWindow());
    EXPECT_EQ(host->parentWidget(), nullptr);
    EXPECT_EQ(host->InvokeHelper(5, DISPATCH_METHOD, nullptr), E_FAIL);
    delete host;
}

} // namespace
