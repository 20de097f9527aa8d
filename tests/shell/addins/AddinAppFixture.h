/*
 * Test base that starts the application with a chosen set of test add-in classes registered, and
 * stops it after each test. StartWith resets the profile and the class registry, registers the
 * classes, starts the app with -dde, and then empties the add-in journal and the message-box log.
 */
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
#include "tests/support/AppWindowTest.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UserApp.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

class AddinAppFixture : public tvtest::AppWindowTest {
protected:
    AddinAppFixture() : AppWindowTest(QStringLiteral("addins")) {}

    // behaviours: one test add-in per entry, in session order.
    void StartWith(std::initializer_list<int> behaviours)
    {
        tvtest::EmptyAppProfile();
        tvtest::ClearAddinClasses();
        int n = 1;
        // Classes are numbered from 1 in list order and each gets its entry as its behaviour, so
        // {0, 4} registers class 1 with 0 and class 2 with 4.
        for (int b : behaviours)
            tvtest::RegisterAddinClass(tvtest::TestAddinClass(n++, b), TV_TEST_ADDIN_PATH);
        ASSERT_NO_FATAL_FAILURE(StartApp({QStringLiteral("-dde")}));
        // Cleared after startup so that tests see only the events and messages that come later.
        tvtest::ClearTestAddinJournal();
        tvtest::MessageBoxes().Clear();
    }

    void TearDown() override
    {
        // The app is stopped before its classes are unregistered.
        StopApp();
        tvtest::ClearAddinClasses();
        AppWindowTest::TearDown();
    }

    CMFCRibbonComboBox* ExperimentCombo() const
    {
        // Null when the ribbon has no element with that ID, or when that element is not a combo
        // box.
        return dynamic_cast<CMFCRibbonComboBox*>(m_Frame->GetRibbonBar()->FindByID(ID_COMBO_SELECT_EXPERIMENT));
    }

};
