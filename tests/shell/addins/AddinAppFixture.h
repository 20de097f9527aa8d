#pragma once
// The program started with the journal test add-ins registered in the test's
// classes hive (tests/automation/addinmanager/testaddin).

#include "automation/AddinManager.h"
#include "platform/ribbon/CommandIds.h"
#include "platform/ribbon/RibbonBar.h"
#include "platform/ribbon/RibbonElements.h"
#include "shell/MainFrame.h"
#include "shell/TarvelinApp.h"
#include "tests/automation/addinmanager/AddinTestRegistry.h"
#include "tests/support/AppProfileReset.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UserApp.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

class AddinAppFixture : public ::testing::Test {
protected:
    // behaviours: one test add-in per entry, in session order.
    void StartWith(std::initializer_list<int> behaviours)
    {
        m_OldDir = QDir::currentPath();
        QDir::setCurrent(tvtest::NewTempDir(QStringLiteral("addins")));
        tvtest::MessageBoxes().Clear();
        tvtest::MessageBoxes().SetAnswer(IDNO);
        tvtest::EmptyAppProfile();
        tvtest::ClearAddinClasses();
        int n = 1;
        for (int b : behaviours)
            tvtest::RegisterAddinClass(tvtest::TestAddinClass(n++, b), TV_TEST_ADDIN_PATH);
        m_App = std::make_unique<CTarvelinApp>();
        m_Frame = tvtest::StartAsUser(*m_App, QStringList{QStringLiteral("-dde")});
        ASSERT_NE(m_Frame, nullptr);
        tvtest::ClearTestAddinJournal();
        tvtest::MessageBoxes().Clear();
    }

    void TearDown() override
    {
        if (m_App) {
            m_Frame->close();
            m_App->ExitInstance();
            m_App.reset();
        }
        tvtest::ClearAddinClasses();
        QDir::setCurrent(m_OldDir);
    }

    CMFCRibbonComboBox* ExperimentCombo() const
    {
        return dynamic_cast<CMFCRibbonComboBox*>(m_Frame->GetRibbonBar()->FindByID(ID_COMBO_SELECT_EXPERIMENT));
    }

    QString m_OldDir;
    std::unique_ptr<CTarvelinApp> m_App;
    CMainFrame* m_Frame = nullptr;
};
