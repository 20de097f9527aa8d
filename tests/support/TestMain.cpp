// gtest entry point with a Qt application object for the whole run. The
// entry of the tests that link the whole program (TV_TEST_APP) first makes
// the start-up registrations main() makes.
#include <gtest/gtest.h>

#ifdef TV_TEST_GUI
#include <QApplication>
using TestApp = QApplication;
#else
#include <QCoreApplication>
using TestApp = QCoreApplication;
#endif

#ifdef TV_TEST_APP
#include "app/ObjectModelRegistration.h"
#endif

namespace tvtest {
void PrepareEnvironment();
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
#ifdef TV_TEST_APP
    RegisterObjectModel();
#endif
    tvtest::PrepareEnvironment();
    TestApp app(argc, argv);
    return RUN_ALL_TESTS();
}
