#pragma once
// Colour checks on pictures the tests grab from the screen or a view.

#include "shell/ReadableColour.h"

#include <QColor>
#include <QHash>
#include <QImage>

#include <algorithm>
#include <cstdlib>

namespace tvtest {

// Pixels of the image whose red, green and blue each lie within the
// tolerance of the colour's: smoothing and software GL shift edges slightly.
inline int CountColour(const QImage& image, QRgb colour, int tolerance = 12)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) <= tolerance && std::abs(qGreen(p) - qGreen(colour)) <= tolerance
                && std::abs(qBlue(p) - qBlue(colour)) <= tolerance)
                ++n;
        }
    return n;
}

// The contrast of what is drawn in a picture against its background: the
// most frequent colour is the background, the pixel that stands out most
// from it is the text or glyph.
inline double GlyphContrast(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    double best = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, tvcolour::ContrastRatio(QColor(it.key()), QColor(background)));
    return best;
}

} // namespace tvtest
