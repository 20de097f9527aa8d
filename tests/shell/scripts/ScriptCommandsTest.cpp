/*
 * Drives the macro and script commands of a fully started app through its ribbon, its command
 * router and its Manage dialog, and checks what the user would see. Each test starts a fresh
 * CTarvelinApp in a new temporary working directory, with an empty profile and a test-side message
 * box service that records texts and returns preset answers. The fixture adds script records
 * straight into the active view's document; a test then refills the ribbon combo box and runs or
 * manages an item. Two tests swap in the real message box service, so that timers can click real
 * question boxes while a run blocks.
 */
#include "core/TarvelinDoc.h"
#include "core/view/TarvelinView.h"
#include "platform/docviewgui/DocManager.h"
#include "platform/ribbon/CommandIds.h"
#include "platform/ribbon/CommandRouter.h"
#include "platform/ribbon/RibbonBar.h"
#include "platform/ribbon/RibbonElements.h"
#include "platform/scripting/ScriptEngines.h"
#include "platform/scripting/ScriptRun.h"
#include "automation/ScriptHost.h"
#include "shell/MainFrame.h"
#include "shell/OutputWnd.h"
#include "shell/ManageScriptsDlg.h"
#include "shell/MessageBoxGui.h"
#include "shell/TarvelinApp.h"
#include "tests/support/AppProfileReset.h"
#include "tests/support/ScriptTestObject.h"
#include "tests/support/TestEnvironment.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Owns one app per test; m_pView is the view that the helpers read the document and the combo box
// through.
class ScriptCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Keeps the caller's directory for TearDown. Files that tests create, such as the saved
        // .tvl and the "go" flag, then land in the temporary directory.
        m_OldDir = QDir::currentPath();
        QDir::setCurrent(tvtest::NewTempDir(QStringLiteral("scripts")));
        tvtest::MessageBoxes().Clear();
        // Profile settings from earlier runs are cleared before the app reads them in
        // InitInstance.
        tvtest::EmptyAppProfile();
        m_App = std::make_unique<CTarvelinApp>();
        // Without this, a second app started by a later test could defer to an instance still
        // registered by an earlier one.
        m_App->SetSingleInstanceEnabled(false);
        ASSERT_TRUE(m_App->InitInstance(QStringList()));
        // Makes the TarvelinTest.Document object that scripts create available, and zeroes its
        // shared counters. newDocuments counts the LaunchNewDocument calls made by scripts.
        tvtest::ScriptTestDocument::Register();
        tvtest::ScriptTestDocument::Shared() = {};
        m_pView = m_App->MainFrame()->ActiveSimulationView();
        ASSERT_NE(m_pView, nullptr);
        // Drops any box raised during startup, so counts seen by a test come only from its own
        // actions.
        tvtest::MessageBoxes().Clear();
    }

    void TearDown() override
    {
        // Any question the app asks while it exits, such as whether to keep a changed document, is
        // answered No. The answer returns to IDOK afterwards for the next test.
        tvtest::MessageBoxes().SetAnswer(IDNO);
        if (m_App) {
            m_App->ExitInstance();
            m_App.reset();
        }
        tvtest::MessageBoxes().SetAnswer(IDOK);
        QDir::setCurrent(m_OldDir);
    }

    // Valid only while m_pView is set. The last test nulls it after its document is closed.
    CTarvelinDoc& Doc() { return *m_pView->GetDocument(); }

    // Appends to the document's list without touching the ribbon, so tests call FillScriptCombo
    // afterwards to list the new record.
    void AddScript(const QString& name, const QString& text, int type)
    {
        auto script = std::make_unique<CMacroScriptInfo>();
        script->ScriptName = name;
        script->ScriptText = text;
        script->ScriptType = type;
        Doc().MacroScripts.push_back(std::move(script));
    }

    // Each record becomes "name:text:type", with the two-argument arg filling %1 and %2 and the
    // last arg filling %3. A script C with text "1 + 1" and type 2 gives "C:1 + 1:2".
    QStringList DocumentScripts()
    {
        QStringList names;
        for (const auto& s : Doc().MacroScripts)
            names << QStringLiteral("%1:%2:%3").arg(s->ScriptName, s->ScriptText).arg(s->ScriptType);
        return names;
    }

    CMFCRibbonComboBox* Combo()
    {
        // The dynamic_cast gives null if the element with this ID is not a combo box; the first
        // test asserts against that.
        return dynamic_cast<CMFCRibbonComboBox*>(m_App->MainFrame()->GetRibbonBar()->FindByID(ID_COMBO_SCRIPT_LIST));
    }

    // The list includes the placeholder at index 0, so document record i shows at index i + 1.
    QStringList ComboItems()
    {
        QStringList items;
        for (int i = 0; i < Combo()->GetCount(); ++i)
            items << Combo()->GetItem(i);
        return items;
    }

    // Runs the script at the combo box index through the Run command.
    void RunItem(int index)
    {
        // Clearing first means each check after a run sees only the boxes raised by that run.
        tvtest::MessageBoxes().Clear();
        ASSERT_TRUE(Combo()->SelectItem(index));
        ASSERT_TRUE(CCommandRouter::Instance().Execute(ID_BUTTON_RUN_SCRIPT));
    }

    QString m_OldDir;
    std::unique_ptr<CTarvelinApp> m_App;
    CTarvelinView* m_pView = nullptr;
};

// Scripts are listed in the document's order, not sorted, and each item's data is the address of
// its record. Index 2 maps to MacroScripts[1], and the placeholder carries 0.
TEST_F(ScriptCommandsTest, TheComboBoxListsTheDocumentsScriptsAfterItsPlaceholder)
{
    ASSERT_NE(Combo(), nullptr);
    EXPECT_EQ(ComboItems(), QStringList{QStringLiteral("Select the Macro | Script")});
    EXPECT_FALSE(Combo()->HasEditBox());
    EXPECT_EQ(Combo()->GetWidth(), 200);
    AddScript(QStringLiteral("Second"), QString(), 0);
    AddScript(QStringLiteral("First"), QString(), 2);
    // Nothing refills the combo box when records are added, so this call is what lists them.
    m_pView->FillScriptCombo();
    EXPECT_EQ(ComboItems(), (QStringList{QStringLiteral("Select the Macro | Script"), QStringLiteral("Second"),
                                         QStringLiteral("First")}));
    EXPECT_EQ(Combo()->GetCurSel(), 0);
    EXPECT_EQ(Combo()->GetItemData(0), 0u);
    EXPECT_EQ(Combo()->GetItemData(2), reinterpret_cast<DWORD_PTR>(Doc().MacroScripts[1].get()));

    auto* run = m_App->MainFrame()->GetRibbonBar()->FindByID(ID_BUTTON_RUN_SCRIPT);
    auto* manage = m_App->MainFrame()->GetRibbonBar()->FindByID(ID_BUTTON_MANAGE_SCRIPT);
    ASSERT_NE(run, nullptr);
    ASSERT_NE(manage, nullptr);
    EXPECT_EQ(run->GetText(), QStringLiteral("Run"));
    EXPECT_EQ(run->GetDescription(), QStringLiteral("Run Macro | Scripts"));
    EXPECT_EQ(manage->GetText(), QStringLiteral("Manage"));
    EXPECT_EQ(manage->GetDescription(), QStringLiteral("Manage Macro | Scripts"));
}

// Items 1 to 4 follow the four AddScript calls. Index 0 is the placeholder, which only asks for a
// choice; a successful run raises no box.
TEST_F(ScriptCommandsTest, RunShowsOnlyFailures)
{
    AddScript(QStringLiteral("works"), QStringLiteral("Dispatch('TarvelinTest.Document').LaunchNewDocument()\n42"), 0);
    AddScript(QStringLiteral("broken"), QStringLiteral("1 +"), 2);
    AddScript(QStringLiteral("no engine"), QStringLiteral("(("), 7);
    AddScript(QStringLiteral("js"), QStringLiteral("new ActiveXObject('TarvelinTest.Document').LaunchNewDocument()"), 2);
    m_pView->FillScriptCombo();

    RunItem(0);
    EXPECT_EQ(tvtest::MessageBoxes().Texts(), QStringList{QStringLiteral("Please Select a Script..")});

    // The Python script creates the test document object and calls it once, so newDocuments goes
    // from 0 to 1.
    RunItem(1);
    EXPECT_EQ(tvtest::MessageBoxes().Count(), 0);
    EXPECT_EQ(tvtest::ScriptTestDocument::Shared().newDocuments, 1);

    RunItem(2);
    ASSERT_EQ(tvtest::MessageBoxes().Count(), 1);
    EXPECT_TRUE(tvtest::MessageBoxes().LastText().startsWith(QStringLiteral("Error In JScript Parsing Script.")));

    // Type 7 names no engine offered by the dialog, and running it raises no box.
    RunItem(3);
    EXPECT_EQ(tvtest::MessageBoxes().Count(), 0);

    RunItem(4);
    EXPECT_EQ(tvtest::MessageBoxes().Count(), 0);
    EXPECT_EQ(tvtest::ScriptTestDocument::Shared().newDocuments, 2);

    // An engine taken out of the classes hive.
    ASSERT_EQ(UpdateScriptEngineRegistry(QStringLiteral("JScript"), false), S_OK);
    RunItem(4);
    EXPECT_TRUE(tvtest::MessageBoxes().LastText().startsWith(
        QStringLiteral("Error In Creating 64 Bit Version of JScript Script Engine. HR returns=>800401f3")));
    UpdateScriptEngineRegistry(QStringLiteral("JScript"), true);
}

// The document is saved and destroyed inside the inner block, so the app's open reads the three
// scripts back from the file, one for each type 0, 1 and 2. newDocuments staying 0 after the open
// shows that loading lists scripts without running them; each of the three runs then adds one.
TEST_F(ScriptCommandsTest, OpeningADocumentListsItsScriptsAndRunsNone)
{
    const QString path = QDir::currentPath() + QStringLiteral("/with-scripts.tvl");
    {
        CTarvelinDoc doc;
        doc.OnNewDocument();
        for (int type : {0, 1, 2}) {
            auto script = std::make_unique<CMacroScriptInfo>();
            script->ScriptName = QStringLiteral("s%1").arg(type);
            script->ScriptText = type == 0 ? QStringLiteral("Dispatch('TarvelinTest.Document').LaunchNewDocument()")
                                 : type == 1 ? QStringLiteral("CreateObject(\"TarvelinTest.Document\").LaunchNewDocument")
                                             : QStringLiteral("new ActiveXObject('TarvelinTest.Document').LaunchNewDocument()");
            script->ScriptType = type;
            doc.MacroScripts.push_back(std::move(script));
        }
        ASSERT_TRUE(doc.SaveTo(path));
    }
    ASSERT_NE(m_App->OpenDocumentFile(path), nullptr);
    EXPECT_EQ(ComboItems(), (QStringList{QStringLiteral("Select the Macro | Script"), QStringLiteral("s0"),
                                         QStringLiteral("s1"), QStringLiteral("s2")}));
    EXPECT_EQ(tvtest::ScriptTestDocument::Shared().newDocuments, 0);
    // Each runs when chosen.
    for (int i = 1; i <= 3; ++i)
        RunItem(i);
    EXPECT_EQ(tvtest::ScriptTestDocument::Shared().newDocuments, 3);
    EXPECT_EQ(tvtest::MessageBoxes().Count(), 0);
}

// The combo box keeps the address of a record that clear() destroys. Run must find no matching
// record for the selection and do nothing: no box, and no script call.
TEST_F(ScriptCommandsTest, RunIgnoresRecordsOfAClosedDocument)
{
    AddScript(QStringLiteral("works"), QStringLiteral("Dispatch('TarvelinTest.Document').LaunchNewDocument()"), 0);
    m_pView->FillScriptCombo();
    ASSERT_TRUE(Combo()->SelectItem(1));
    // The records go away while the combo box still names them.
    Doc().MacroScripts.clear();
    ASSERT_TRUE(CCommandRouter::Instance().Execute(ID_BUTTON_RUN_SCRIPT));
    EXPECT_EQ(tvtest::MessageBoxes().Count(), 0);
    EXPECT_EQ(tvtest::ScriptTestDocument::Shared().newDocuments, 0);
}

// Each engine drives the program's own object model.
TEST_F(ScriptCommandsTest, ScriptsDriveTheRunningProgram)
{
    // type picks the engine, text is the script, and result is the value the run is expected to
    // return as text.
    struct Case {
        int type;
        const char* text;
        const char* result;
    };
    const Case cases[] = {
        {CScriptHost::PythonScript, R"(
window = Dispatch("Tarvelin.MainWindow")
window.AddOperationStatus("from Python", 0)
window.Window  # a handle in a by-reference word: no value for a script, and no crash
doc = Dispatch("Tarvelin.ApplicationDocument")
doc.DisplayExpParamStatus = 1 - doc.DisplayExpParamStatus
doc.DisplayExpParamStatus * 10 + 2)", "2"},
        {CScriptHost::JavaScript, R"(
var window = new ActiveXObject("Tarvelin.MainWindow");
window.AddOperationStatus("from JScript", 0);
var doc = new ActiveXObject("Tarvelin.ApplicationDocument");
doc.DisplayExpParamStatus = 1 - doc.DisplayExpParamStatus;
"switch " + doc.DisplayExpParamStatus)", "switch 1"},
        {CScriptHost::VBScript, R"(
Set window = CreateObject("Tarvelin.MainWindow")
window.AddOperationStatus "from VBScript", 0
Set doc = CreateObject("Tarvelin.ApplicationDocument")
doc.DisplayExpParamStatus = 1 - doc.DisplayExpParamStatus)", ""},
    };
    COutputWnd* out = m_App->MainFrame()->GetOutputPane();
    ASSERT_NE(out, nullptr);
    // Every case flips this switch with 1 - value, starting from 1. Python makes it 0 and returns
    // 0*10+2, which is "2". JScript makes it 1 and returns "switch 1". VBScript makes it 0 and
    // returns "", because its last line is a statement.
    m_pView->Settings().DisplayExpParamStatus = 1;
    int expected = 1;
    for (const Case& c : cases) {
        // Seeded with a non-empty value, so the VBScript case shows that RunScript writes an empty
        // result rather than leaving the string alone.
        QString result = QStringLiteral("unchanged");
        EXPECT_EQ(CScriptHost::RunScript(QString::fromUtf8(c.text), c.type, result), S_OK) << result.toStdString();
        EXPECT_EQ(result, QString::fromUtf8(c.result));
        // Tracks the switch value after each case: 0, then 1, then 0.
        expected = 1 - expected;
        EXPECT_EQ(m_pView->Settings().DisplayExpParamStatus, expected);
        COutputList* list = out->GetStatusList();
        ASSERT_GT(list->GetCount(), 0);
        // The AddOperationStatus call in each script is the line expected last in the status list.
        EXPECT_TRUE(list->GetText(list->GetCount() - 1).startsWith(QStringLiteral("from "))) << c.text;
    }

    // Run shows a script's failure in its message box.
    AddScript(QStringLiteral("fails"), QStringLiteral("Dispatch('Tarvelin.MainWindow').NoSuchMember()"), 0);
    m_pView->FillScriptCombo();
    // Calls a member that does not exist; Run reports this through the same Python error box used
    // for parse errors.
    RunItem(1);
    EXPECT_TRUE(tvtest::MessageBoxes().LastText().startsWith(QStringLiteral("Error In Python Parsing Script.")));
}

// A macro in an endless loop keeps the window busy; the question whether to
// stop it still comes, in a real message box, and is answered with a click:
// keep running brings it back later, stop ends the run as a failure, which
// Run shows.
TEST_F(ScriptCommandsTest, AnEndlessMacroIsStoppedFromTheQuestion)
{
    // With the real service, boxes are QMessageBox widgets. Execute blocks inside their modal
    // loops, and the timer clicks them from within those loops.
    CMessageBoxGui boxes;
    SetMessageBoxService(&boxes);
    const int oldDelay = scriptrun::QuestionDelay();
    const std::pair<int, const char*> loops[] = {
        {CScriptHost::PythonScript, "while True:\n    pass"},
        {CScriptHost::VBScript, "Do\nLoop"},
        {CScriptHost::JavaScript, "while (true) {}"},
    };
    for (const auto& [type, text] : loops) {
        // Reset on each pass, because the stop answer on the previous pass raised it.
        scriptrun::SetQuestionDelay(300);
        Doc().MacroScripts.clear();
        AddScript(QStringLiteral("endless"), QString::fromUtf8(text), type);
        m_pView->FillScriptCombo();
        QStringList seen;
        QTimer answer;
        answer.setInterval(50);
        // Runs every 50 inside whatever modal loop is active. The first stop question is answered
        // No, so the macro keeps running and is asked about again. The second is answered Yes. Any
        // other box, the failure report, is closed with Ok.
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            seen << box->text();
            QAbstractButton* button = box->button(QMessageBox::Ok);
            if (box->text() == scriptrun::StopQuestion()) {
                const bool stop = seen.count(box->text()) > 1;
                button = box->button(stop ? QMessageBox::Yes : QMessageBox::No);
                // A run told to stop may take a while to end on a busy
                // machine: it is not to be asked about again meanwhile.
                if (stop)
                    scriptrun::SetQuestionDelay(60000);
            }
            ASSERT_NE(button, nullptr);
            QTest::mouseClick(button, Qt::LeftButton);
        });
        answer.start();
        ASSERT_TRUE(Combo()->SelectItem(1));
        ASSERT_TRUE(CCommandRouter::Instance().Execute(ID_BUTTON_RUN_SCRIPT));
        answer.stop();
        // Two questions and then the failure box that Run shows for the stopped run.
        ASSERT_EQ(seen.size(), 3) << text << "\n" << seen.join(u'\n').toStdString();
        EXPECT_EQ(seen[0], scriptrun::StopQuestion());
        EXPECT_EQ(seen[1], scriptrun::StopQuestion());
        // ProgIdOfType gives the engine name used in the error text, as in "Error In JScript
        // Parsing Script.".
        EXPECT_TRUE(seen[2].startsWith(QStringLiteral("Error In %1 Parsing Script.").arg(CScriptHost::ProgIdOfType(type))))
            << seen[2].toStdString();
    }
    // Restores the delay and the recording service, so later tests see the defaults and recorded
    // boxes.
    scriptrun::SetQuestionDelay(oldDelay);
    SetMessageBoxService(&tvtest::MessageBoxes());
}

// A macro that ends by itself while the question whether to stop it is
// open: the question goes with it, unanswered, and the run ends as it would
// have without the question.
TEST_F(ScriptCommandsTest, TheQuestionGoesWhenItsMacroEnds)
{
    CMessageBoxGui boxes;
    SetMessageBoxService(&boxes);
    const int oldDelay = scriptrun::QuestionDelay();
    scriptrun::SetQuestionDelay(300);
    // The macro waits until the test lets it end: once the question is on screen.
    AddScript(QStringLiteral("waits"),
              QStringLiteral("import os, time\nwhile not os.path.exists('go'):\n    time.sleep(0.02)"),
              CScriptHost::PythonScript);
    m_pView->FillScriptCombo();
    QStringList seen;
    QMessageBox* question = nullptr;
    QElapsedTimer open;
    bool answered = false;
    QTimer watch;
    watch.setInterval(20);
    // The first time a new question shows, the test creates "go" and starts measuring. QFile
    // creates the file on a write-only open and closes it when go leaves scope, and the macro then
    // ends by itself.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box->isVisible() && box != question) {
            question = box;
            seen << box->text();
            QFile go(QStringLiteral("go"));
            ASSERT_TRUE(go.open(QIODevice::WriteOnly));
            open.start();
        }
        // Only a box that outstays its macro by far is answered, to end the test.
        if (box && box->isVisible() && open.isValid() && open.elapsed() > 30000) {
            answered = true;
            QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
        }
    });
    watch.start();
    ASSERT_TRUE(Combo()->SelectItem(1));
    ASSERT_TRUE(CCommandRouter::Instance().Execute(ID_BUTTON_RUN_SCRIPT));
    watch.stop();
    // No box after the question: the run did not fail.
    EXPECT_EQ(seen, QStringList{scriptrun::StopQuestion()});
    EXPECT_FALSE(answered) << "the question stayed after its macro ended";
    // No modal widget left means the question was closed when its macro ended.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    scriptrun::SetQuestionDelay(oldDelay);
    SetMessageBoxService(&tvtest::MessageBoxes());
}

class ManageScriptsDlgTest : public ScriptCommandsTest {
protected:
    // Clearing first and then typing key by key makes the edit change the way a user's input
    // would. The widget must be a QLineEdit or a QPlainTextEdit.
    void Type(QWidget* edit, const QString& text)
    {
        if (auto* line = qobject_cast<QLineEdit*>(edit))
            line->clear();
        else
            qobject_cast<QPlainTextEdit*>(edit)->clear();
        QTest::keyClicks(edit, text);
    }
    // Button 1 accepts the dialog and button 2 rejects it, as the result checks in the tests show.
    void Click(CManageScriptsDlg& dlg, int id) { QTest::mouseClick(dlg.Button(id), Qt::LeftButton); }
    // Types a name into the new-name field and presses Add, the way the user would.
    void AddName(CManageScriptsDlg& dlg, const QString& name)
    {
        Type(dlg.NewNameEdit(), name);
        Click(dlg, CManageScriptsDlg::IDC_BUTTON_ADD);
    }
    QStringList Names(const CManageScriptsDlg& dlg)
    {
        QStringList names;
        for (int i = 0; i < dlg.NameCombo()->count(); ++i)
            names << dlg.NameCombo()->itemText(i);
        return names;
    }
};

// The dialog lists the names sorted, with no current item. Type item data matches the ScriptType
// values stored on records: Python 0, VB Script 1, Java Script 2.
TEST_F(ManageScriptsDlgTest, OpensWithCopiesAndNothingSelected)
{
    AddScript(QStringLiteral("zeta"), QStringLiteral("1"), 2);
    AddScript(QStringLiteral("Alpha"), QStringLiteral("2"), 1);
    CManageScriptsDlg dlg(m_pView);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, 60000));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Manage Macros | Scripts"));
    EXPECT_EQ(Names(dlg), (QStringList{QStringLiteral("Alpha"), QStringLiteral("zeta")}));
    EXPECT_EQ(dlg.NameCombo()->currentIndex(), -1);
    QStringList types;
    for (int i = 0; i < dlg.TypeCombo()->count(); ++i)
        types << QStringLiteral("%1=%2").arg(dlg.TypeCombo()->itemText(i)).arg(dlg.TypeCombo()->itemData(i).toInt());
    EXPECT_EQ(types, (QStringList{QStringLiteral("Python=0"), QStringLiteral("VB Script=1"), QStringLiteral("Java Script=2")}));
    EXPECT_EQ(dlg.TypeCombo()->currentText(), QStringLiteral("Python"));
    EXPECT_TRUE(dlg.ScriptEdit()->toPlainText().isEmpty());
    EXPECT_TRUE(dlg.LogEdit()->toPlainText().isEmpty());
    EXPECT_TRUE(dlg.LogEdit()->isReadOnly());
    for (int id : {1, 2, 1002, 1004, 1008, 1010})
        EXPECT_NE(dlg.Button(id), nullptr) << id;

    // Choosing a name shows its copy.
    dlg.NameCombo()->setCurrentIndex(0);
    EXPECT_EQ(dlg.ScriptEdit()->toPlainText(), QStringLiteral("2"));
    EXPECT_EQ(dlg.TypeCombo()->currentText(), QStringLiteral("VB Script"));

    // Working on nothing chosen.
    CManageScriptsDlg empty(m_pView);
    tvtest::MessageBoxes().Clear();
    for (int id : {1004, 1008, 1010})
        empty.findChild<QPushButton*>(QStringLiteral("ctl%1").arg(id))->click();
    EXPECT_EQ(tvtest::MessageBoxes().Texts(), QStringList(3, QStringLiteral("Wrong Selection..")));
}

TEST_F(ManageScriptsDlgTest, AddDeleteAndOkReplaceTheDocumentsScripts)
{
    CManageScriptsDlg dlg(m_pView);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, 60000));
    AddName(dlg, QStringLiteral("B"));
    EXPECT_EQ(dlg.LogEdit()->toPlainText(), QStringLiteral("Added Successfully.."));
    AddName(dlg, QStringLiteral("A"));
    AddName(dlg, QStringLiteral("C"));
    EXPECT_EQ(Names(dlg), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    // An added name goes into its sorted place and becomes the current item.
    EXPECT_EQ(dlg.NameCombo()->currentText(), QStringLiteral("C"));

    tvtest::MessageBoxes().Clear();
    AddName(dlg, QStringLiteral("A"));
    EXPECT_EQ(tvtest::MessageBoxes().Texts(),
              QStringList{QStringLiteral("The Name Entered is already in the List.. Please enter a unique name.. ")});
    EXPECT_EQ(Names(dlg).size(), 3);
    // Names are compared with case, so "a" is added next to "A".
    AddName(dlg, QStringLiteral("a"));  // other letter case is another name
    EXPECT_EQ(Names(dlg).size(), 4);

    // Text typed for C, Update stores it with the chosen type.
    dlg.NameCombo()->setCurrentIndex(Names(dlg).indexOf(QStringLiteral("C")));
    Type(dlg.ScriptEdit(), QStringLiteral("1 + 1"));
    dlg.TypeCombo()->setCurrentIndex(2);
    Click(dlg, CManageScriptsDlg::IDC_BUTTON_UPDATE);
    EXPECT_EQ(dlg.LogEdit()->toPlainText(), QStringLiteral("Upadted Successfully.."));

    // Delete the selected A and the extra a.
    for (const QString& name : {QStringLiteral("A"), QStringLiteral("a")}) {
        dlg.NameCombo()->setCurrentIndex(Names(dlg).indexOf(name));
        Click(dlg, CManageScriptsDlg::IDC_BUTTON_DELETE);
        EXPECT_EQ(dlg.LogEdit()->toPlainText(), QStringLiteral("Deleted Successfully.."));
        EXPECT_TRUE(dlg.ScriptEdit()->toPlainText().isEmpty());
    }
    EXPECT_EQ(Names(dlg), (QStringList{QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(dlg.NameCombo()->currentIndex(), 0);

    // Cleared so that IsModified after OK can only come from the dialog writing the scripts back.
    Doc().SetModifiedFlag(false);
    Click(dlg, 1);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // B was never updated, so it keeps an empty text and the default Python type 0.
    EXPECT_EQ(DocumentScripts(), (QStringList{QStringLiteral("B::0"), QStringLiteral("C:1 + 1:2")}));
    EXPECT_TRUE(Doc().IsModified()) << "closing now offers to save the changed scripts";
}

// Validate checks the text currently in the editor against the chosen type. The Python text would
// call LaunchNewDocument if it ran, yet newDocuments stays 0. The stored copy keeps "1 +" because
// Update was never pressed.
TEST_F(ManageScriptsDlgTest, ValidateUsesTheShownTextAndRunsNothing)
{
    AddScript(QStringLiteral("s"), QStringLiteral("1 +"), 0);
    CManageScriptsDlg dlg(m_pView);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, 60000));
    dlg.NameCombo()->setCurrentIndex(0);

    Type(dlg.ScriptEdit(), QStringLiteral("Dispatch('TarvelinTest.Document').LaunchNewDocument()"));
    Click(dlg, CManageScriptsDlg::IDC_BUTTON_VALIDATE);
    EXPECT_EQ(dlg.LogEdit()->toPlainText(), QStringLiteral("Validation Success \n Result : "));
    EXPECT_EQ(tvtest::ScriptTestDocument::Shared().newDocuments, 0);

    Type(dlg.ScriptEdit(), QStringLiteral("var x = ;"));
    dlg.TypeCombo()->setCurrentIndex(2);
    Click(dlg, CManageScriptsDlg::IDC_BUTTON_VALIDATE);
    EXPECT_TRUE(dlg.LogEdit()->toPlainText().startsWith(
        QStringLiteral("Validation Failed \n Result : Error In JScript Parsing Script.")));
    // The stored copy is as it was.
    EXPECT_EQ(dlg.WorkingCopies()[0]->ScriptText, QStringLiteral("1 +"));
}

// Every change in the inner block goes to the dialog's copies only, so Cancel leaves the
// document's single record and its modified flag as they were.
TEST_F(ManageScriptsDlgTest, CancelKeepsTheDocumentsScriptsAndManageRefillsTheComboAfterOk)
{
    AddScript(QStringLiteral("kept"), QStringLiteral("1"), 0);
    {
        CManageScriptsDlg dlg(m_pView);
        dlg.show();
        AddName(dlg, QStringLiteral("new"));
        dlg.NameCombo()->setCurrentIndex(Names(dlg).indexOf(QStringLiteral("kept")));
        Type(dlg.ScriptEdit(), QStringLiteral("2"));
        Click(dlg, CManageScriptsDlg::IDC_BUTTON_UPDATE);
        Click(dlg, CManageScriptsDlg::IDC_BUTTON_DELETE);
        Doc().SetModifiedFlag(false);
        Click(dlg, 2);
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
    }
    EXPECT_EQ(DocumentScripts(), QStringList{QStringLiteral("kept:1:0")});
    EXPECT_FALSE(Doc().IsModified());

    // Through the Manage command: OK after adding a name refills the combo box.
    QTimer::singleShot(0, [this] {
        auto* dlg = qobject_cast<CManageScriptsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        AddName(*dlg, QStringLiteral("added"));
        Click(*dlg, 1);
    });
    ASSERT_TRUE(CCommandRouter::Instance().Execute(ID_BUTTON_MANAGE_SCRIPT));
    // The accepted dialog writes the document's list as kept then added, and the ribbon is
    // refilled from it.
    EXPECT_EQ(DocumentScripts(), (QStringList{QStringLiteral("kept:1:0"), QStringLiteral("added::0")}));
    EXPECT_EQ(ComboItems(), (QStringList{QStringLiteral("Select the Macro | Script"), QStringLiteral("kept"),
                                         QStringLiteral("added")}));

    // Reopening shows the changes.
    CManageScriptsDlg again(m_pView);
    EXPECT_EQ(Names(again), (QStringList{QStringLiteral("added"), QStringLiteral("kept")}));
}

// A macro closes its document and opens the dialog: the close, queued,
// happens while the dialog is open. The dialog ends with it and writes
// nowhere; nothing touches the closed document or its view.
TEST_F(ManageScriptsDlgTest, TheDialogEndsWhenAMacroClosesItsDocument)
{
    // Were the dialog to stay open, its event loop would run this check, which
    // notes it and closes it.
    auto stillOpen = std::make_shared<bool>(false);
    // Holds the flag through a shared_ptr, so the lambda keeps its own handle to it while the
    // timer fires inside nested loops.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [stillOpen] {
        if (auto* dlg = qobject_cast<CManageScriptsDlg*>(QApplication::activeModalWidget())) {
            *stillOpen = true;
            QTest::mouseClick(dlg->Button(1), Qt::LeftButton);
        }
    });
    watch.start(10);
    QString result;
    // VBScript first closes the active document and then opens the Manage dialog. The close is
    // queued, so it happens while the dialog's loop runs, and the dialog must end with it.
    EXPECT_EQ(CScriptHost::RunScript(QStringLiteral("CreateObject(\"Tarvelin.ApplicationDocument\").CloseActiveDocument\n"
                                                    "CreateObject(\"Tarvelin.ApplicationView\").LaunchManageScriptDialog"),
                                     CScriptHost::VBScript, result),
              S_OK)
        << result.toStdString();
    // The view went away with its document; clearing the pointer keeps the helpers from reaching
    // it.
    m_pView = nullptr;
    watch.stop();
    // Delivers any events still queued from the close, so the checks below see the final state.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(*stillOpen);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<CManageScriptsDlg*>(w) && w->isVisible());
    // The closed document was the only one, so the document manager holds none.
    EXPECT_TRUE(m_App->DocManager().Documents().isEmpty());
}

} // namespace
