// Closing the main frame of a started application with several modified
// documents: every document is offered for saving before any window closes.
#include "platform/docview/Document.h"
#include "platform/docviewgui/DocManager.h"
#include "platform/msgbox/MessageBoxService.h"
#include "platform/registry/AppProfile.h"
#include "shell/MainFrame.h"
#include "shell/TarvelinApp.h"
#include "tests/support/AppProfileReset.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Answers the prompts with the given answers in turn.
class CScriptedAnswers : public IMessageBoxService {
public:
    int Show(const QString& text, const QString&, unsigned) override
    {
        texts << text;
        return answers.isEmpty() ? IDOK : answers.takeFirst();
    }
    QList<int> answers;
    QStringList texts;
};

class FrameCloseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_OldDir = QDir::currentPath();
        QDir::setCurrent(tvtest::NewTempDir(QStringLiteral("frameclose")));
        tvtest::EmptyAppProfile();
        m_App = std::make_unique<CTarvelinApp>();
        m_App->SetSingleInstanceEnabled(false);
        ASSERT_TRUE(m_App->InitInstance(QStringList{QStringLiteral("-dde")}));
        SetMessageBoxService(&m_Answers);
    }
    void TearDown() override
    {
        SetMessageBoxService(&tvtest::MessageBoxes());
        m_App->ExitInstance();
        m_App.reset();
        QDir::setCurrent(m_OldDir);
    }

    CScriptedAnswers m_Answers;
    std::unique_ptr<CTarvelinApp> m_App;
    QString m_OldDir;
};

TEST_F(FrameCloseTest, CancelAtAnyPromptKeepsEveryDocumentAndNoneIsAskedTwice)
{
    CDocManager& manager = m_App->DocManager();
    CDocument* first = manager.OnFileNew();
    CDocument* second = manager.OnFileNew();
    ASSERT_TRUE(first && second);
    first->SetModifiedFlag(true);
    second->SetModifiedFlag(true);
    CMainFrame* frame = m_App->MainFrame();
    QSignalSpy closed(frame, &CMainFrame::frameClosed);

    // "No" for the first, cancel at the second: both stay, still modified.
    m_Answers.answers = {IDNO, IDCANCEL};
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(m_Answers.texts.size(), 2);
    EXPECT_EQ(manager.Documents().size(), 2);
    EXPECT_TRUE(first->IsModified());
    EXPECT_TRUE(second->IsModified());
    EXPECT_EQ(closed.count(), 0);

    // "No" for both: one prompt each, then everything closes.
    m_Answers.texts.clear();
    m_Answers.answers = {IDNO, IDNO};
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(m_Answers.texts.size(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return manager.Documents().isEmpty(); }, 60000));
    EXPECT_EQ(closed.count(), 1);
}

} // namespace
