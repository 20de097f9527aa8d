// Every way a document closes, in the whole program with a recording add-in
// loaded: its tab's close button, File Close, a macro of the document, Exit
// with several documents, the last of two windows on one document, and an
// open that fails. Each document was edited, run, saved and edited again
// first. Built with AddressSanitizer (scripts/test-sanitize), a view, window,
// pane or add-in event that touches a freed document stops the test there.
#include "core/MacroScriptInfo.h"
#include "core/SimulationRun.h"
#include "core/TarvelinDoc.h"
#include "core/view/TarvelinView.h"
#include "platform/docviewgui/DocManager.h"
#include "platform/docviewgui/MDIChildWnd.h"
#include "platform/ribbon/CommandIds.h"
#include "platform/ribbon/CommandRouter.h"
#include "platform/ribbon/RibbonBar.h"
#include "platform/ribbon/RibbonElements.h"
#include "automation/ScriptHost.h"
#include "shell/MainFrame.h"
#include "shell/SimulationViewAdapter.h"
#include "shell/TarvelinApp.h"
#include "tests/automation/addinmanager/AddinTestRegistry.h"
#include "tests/support/AppProfileReset.h"
#include "tests/support/AppWindowTest.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UserApp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class DocumentCloseTest : public tvtest::AppWindowTest {
protected:
    DocumentCloseTest() : AppWindowTest(QStringLiteral("close")) {}

    void SetUp() override
    {
        AppWindowTest::SetUp();
        tvtest::EmptyAppProfile().WriteProfileInt(QStringLiteral("DefaultSettings"),
                                                  QStringLiteral("LoadBuiltinExperiments"), 1);
        tvtest::ClearAddinClasses();
        tvtest::RegisterAddinClass(tvtest::TestAddinClass(1), TV_TEST_ADDIN_PATH);
        ASSERT_NO_FATAL_FAILURE(StartApp());
        Docs().SetSaveFileChooser([this](const QString&) { return m_SavePath; });
        // The start-up document goes first: each test makes its own.
        Docs().CloseAllDocuments();
        Settle();
    }

    void TearDown() override
    {
        StopApp();
        tvtest::ClearAddinClasses();
        AppWindowTest::TearDown();
    }

    CDocManager& Docs() const { return m_App->DocManager(); }
    CTarvelinView* View() const { return CSimulationViewAdapter::SimulationViewOf(Docs().GetActiveView()); }
    static bool Execute(int id) { return CCommandRouter::Instance().Execute(id); }

    // Posted closes and deferred deletions done.
    static void Settle()
    {
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // A new document with the polygon-crystal experiment and a macro that
    // closes it, saved as name.tvl, run for a few steps with its log on, then
    // changed again (the close prompt is answered No).
    CTarvelinDoc* Prepare(const QString& name)
    {
        auto* doc = dynamic_cast<CTarvelinDoc*>(Docs().OnFileNew());
        Settle();
        if (!doc || !View()) {
            ADD_FAILURE() << "no new document";
            return nullptr;
        }
        auto* experiments = dynamic_cast<CMFCRibbonComboBox*>(
            m_Frame->GetRibbonBar()->FindByID(ID_COMBO_SELECT_EXPERIMENT));
        EXPECT_TRUE(experiments && experiments->SelectItem(1));
        Execute(ID_COMBO_SELECT_EXPERIMENT);
        EXPECT_EQ(View()->Settings().ExperimentType, 1);
        auto macro = std::make_unique<CMacroScriptInfo>();
        macro->ScriptName = QStringLiteral("close");
        macro->ScriptText = QStringLiteral("Dispatch('Tarvelin.ApplicationDocument').CloseActiveDocument()");
        macro->ScriptType = CScriptHost::PythonScript;
        doc->MacroScripts.push_back(std::move(macro));
        View()->FillScriptCombo();

        m_SavePath = m_Dir + u'/' + name + QStringLiteral(".tvl");
        EXPECT_TRUE(Docs().DoFileSave(doc));
        View()->Settings().LogToCSVFileStatus = 1;
        Execute(ID_BUTTON_START_SIMULATION);
        EXPECT_TRUE(View()->IsSimulationRunning()) << tvtest::MessageBoxes().Texts().join(u'|').toStdString();
        CTarvelinView* view = View();
        EXPECT_TRUE(QTest::qWaitFor([view] { return view->SimulationRun().PathCopy().size() > 10; }, 60000));
        Execute(ID_BUTTON_STOP_SIMULATION);
        EXPECT_TRUE(QTest::qWaitFor([view] { return !view->IsSimulationRunning(); }, 60000));
        doc->SetModifiedFlag(true);
        Settle();
        return doc;
    }

    // Clicks the close button on the tab of the window (made the active one first).
    void ClickTabClose(CMDIChildWnd* window)
    {
        QMdiArea* area = m_Frame->MdiArea();
        area->setActiveSubWindow(window);
        QApplication::processEvents();
        auto* tabs = area->findChild<QTabBar*>();
        ASSERT_NE(tabs, nullptr);
        const int index = area->subWindowList().indexOf(window);
        ASSERT_GE(index, 0);
        QWidget* button = tabs->tabButton(index, QTabBar::RightSide);
        if (!button)
            button = tabs->tabButton(index, QTabBar::LeftSide);
        ASSERT_TRUE(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // How often the add-in heard of a document closing.
    static int ClosesHeard()
    {
        return int(tvtest::TestAddinJournal().filter(QStringLiteral("OnCloseDocument ")).size());
    }

    QString m_SavePath;
};

TEST_F(DocumentCloseTest, EveryWayADocumentClosesReleasesItAfterItsWindows)
{
    struct Case {
        const char* name;
        int documents; // prepared before the close
        std::function<void()> close;
    };
    const Case cases[] = {
        {"tab close button", 1, [this] { ClickTabClose(Docs().GetActiveFrame()); }},
        {"File Close", 1, [] { Execute(ID_FILE_CLOSE); }},
        {"macro of the document", 1,
         [this] {
             auto* scripts = dynamic_cast<CMFCRibbonComboBox*>(
                 m_Frame->GetRibbonBar()->FindByID(ID_COMBO_SCRIPT_LIST));
             ASSERT_TRUE(scripts && scripts->SelectItem(1));
             Execute(ID_BUTTON_RUN_SCRIPT);
         }},
        {"two windows on the document, each tab closed", 1,
         [this] {
             Execute(ID_WINDOW_NEW);
             Settle();
             const QList<CMDIChildWnd*> windows = Docs().FramesOf(Docs().GetActiveDocument());
             ASSERT_EQ(windows.size(), 2);
             ClickTabClose(windows[0]);
             Settle();
             ASSERT_EQ(Docs().Documents().size(), 1) << "the other window keeps the document";
             ClickTabClose(windows[1]);
         }},
        {"Exit with several documents", 3, [] { Execute(ID_APP_EXIT); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < c.documents; ++i)
            ASSERT_NE(Prepare(QStringLiteral("doc%1").arg(i)), nullptr);
        tvtest::ClearTestAddinJournal();
        tvtest::MessageBoxes().Clear();
        c.close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return Docs().Documents().isEmpty(); }, 60000));
        Settle();
        EXPECT_TRUE(m_Frame->MdiArea()->subWindowList().isEmpty());
        EXPECT_EQ(Docs().GetActiveView(), nullptr);
        EXPECT_EQ(ClosesHeard(), c.documents);
        EXPECT_EQ(tvtest::MessageBoxes().Count(), c.documents) << "one save prompt each";
        if (!m_Frame->isVisible())
            break; // Exit comes last
    }
}

TEST_F(DocumentCloseTest, AnOpenThatFailsReleasesTheDocumentItMade)
{
    ASSERT_NE(Prepare(QStringLiteral("kept")), nullptr);
    // A file that cannot be read (the memory of a process reads as an error at its start).
    const QString damaged = m_Dir + QStringLiteral("/unreadable.tvl");
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), damaged));
    tvtest::MessageBoxes().Clear();
    EXPECT_EQ(m_App->OpenDocumentFile(damaged), nullptr);
    Settle();
    EXPECT_EQ(tvtest::MessageBoxes().Count(), 1);
    ASSERT_EQ(Docs().Documents().size(), 1);
    EXPECT_EQ(m_Frame->MdiArea()->subWindowList().size(), 1);
    // The document that stays still closes soundly.
    Execute(ID_FILE_CLOSE);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Docs().Documents().isEmpty(); }, 60000));
}

} // namespace
