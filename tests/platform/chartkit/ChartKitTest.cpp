// The chart kit's operations that the 2-D graph control relies on.
#include "platform/chartkit/ChartCtrl.h"
#include "platform/threadmsg/FramePacer.h"
#include "tests/platform/chartkit/ChartLines.h"

#include <gtest/gtest.h>

#include <QChart>
#include <QCoreApplication>
#include <QChartView>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QValueAxis>

#include <algorithm>
#include <vector>

namespace {

// Brings a shown chart to the screen now, as the end of the frame period
// would: the layout its window has waiting first, then the paced redraw.
void DrawNow(CChartCtrl& chart)
{
    // Pending posted events are delivered first so the window's layout is settled; RefreshCtrl
    // then asks for the redraw, and FlushPending runs what the pacer holds at once, so the line
    // image is current when the caller reads it.
    QCoreApplication::sendPostedEvents();
    chart.RefreshCtrl();
    tvpace::FlushPending();
}

} // namespace

// The refresh counter starts at 1, the level at which RefreshCtrl draws at once. A new chart has
// nothing waiting, and one RefreshCtrl counts exactly one redraw.
TEST(ChartKit, NewChartStartsWithCounterOneAndNoPendingRedraw)
{
    CChartCtrl chart;
    EXPECT_EQ(chart.GetRefreshCounter(), 1);
    EXPECT_FALSE(chart.IsRedrawPending());
    chart.RefreshCtrl();
    EXPECT_EQ(chart.GetRedrawCount(), 1);
}

TEST(ChartKit, SuspendedRefreshLeavesOneRedrawPending)
{
    CChartCtrl chart;
    chart.EnableRefresh(true); // 2, as the output pane leaves a new graph
    chart.EnableRefresh(false); // 1: still drawing
    chart.RefreshCtrl();
    EXPECT_EQ(chart.GetRedrawCount(), 1);
    // With the counter at 0, the two refreshes below still leave the count at 1. They fold into a
    // single pending flag rather than two redraws.
    chart.EnableRefresh(false); // 0: suspended
    chart.RefreshCtrl();
    chart.RefreshCtrl();
    EXPECT_EQ(chart.GetRedrawCount(), 1);
    EXPECT_TRUE(chart.IsRedrawPending());
    chart.EnableRefresh(true); // back to 1: the pending redraw, once
    EXPECT_EQ(chart.GetRedrawCount(), 2);
    EXPECT_FALSE(chart.IsRedrawPending());
    // Raising the counter above 1 with nothing pending draws nothing more.
    chart.EnableRefresh(true);
    EXPECT_EQ(chart.GetRedrawCount(), 2);
}

// Slot 4 and a negative slot are refused with nullptr. Slot 2 was never created, so it also reads
// back as nullptr.
TEST(ChartKit, AxisSlotsRangesAndUndo)
{
    CChartCtrl chart;
    EXPECT_EQ(chart.CreateStandardAxis(4), nullptr);
    EXPECT_EQ(chart.CreateStandardAxis(-1), nullptr);
    CChartAxis* bottom = chart.CreateStandardAxis(1);
    CChartAxis* left = chart.CreateStandardAxis(0);
    ASSERT_TRUE(bottom && left);
    EXPECT_EQ(chart.GetAxis(2), nullptr);
    bottom->SetMinMax(0, 60);
    left->SetMinMax(5, 3); // kept as given
    double lo, hi;
    left->GetMinMax(lo, hi);
    EXPECT_EQ(lo, 5);
    EXPECT_EQ(hi, 3);
    // ZoomTo takes the x range first and then the y range, so the bottom axis becomes 10..20.
    chart.ZoomTo(10, 20, 1, 2);
    bottom->GetMinMax(lo, hi);
    EXPECT_EQ(lo, 10);
    EXPECT_EQ(hi, 20);
    // UndoPanZoom costs exactly one redraw. It puts both axes back to their ranges from before the
    // zoom: the bottom axis to 0..60, and the left axis's low end to 5.
    const int before = chart.GetRedrawCount();
    chart.UndoPanZoom();
    EXPECT_EQ(chart.GetRedrawCount(), before + 1);
    bottom->GetMinMax(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 60);
    left->GetMinMax(lo, hi);
    EXPECT_EQ(lo, 5);
    // A new axis in a slot replaces the old one.
    CChartAxis* again = chart.CreateStandardAxis(1);
    again->GetMinMax(lo, hi);
    EXPECT_EQ(chart.GetAxis(1), again);
}

TEST(ChartKit, PanAndZoomFlagsGateTheMouseOperations)
{
    CChartCtrl chart;
    CChartAxis* bottom = chart.CreateStandardAxis(1);
    bottom->SetMinMax(0, 10);
    chart.SetZoomEnabled(false);
    chart.SetPanEnabled(false);
    // With both flags off, neither call moves the axis, so it stays at 0..10.
    chart.ZoomTo(2, 3, 0, 1);
    chart.PanBy(5, 0);
    double lo, hi;
    bottom->GetMinMax(lo, hi);
    EXPECT_EQ(lo, 0);
    // Only panning is enabled again. PanBy moves by axis units, so 5 shifts 0..10 to 5..15.
    chart.SetPanEnabled(true);
    chart.PanBy(5, 0);
    bottom->GetMinMax(lo, hi);
    EXPECT_EQ(lo, 5);
    EXPECT_EQ(hi, 15);
}

TEST(ChartKit, SeriesByIdAndTheirDrawing)
{
    CChartCtrl chart;
    chart.CreateStandardAxis(1)->SetMinMax(0, 10);
    chart.CreateStandardAxis(0)->SetMinMax(0, 10);
    CChartLineSerie* a = chart.CreateLineSerie();
    CChartLineSerie* b = chart.CreateLineSerie();
    EXPECT_NE(a->GetSerieId(), b->GetSerieId());
    const unsigned lastId = b->GetSerieId();
    EXPECT_EQ(chart.GetFirstSerie(), a);
    EXPECT_EQ(chart.GetSeriesCount(), 2u);
    // The chart is shown and exposed before points are set, so a line image exists to read after
    // DrawNow.
    chart.resize(300, 200);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart, 60000));
    const double x[] = {1, 5, 9}, y[] = {1, 5, 1};
    a->SetPoints(x, y, 3);
    a->SetWidth(2);
    a->SetColor(0xFF0000);
    DrawNow(chart);
    // The line is drawn in the series' colour (0xFF0000 is blue) and width.
    const QImage& lines = chart.LinesImage();
    ASSERT_FALSE(lines.isNull());
    // Counts the pixels in one image column that are opaque enough and mostly blue. A positive
    // count means the line crosses that column.
    const auto bluePixels = [&](int column) {
        int n = 0;
        for (int row = 0; row < lines.height(); ++row) {
            const QColor c = lines.pixelColor(column, row);
            n += c.alpha() > 100 && c.blue() > 150 && c.red() < 80 && c.green() < 80;
        }
        return n;
    };
    // Where x = 3 (y = 3) lies, and at x = 9.5, right of the last point.
    EXPECT_GE(bluePixels(int(lines.width() * 0.3)), 1);
    EXPECT_EQ(bluePixels(int(lines.width() * 0.95)), 0);
    // After the series are removed and the chart is drawn again, the x = 3 column holds no blue.
    // The image is redrawn, not kept from before.
    chart.RemoveAllSeries();
    EXPECT_EQ(chart.GetFirstSerie(), nullptr);
    DrawNow(chart);
    EXPECT_EQ(bluePixels(int(lines.width() * 0.3)), 0);
    // Ids stay unique after removal.
    EXPECT_GT(chart.CreateLineSerie()->GetSerieId(), lastId);
}

TEST(ChartKit, TitleLinesVisibilityAndPrintTitle)
{
    CChartCtrl chart;
    // Title lines are joined with <br>, and each line is HTML-escaped, so "Second <b>" becomes
    // "Second &lt;b&gt;". A hidden title leaves the QChart title empty.
    chart.GetTitle()->AddString(QStringLiteral("First"));
    chart.GetTitle()->AddString(QStringLiteral("Second <b>"));
    chart.RefreshCtrl();
    EXPECT_EQ(chart.GetQChart()->title(), QStringLiteral("First<br>Second &lt;b&gt;"));
    chart.GetTitle()->SetVisible(false);
    chart.RefreshCtrl();
    EXPECT_TRUE(chart.GetQChart()->title().isEmpty());

    QStringList printed;
    CChartCtrl::SetPrintHandler([&](CChartCtrl&, const QString& t) { printed << t; });
    // An empty string hands the handler only the first title line, "First". A given string is
    // passed on as it is.
    chart.Print(QString());
    chart.Print(QStringLiteral("Mine"));
    // The handler is set on the class and captures the local list, so it is cleared before the
    // list goes out of scope and other tests cannot call it.
    CChartCtrl::SetPrintHandler({});
    EXPECT_EQ(printed, (QStringList{QStringLiteral("First"), QStringLiteral("Mine")}));
}

TEST(ChartKit, PrintedPageCarriesTheChart)
{
    CChartCtrl chart;
    chart.resize(300, 200);
    chart.CreateStandardAxis(1)->SetMinMax(0, 10);
    chart.CreateStandardAxis(0)->SetMinMax(0, 10);
    CChartLineSerie* s = chart.CreateLineSerie();
    s->SetColor(0xFF0000);
    s->SetWidth(3);
    const double x[] = {0, 10}, y[] = {0, 10};
    s->SetPoints(x, y, 2);
    // RenderPage draws onto any painter without the chart being shown. The page starts white, so
    // only the drawn line turns pixels strongly blue.
    QImage page(600, 500, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    chart.RenderPage(p, page.rect(), QStringLiteral("Title"));
    p.end();
    int blue = 0;
    for (int yy = 0; yy < page.height(); ++yy)
        for (int xx = 0; xx < page.width(); ++xx) {
            const QColor c = page.pixelColor(xx, yy);
            // A pixel counts when its blue exceeds both its red and its green by more than 80. The
            // threshold of 50 pixels asks for a visible stretch of the 3-pixel diagonal.
            blue += c.blue() > c.red() + 80 && c.blue() > c.green() + 80;
        }
    EXPECT_GT(blue, 50);
}

TEST(ChartKit, MouseDragZoomsAndDragBackUndoes)
{
    CChartCtrl chart;
    chart.resize(400, 300);
    chart.CreateStandardAxis(1)->SetMinMax(0, 100);
    chart.CreateStandardAxis(0)->SetMinMax(0, 100);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart, 60000));
    chart.RefreshCtrl();
    QWidget* vp = chart.GetChartView()->viewport();
    const QRectF area = chart.GetQChart()->plotArea();
    // Maps axis values to pixels of the plot area, with y counted up from its bottom edge. With
    // 0..100 axes, at(20, 80) lies 20% across and 80% up.
    auto at = [&](double x, double y) {
        return QPoint(int(area.left() + x / 100 * area.width()), int(area.bottom() - y / 100 * area.height()));
    };
    // Dragging from (20, 80) to (60, 20) zooms the bottom axis to about 20..60. The tolerance of 2
    // allows for rounding to whole pixels.
    const QPoint a = at(20, 80), b = at(60, 20);
    QTest::mousePress(vp, Qt::LeftButton, {}, a);
    QTest::mouseMove(vp, b);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, b);
    double lo, hi;
    chart.GetAxis(1)->GetMinMax(lo, hi);
    EXPECT_NEAR(lo, 20, 2);
    EXPECT_NEAR(hi, 60, 2);
    // The same drag run backwards, right to left, undoes the zoom back to exactly 0..100.
    QTest::mousePress(vp, Qt::LeftButton, {}, b);
    QTest::mouseMove(vp, a);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, a);
    chart.GetAxis(1)->GetMinMax(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);
}

TEST(ChartKit, AFrameDrawsOnlyTheNewPointsAndEveryPointStaysOnTheLine)
{
    CChartCtrl chart;
    chart.resize(400, 300);
    chart.CreateStandardAxis(1)->SetMinMax(0, 100);
    chart.CreateStandardAxis(0)->SetMinMax(0, 10);
    CChartLineSerie* s = chart.CreateLineSerie();
    s->SetWidth(2);
    s->SetColor(0xFF0000);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart, 60000));
    // 20,000 points low on the plot, one of them a spike to the top, and
    // every other one far outside the ranges.
    std::vector<double> x, y;
    for (int i = 0; i < 20000; ++i) {
        // Every odd point sits at x = 1e9, far outside 0..100. The even points spread over x =
        // 20..80.
        x.push_back(i % 2 ? 1e9 : 20 + 60.0 * i / 20000);
        // Point 10000 is even, so its x is 20 + 60 * 10000 / 20000 = 50, and it spikes to 9.5
        // while the rest stay between 1 and 1.06.
        y.push_back(i == 10000 ? 9.5 : 1 + (i % 7) * 0.01);
    }
    s->SetPoints(x.data(), y.data(), unsigned(x.size()));
    DrawNow(chart);
    ASSERT_FALSE(chart.LinesImage().isNull());
    const auto blueAt = [&](double vx, double vy) { return tvtest::BlueAt(chart, vx, vy); };
    EXPECT_TRUE(blueAt(50, 9.5)); // the spike's top
    EXPECT_TRUE(blueAt(30, 1.0));
    // Nothing is drawn at x = 10, which lies left of the first point at x = 20.
    EXPECT_FALSE(blueAt(10, 1.0));

    // Ten more points: the next frame draws those ten, not the whole line.
    const double more[] = {80, 81, 82, 83, 84, 85, 86, 87, 88, 89};
    const double high[] = {8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
    s->AppendPoints(more, high, 10);
    // A plain FlushPending is enough after AppendPoints. The count of at most 10 shows that only
    // the appended points were drawn.
    tvpace::FlushPending();
    EXPECT_TRUE(blueAt(85, 8));
    EXPECT_LE(chart.LastDrawnPointCount(), 10);
    // A new range draws everything anew.
    chart.GetAxis(0)->SetMinMax(0, 20);
    // Changing the y range makes the whole line draw again, so far more than 1000 points are
    // counted.
    tvpace::FlushPending();
    EXPECT_GT(chart.LastDrawnPointCount(), 1000);
}

// A y-axis title longer than its axis is drawn smaller, then on more lines, never cut off;
// a word longer than the whole axis (a small graph slid out from a side bar) is broken.
TEST(ChartKit, AxisTitleFitsItsAxis)
{
    // height is the window height. smaller means the title font should end below its base size,
    // and lines means the title should be split with <br>.
    struct Case {
        int height;
        const char* title;
        bool smaller;
        bool lines;
    };
    const Case cases[] = {{600, "Refractive Index of the Fluid", false, false},
                          {250, "Refractive Index of the Fluid", true, false},
                          {95, "Refractive Index of the Fluid", true, true},
                          {72, "Permeability", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        CChartCtrl chart;
        chart.resize(400, c.height);
        chart.CreateStandardAxis(1);
        chart.CreateStandardAxis(0)->SetLabelText(QString::fromLatin1(c.title));
        chart.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart, 60000));
        QChart* q = chart.GetQChart();
        auto* axis = qobject_cast<QValueAxis*>(q->axes(Qt::Vertical).value(0));
        ASSERT_TRUE(axis);
        // The tvTitleFont property holds the unshrunk font that the fitted title font is compared
        // against.
        const QFont base = axis->property("tvTitleFont").value<QFont>();
        // Waits until layout has given the plot area a height and the title font measures text,
        // because fitting needs both.
        QTRY_VERIFY(q->plotArea().height() > 0 &&
                    QFontMetricsF(axis->titleFont()).horizontalAdvance(QStringLiteral("Refractive Index")) > 0);
        DrawNow(chart);
        EXPECT_EQ(axis->titleFont().pointSizeF() < base.pointSizeF(), c.smaller) << axis->titleFont().pointSizeF();
        EXPECT_EQ(axis->titleText().contains(QStringLiteral("<br>")), c.lines) << axis->titleText().toStdString();
        // The y-axis title runs along the plot's height, so each line must fit within that height.
        const QStringList lines = axis->titleText().split(QStringLiteral("<br>"));
        for (const QString& line : lines)
            EXPECT_LE(QFontMetricsF(axis->titleFont()).horizontalAdvance(line), q->plotArea().height()) << line.toStdString();
        QString words = axis->titleText();
        // A hyphen before <br> marks a broken word and is dropped, while a plain <br> stands for a
        // space. The rejoined text must equal the title, so nothing was cut off.
        words.replace(QStringLiteral("-<br>"), QString()).replace(QStringLiteral("<br>"), QStringLiteral(" "));
        EXPECT_EQ(words, QString::fromLatin1(c.title));
    }
}

TEST(ChartKit, PointsKeepTheirValuesAcrossTheirStorageBlocks)
{
    // Two and a half blocks: every point reads back as appended, at the
    // joints too, and a cleared series starts again from nothing.
    CChartPoints points;
    // Two and a half blocks of points. The indices checked below include the last point of the
    // first block and the first points of the second and third blocks.
    const qsizetype n = CChartPoints::kBlock * 5 / 2;
    for (qsizetype i = 0; i < n; ++i)
        points.append(QPointF(double(i), -double(i) / 2));
    ASSERT_EQ(points.size(), n);
    for (qsizetype i : {qsizetype(0), CChartPoints::kBlock - 1, CChartPoints::kBlock, 2 * CChartPoints::kBlock,
                        n - 1})
        EXPECT_EQ(points[i], QPointF(double(i), -double(i) / 2)) << i;
    // Reading one past the end with value gives a default QPointF instead of failing.
    EXPECT_EQ(points.value(n), QPointF());
    points.clear();
    EXPECT_TRUE(points.isEmpty());
    // After clear, the next append lands at index 0 again.
    points.append(QPointF(7, 8));
    EXPECT_EQ(points[0], QPointF(7, 8));
}
