#pragma once
// The whole application started as a user starts it (one new document in the
// shown main window), and the automation objects made through the class
// objects it registered.

#include "core/view/TarvelinView.h"
#include "platform/com/ComRuntime.h"
#include "platform/docviewgui/DocManager.h"
#include "resources/typelib/Tarvelin.h"
#include "shell/MainFrame.h"
#include "shell/TarvelinApp.h"
#include "tests/support/AppProfileReset.h"
#include "tests/support/ImageColours.h"
#include "tests/support/StartUpSettled.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTest>

#include <memory>

namespace tvautotest {

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_OldDir = QDir::currentPath();
        QDir::setCurrent(tvtest::NewTempDir(QStringLiteral("viewauto")));
        tvtest::MessageBoxes().Clear();
        tvtest::MessageBoxes().SetAnswer(IDNO);
        tvtest::EmptyAppProfile();
        app = std::make_unique<CTarvelinApp>();
        app->SetSingleInstanceEnabled(false);
        ASSERT_TRUE(app->InitInstance(QStringList()));
        frame = app->MainFrame();
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 60000));
        view = frame->ActiveSimulationView();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(tvtest::SettleStartUp(view));
        ASSERT_TRUE(view->HasContext());
    }

    void TearDown() override
    {
        if (app) {
            app->ExitInstance();
            app.reset();
        }
        QDir::setCurrent(m_OldDir);
    }

    // An object of the class through the class object the program registered.
    template <class I>
    CComPtr<I> Create(const CLSID& clsid)
    {
        CComPtr<I> object;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, uuidof<I>(), reinterpret_cast<void**>(&object)),
                  S_OK);
        return object;
    }

    void CloseAllDocuments()
    {
        app->DocManager().CloseAllDocuments();
        QCoreApplication::processEvents();
        view = nullptr;
    }

    std::unique_ptr<CTarvelinApp> app;
    CMainFrame* frame = nullptr;
    CTarvelinView* view = nullptr;

private:
    QString m_OldDir;
};

using tvtest::CountColour;

} // namespace tvautotest
