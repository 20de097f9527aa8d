#include "tests/core/view/GLTestSupport.h"

#include <QTest>

#include <cstdlib>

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

} // namespace tvviewtest
