#pragma once
// Colour checks on pictures the tests grab from the screen or a view.

#include <QImage>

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

} // namespace tvtest
