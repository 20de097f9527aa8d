#pragma once
// What a chart's line image shows, read the way the chart tests look at it.
#include "platform/chartkit/ChartCtrl.h"

#include <QColor>
#include <QImage>

#include <algorithm>

namespace tvtest {

// Whether the line image is blue around the value (vx, vy) of a 0-100 x 0-10 plot.
inline bool BlueAt(const CChartCtrl& chart, double vx, double vy)
{
    const QImage& lines = chart.LinesImage();
    if (lines.isNull())
        return false;
    const int px = int(vx / 100 * lines.width()), py = int((10 - vy) / 10 * lines.height());
    for (int dx = -2; dx <= 2; ++dx)
        for (int dy = -2; dy <= 2; ++dy) {
            const QColor c = lines.pixelColor(std::clamp(px + dx, 0, lines.width() - 1),
                                              std::clamp(py + dy, 0, lines.height() - 1));
            if (c.alpha() > 100 && c.blue() > 150)
                return true;
        }
    return false;
}

} // namespace tvtest
