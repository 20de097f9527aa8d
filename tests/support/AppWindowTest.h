#pragma once
// The whole program in a test: each test runs in a fresh folder of its own
// with message boxes recorded (answered No), starts the program as a user
// starts it and, at its end, closes the main window as the user does (the
// add-ins unload) before the program ends.

#include "platform/msgbox/MessageBoxService.h"
#include "shell/MainFrame.h"
#include "shell/TarvelinApp.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UserApp.h"

#include <QDir>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace tvtest {

class AppWindowTest : public ::testing::Test {
protected:
    explicit AppWindowTest(QString folderHint) : m_FolderHint(std::move(folderHint)) {}

    void SetUp() override
    {
        m_OldDir = QDir::currentPath();
        m_Dir = NewTempDir(m_FolderHint);
        QDir::setCurrent(m_Dir);
        MessageBoxes().Clear();
        MessageBoxes().SetAnswer(IDNO);
    }

    void TearDown() override
    {
        StopApp();
        QDir::setCurrent(m_OldDir);
    }

    // Starts the program with these arguments; a test failure when its main
    // window does not come on screen.
    void StartApp(const QStringList& arguments = {})
    {
        m_App = std::make_unique<CTarvelinApp>();
        m_Frame = StartAsUser(*m_App, arguments);
        ASSERT_NE(m_Frame, nullptr);
    }

    // Closes the main window as the user does, then ends the program.
    void StopApp()
    {
        if (!m_App)
            return;
        if (m_Frame)
            m_Frame->close();
        m_App->ExitInstance();
        m_App.reset();
        m_Frame = nullptr;
    }

    QString m_OldDir;
    QString m_Dir;
    std::unique_ptr<CTarvelinApp> m_App;
    CMainFrame* m_Frame = nullptr;

private:
    QString m_FolderHint;
};

} // namespace tvtest
