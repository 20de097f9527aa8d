// gtest entry point with a Qt application object for the whole run.
#include <gtest/gtest.h>

#ifdef TV_TEST_GUI
#include <QApplication>
using TestApp = QApplication;
#else
#include <QCoreApplication>
using TestApp = QCoreApplication;
#endif

namespace tvtest {
void PrepareEnvironment();
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    tvtest::PrepareEnvironment();
    TestApp app(argc, argv);
    return RUN_ALL_TESTS();
}
