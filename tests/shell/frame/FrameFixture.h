#pragma once
// A main frame made as the start-up makes it, shown, with a clean profile.

#include "platform/registry/AppProfile.h"
#include "platform/ribbon/CommandRouter.h"
#include "platform/ribbon/RibbonBar.h"
#include "shell/MainFrame.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDockWidget>
#include <QTabBar>
#include <QTest>

#include <memory>

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AfxGetAppProfile().DeleteProfileSection(QStringLiteral("DefaultSettings"));
        AfxGetAppProfile().DeleteProfileSection(QStringLiteral("Workspace"));
        tvtest::MessageBoxes().Clear();
    }
    void TearDown() override { frame.reset(); }

    CMainFrame& Make(bool loadBuiltinExperiments = true)
    {
        frame = std::make_unique<CMainFrame>();
        EXPECT_TRUE(frame->OnCreate(loadBuiltinExperiments));
        frame->resize(1500, 900);
        frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get(), 60000));
        return *frame;
    }

    CMFCRibbonBar& Ribbon() { return *frame->GetRibbonBar(); }

    QStringList Categories()
    {
        QStringList names;
        for (int i = 0; i < Ribbon().GetCategoryCount(); ++i)
            names << Ribbon().GetCategory(i)->GetName();
        return names;
    }

    // Brings the category's page up by clicking its tab.
    void ClickTab(const QString& name)
    {
        QTabBar* tabs = Ribbon().TabBar();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == name) {
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
                return;
            }
        ADD_FAILURE() << "no tab " << name.toStdString();
    }

    // Whether the dock is the front tab of its group (or in no group).
    bool IsFrontTab(QDockWidget* dock)
    {
        for (QTabBar* bar : frame->findChildren<QTabBar*>(Qt::FindDirectChildrenOnly))
            for (int i = 0; i < bar->count(); ++i)
                if (bar->isVisible() && bar->tabText(i) == dock->windowTitle())
                    return bar->currentIndex() == i;
        return true;
    }

    void Idle() { CCommandRouter::Instance().UpdateNow(); }

    std::unique_ptr<CMainFrame> frame;
};
