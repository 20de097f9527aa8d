#include "tests/core/view/GLTestSupport.h"

#include <QTest>

#include <cstdlib>
#include <cmath>

namespace {
// Software rendering makes the pictures the same on every machine.
const bool g_SoftwareGL = [] {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    return true;
}();
} // namespace

namespace tvviewtest {

bool ShowAndWait(QWidget& w, int width, int height)
{
    (void)g_SoftwareGL;
    w.resize(width, height);
    w.show();
    const bool exposed = QTest::qWaitForWindowExposed(&w);
    QCoreApplication::processEvents();
    return exposed;
}

int CountColour(const QImage& image, QRgb colour, int tolerance)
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

} // namespace tvviewtest
