#pragma once
// Helpers of the view tests: software GL, showing a view and waiting for it.

#include "tests/support/ImageColours.h"

#include <QImage>
#include <QWidget>

namespace tvviewtest {

// Shows the widget at the given size and waits until it is on screen.
bool ShowAndWait(QWidget& w, int width = 240, int height = 180);

// Counts the pixels of the image that are (nearly) the given colour.
inline int CountColour(const QImage& image, QRgb colour, int tolerance = 8)
{
    return tvtest::CountColour(image, colour, tolerance);
}

} // namespace tvviewtest
