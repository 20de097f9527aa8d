// A chart holding more points than one frame draws: it is drawn over several
// frames, and every point ends up on the line, whether the points came while
// the chart was shown or while it was hidden.
#include "platform/chartkit/ChartCtrl.h"
#include "tests/platform/chartkit/ChartLines.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <vector>

using tvtest::BlueAt;

TEST(ChartDrawing, ManyPointsAreDrawnOverSeveralFramesToTheLast)
{
    for (const bool hiddenWhileFed : {false, true}) {
        SCOPED_TRACE(hiddenWhileFed ? "fed while hidden" : "fed while shown");
        CChartCtrl chart;
        chart.resize(400, 300);
        chart.CreateStandardAxis(1)->SetMinMax(0, 100);
        chart.CreateStandardAxis(0)->SetMinMax(0, 10);
        CChartLineSerie* s = chart.CreateLineSerie();
        s->SetWidth(2);
        s->SetColor(0xFF0000);
        if (!hiddenWhileFed) {
            chart.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart, 60000));
        }
        // 250,000 points zig-zagging low on the plot (each a pixel away from
        // the one before), the last ones at a peak on the right.
        constexpr int kPoints = 250000;
        std::vector<double> x(kPoints), y(kPoints);
        for (int i = 0; i < kPoints; ++i) {
            x[size_t(i)] = 10 + 70.0 * i / kPoints;
            y[size_t(i)] = 1 + (i % 2) * 0.06;
        }
        for (int i = kPoints - 100; i < kPoints; ++i) {
            x[size_t(i)] = 85;
            y[size_t(i)] = 9;
        }
        s->SetPoints(x.data(), y.data(), unsigned(kPoints));
        chart.RefreshCtrl();
        if (hiddenWhileFed) {
            chart.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart, 60000));
        }
        // A frame draws a share of the points; on a busy machine the frames
        // come slowly, so the bound is generous.
        EXPECT_TRUE(QTest::qWaitFor([&] { return BlueAt(chart, 85, 9); }, 120000)) << "the last points never drawn";
        EXPECT_TRUE(BlueAt(chart, 12, 1));
        EXPECT_FALSE(BlueAt(chart, 95, 5));
    }
}
