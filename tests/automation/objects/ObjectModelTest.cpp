// The main window, document, experiment and property window objects, created
// by ProgID in a started application and driven as an add-in would drive
// them: texts reach the output pane and the status bar, the active
// document's add-in settings and switches are read and set, experiments are
// registered, the view's log is written, and items go into the property pane.
#include "automation/ApplicationDocument.h"
#include "core/ExperimentInfo.h"
#include "core/TarvelinDoc.h"
#include "core/view/TarvelinView.h"
#include "platform/com/CallContext.h"
#include "platform/com/ComRuntime.h"
#include "platform/com/WindowHandle.h"
#include "platform/docviewgui/DocManager.h"
#include "platform/propertygrid/MFCPropertyGridColorProperty.h"
#include "resources/typelib/Tarvelin.h"
#include "shell/AddinStartup.h"
#include "shell/MainFrame.h"
#include "shell/OutputWnd.h"
#include "shell/PropertiesWnd.h"
#include "shell/TarvelinApp.h"
#include "tests/support/AppProfileReset.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

namespace {

// Each test gets its own temporary working directory, an emptied message-box record that answers
// IDNO, an emptied application profile and a freshly started application; TearDown exits the
// application and restores the directory.
class ObjectModelTest : public ::testing::Test {
protected:
    // The directory, message boxes and profile are prepared before InitInstance, so the
    // application starts from them and not from anything a previous test left behind.
    void SetUp() override
    {
        m_OldDir = QDir::currentPath();
        // Each test gets a new directory, so files such as saved.tvl or addin.csv never collide
        // between tests, and relative paths resolve inside it.
        m_Dir = tvtest::NewTempDir(QStringLiteral("objects"));
        QDir::setCurrent(m_Dir);
        tvtest::MessageBoxes().Clear();
        tvtest::MessageBoxes().SetAnswer(IDNO);
        // The profile is emptied so that stored settings from an earlier run cannot change how the
        // application starts.
        tvtest::EmptyAppProfile();
        m_App = std::make_unique<CTarvelinApp>();
        // Both are turned off before InitInstance, so they are already in force while the
        // application starts.
        m_App->SetSingleInstanceEnabled(false);
        m_App->SetShellRegistrationEnabled(false);
        // A fatal failure here skips the test body; TearDown still runs.
        ASSERT_TRUE(m_App->InitInstance(QStringList()));
    }

    void TearDown() override
    {
        // ExitInstance runs while the application object still exists; only then is it destroyed,
        // and the old directory is restored last.
        m_App->ExitInstance();
        m_App.reset();
        QDir::setCurrent(m_OldDir);
    }

    // The ProgID is resolved to a CLSID, and the object is created asking directly for interface
    // I. Failures are only EXPECTs, so a null pointer can come back, and each test checks it with
    // ASSERT_TRUE before using it.
    template <class I>
    CComPtr<I> Create(const QString& progId)
    {
        CLSID clsid{};
        EXPECT_EQ(CLSIDFromProgID(progId, &clsid), S_OK) << progId.toStdString();
        CComPtr<I> p;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, uuidof<I>(), reinterpret_cast<void**>(&p)), S_OK);
        return p;
    }

    CMainFrame* Frame() { return m_App->MainFrame(); }
    // dynamic_cast gives null if the active document is not a CTarvelinDoc.
    CTarvelinDoc* ActiveDoc() { return dynamic_cast<CTarvelinDoc*>(m_App->DocManager().GetActiveDocument()); }
    // Events are processed after closing so that work queued by the close has run before the test
    // looks at the documents.
    void CloseAllDocuments()
    {
        m_App->DocManager().CloseAllDocuments();
        QApplication::processEvents();
    }

    // Saved in SetUp and made current again in TearDown.
    QString m_OldDir;
    // The per-test temporary directory, which tests also use to build file paths.
    QString m_Dir;
    std::unique_ptr<CTarvelinApp> m_App;
};

// Copies a list's texts in display order, so a test can compare them or slice them with mid.
QStringList Lines(const COutputList* list)
{
    QStringList lines;
    for (int i = 0; i < list->GetCount(); ++i)
        lines << list->GetText(i);
    return lines;
}

// A VARIANT whose every byte is a marker, to see which words a getter writes.
VARIANT Marked()
{
    // VariantInit is not called on purpose, because it would overwrite the marker in the type
    // word.
    VARIANT v;
    memset(&v, 0xAB, sizeof v);
    return v;
}

} // namespace

TEST_F(ObjectModelTest, BothProgIdsNameOneClassAndEveryObjectMeansTheActiveDocument)
{
    // The version-independent ProgID and the versioned one must both resolve to the same
    // CLSID_MainWindow.
    CLSID viaCurVer{}, versioned{};
    ASSERT_EQ(CLSIDFromProgID(QStringLiteral("Tarvelin.MainWindow"), &viaCurVer), S_OK);
    ASSERT_EQ(CLSIDFromProgID(QStringLiteral("Tarvelin.MainWindow.1"), &versioned), S_OK);
    EXPECT_EQ(viaCurVer, CLSID_MainWindow);
    EXPECT_EQ(versioned, CLSID_MainWindow);

    // Two objects of one class act on the same active document, and follow
    // the user to another document window.
    auto a = Create<IApplicationDocument>(QStringLiteral("Tarvelin.ApplicationDocument"));
    auto b = Create<IApplicationDocument>(QStringLiteral("Tarvelin.ApplicationDocument.1"));
    ASSERT_TRUE(a && b);
    // Object a writes and object b reads 1, so the switch belongs to the shared active document
    // and not to either object.
    EXPECT_EQ(a->put_LogToCSVFileStatus(1), S_OK);
    // 7 is a sentinel, so a getter that wrote nothing would show up.
    LONG value = 7;
    EXPECT_EQ(b->get_LogToCSVFileStatus(&value), S_OK);
    EXPECT_EQ(value, 1);
    // The new document becomes active, giving the document created at start plus this one: 2.
    EXPECT_EQ(b->LaunchNewDocument(), S_OK);
    EXPECT_EQ(m_App->DocManager().Documents().size(), 2);
    // Object a now reads the new document's value, 0, and not the 1 it set earlier.
    EXPECT_EQ(a->get_LogToCSVFileStatus(&value), S_OK);
    EXPECT_EQ(value, 0);
}

TEST_F(ObjectModelTest, MainWindowTextsReachTheirListsAndPanes)
{
    auto mw = Create<IMainWindow>(QStringLiteral("Tarvelin.MainWindow"));
    ASSERT_TRUE(mw);
    COutputWnd* out = Frame()->GetOutputPane();
    CComBSTR status(QStringLiteral("status line")), error(QStringLiteral("error line")),
        result(QStringLiteral("result line")), pane1(QStringLiteral("pane one")), pane2(QStringLiteral("pane two"));

    // Sent: shown when the call returns.
    EXPECT_EQ(mw->AddOperationStatus(status, 0), S_OK);
    EXPECT_EQ(mw->AddErrorStatus(error, 0), S_OK);
    EXPECT_EQ(mw->AddResultStatus(result, 0), S_OK);
    EXPECT_EQ(mw->SetStatusbarMessage(pane1, 0), S_OK);
    EXPECT_EQ(mw->Set2ndStatusbarMessage(pane2, 0), S_OK);
    // value(count - 1) picks the last line, or an empty string if the list is empty, so an empty
    // list fails the comparison without indexing out of range.
    EXPECT_EQ(Lines(out->GetStatusList()).value(out->GetStatusList()->GetCount() - 1), QStringLiteral("status line"));
    EXPECT_EQ(Lines(out->GetErrorList()).value(out->GetErrorList()->GetCount() - 1), QStringLiteral("error line"));
    EXPECT_EQ(Lines(out->GetResultList()).value(out->GetResultList()->GetCount() - 1), QStringLiteral("result line"));
    // Pane 1 holds the SetStatusbarMessage text and pane 2 the Set2ndStatusbarMessage text.
    EXPECT_EQ(Frame()->StatusPane(1)->text(), QStringLiteral("pane one"));
    EXPECT_EQ(Frame()->StatusPane(2)->text(), QStringLiteral("pane two"));

    // Posted: two lines in order, after the call has returned; a null text is empty.
    const int before = out->GetResultList()->GetCount();
    EXPECT_EQ(mw->AddResultStatus(result, 1), S_OK);
    EXPECT_EQ(mw->AddResultStatus(nullptr, 1), S_OK);
    // With second argument 1, the count is unchanged right after the call returns.
    EXPECT_EQ(out->GetResultList()->GetCount(), before);
    QApplication::processEvents();
    // mid(before) keeps only the two new lines: first "result line", then an empty string for the
    // null BSTR.
    EXPECT_EQ(Lines(out->GetResultList()).mid(before), (QStringList{QStringLiteral("result line"), QString()}));

    // Resets are posted; the two "all" members act alike.
    using Reset = HRESULT (STDMETHODCALLTYPE IMainWindow::*)();
    // A pointer to member lets one loop body run each of the two "all" resets.
    for (Reset reset : {&IMainWindow::ResetAllOutputStatusWindows, &IMainWindow::ResetAllStatusWindows}) {
        EXPECT_EQ(mw->AddErrorStatus(error, 0), S_OK);
        EXPECT_EQ(mw->AddResultStatus(result, 0), S_OK);
        EXPECT_EQ(((*mw).*reset)(), S_OK);
        // Before events are processed the error list still has lines, which shows that the reset
        // is posted and not sent.
        EXPECT_GT(out->GetErrorList()->GetCount(), 0);
        QApplication::processEvents();
        EXPECT_EQ(out->GetErrorList()->GetCount(), 0);
        EXPECT_EQ(out->GetResultList()->GetCount(), 0);
        EXPECT_EQ(out->GetStatusList()->GetCount(), 0);
        // After the reset, pane 1 shows the reset's own message, exactly as the application writes
        // it.
        EXPECT_EQ(Frame()->StatusPane(1)->text(), QStringLiteral("Resetting all Outout Windows"));
    }
    // Pairs each single-list reset with the list it is expected to empty.
    struct Single {
        Reset reset;
        COutputList* list;
    };
    for (const Single& s : {Single{&IMainWindow::ResetOperationStatusWindow, out->GetStatusList()},
                            Single{&IMainWindow::ResetErrorStatusWindow, out->GetErrorList()},
                            Single{&IMainWindow::ResetResultStatusWindow, out->GetResultList()}}) {
        EXPECT_EQ(mw->AddOperationStatus(status, 0), S_OK);
        EXPECT_EQ(mw->AddErrorStatus(error, 0), S_OK);
        EXPECT_EQ(mw->AddResultStatus(result, 0), S_OK);
        EXPECT_EQ(((*mw).*s.reset)(), S_OK);
        QApplication::processEvents();
        EXPECT_EQ(s.list->GetCount(), 0);
        // The reset list is now 0, so a total of at least 2 means both other lists kept their
        // lines.
        const int others = out->GetStatusList()->GetCount() + out->GetErrorList()->GetCount() +
                           out->GetResultList()->GetCount();
        EXPECT_GE(others, 2);
        // All three lists are emptied by hand so the next round starts from zero.
        out->GetStatusList()->ResetContent();
        out->GetErrorList()->ResetContent();
        out->GetResultList()->ResetContent();
    }
}

TEST_F(ObjectModelTest, WindowHandlesNameTheFrameAndTheActiveDocumentWindow)
{
    auto mw = Create<IMainWindow>(QStringLiteral("Tarvelin.MainWindow"));
    ASSERT_TRUE(mw);
    VARIANT v = Marked();
    ASSERT_EQ(mw->get_Window(&v), S_OK);
    // The type word is compared as a raw number.
    EXPECT_EQ(v.vt, 0x4000);
    EXPECT_EQ(v.wReserved1, 0xABAB); // the other words are not written
    // The value field maps back to the frame window through WindowOfHandle.
    EXPECT_EQ(tvcom::WindowOfHandle(v.ullVal), Frame());
    const ULONGLONG frameHandle = v.ullVal;

    v = Marked();
    // With a document open, argument 3 gives the active document window, whose handle differs from
    // the frame's.
    ASSERT_EQ(mw->get_ChildWindow(3, &v), S_OK);
    EXPECT_EQ(v.vt, 0x4000);
    EXPECT_EQ(tvcom::WindowOfHandle(v.ullVal), Frame()->ActiveDocumentWindow());
    EXPECT_NE(v.ullVal, frameHandle);

    // With no document window left, the handle returned is the frame's, the same value saved
    // above.
    CloseAllDocuments();
    v = Marked();
    ASSERT_EQ(mw->get_ChildWindow(0, &v), S_OK);
    EXPECT_EQ(v.ullVal, frameHandle);
}

TEST_F(ObjectModelTest, AddinSettingsLiveInTheActiveDocument)
{
    auto doc = Create<IApplicationDocument>(QStringLiteral("Tarvelin.ApplicationDocument"));
    ASSERT_TRUE(doc);
    // Cleared first, so the check below can show that setting add-in values leaves the document
    // unmodified.
    ActiveDoc()->SetModifiedFlag(false);
    CComBSTR p(QStringLiteral("P")), k(QStringLiteral("K")), pk(QStringLiteral("PK")), one(QStringLiteral("1")),
        two(QStringLiteral("2"));
    EXPECT_EQ(doc->SetAddinSettingsAsString(p, k, one), S_OK);
    // The second set for the same plug-in and key replaces the first, so only one record exists
    // and it holds "2".
    EXPECT_EQ(doc->SetAddinSettingsAsString(p, k, two), S_OK);
    ASSERT_EQ(ActiveDoc()->PluginDataList.size(), 1u);
    EXPECT_EQ(ActiveDoc()->PluginDataList[0]->PluginName, QStringLiteral("P"));
    // The lookup key is the plug-in name and key joined with nothing between them: "P" + "K" =
    // "PK".
    EXPECT_EQ(ActiveDoc()->PluginDataList[0]->LookupKey, QStringLiteral("PK"));
    EXPECT_FALSE(ActiveDoc()->IsModified());

    // The key has no separator: plug-in PK with an empty key is the same record.
    BSTR value = nullptr;
    // The returned BSTR belongs to the caller, which frees it.
    EXPECT_EQ(doc->GetAddinSettingsAsString(pk, nullptr, &value), S_OK);
    EXPECT_EQ(QStringFromBstr(value), QStringLiteral("2"));
    SysFreeString(value);

    // A key never set leaves the caller's variable as it was.
    BSTR untouched = SysAllocString(u"keep");
    // The pointer is kept to show that the variable still points to the caller's own "keep"
    // string, which the caller still frees.
    BSTR const before = untouched;
    // Key "1" gives the lookup key "P1", which was never set.
    EXPECT_EQ(doc->GetAddinSettingsAsString(p, one, &untouched), S_OK);
    EXPECT_EQ(untouched, before);
    SysFreeString(untouched);
}

TEST_F(ObjectModelTest, SwitchesAreStoredAsTheyComeAndReadZeroWithoutADocument)
{
    auto doc = Create<IApplicationDocument>(QStringLiteral("Tarvelin.ApplicationDocument"));
    ASSERT_TRUE(doc);
    using Get = HRESULT (STDMETHODCALLTYPE IApplicationDocument::*)(LONG*);
    using Put = HRESULT (STDMETHODCALLTYPE IApplicationDocument::*)(LONG);
    // One switch: its getter and setter, the CSimulationManager field the setter is expected to
    // write, and whether the getter reports 0 or fails when no document is open.
    struct Switch {
        Get get;
        Put put;
        int32_t CSimulationManager::*field;
        bool zeroWithoutDocument;
    };
    // The first four switches read 0 without a document; the three visualization switches fail
    // instead and leave the caller's variable unchanged.
    const Switch switches[] = {
        {&IApplicationDocument::get_LogToCSVFileStatus, &IApplicationDocument::put_LogToCSVFileStatus,
         &CSimulationManager::LogToCSVFileStatus, true},
        {&IApplicationDocument::get_DisplayRealTimeGraphStatus, &IApplicationDocument::put_DisplayRealTimeGraphStatus,
         &CSimulationManager::DisplayRealTimeGraphStatus, true},
        {&IApplicationDocument::get_RecordSimulationAsVideoStatus,
         &IApplicationDocument::put_RecordSimulationAsVideoStatus, &CSimulationManager::RecordSimulationAsVideoStatus,
         true},
        {&IApplicationDocument::get_DisplayExpParamStatus, &IApplicationDocument::put_DisplayExpParamStatus,
         &CSimulationManager::DisplayExpParamStatus, true},
        {&IApplicationDocument::get_VisualizationMode, &IApplicationDocument::put_VisualizationMode,
         &CSimulationManager::VisualizationMode, false},
        {&IApplicationDocument::get_VisualizationMode3D, &IApplicationDocument::put_VisualizationMode3D,
         &CSimulationManager::VisualizationMode3D, false},
        {&IApplicationDocument::get_EnableVisualizationMode, &IApplicationDocument::put_EnableVisualizationMode,
         &CSimulationManager::EnableVisualizationMode, false},
    };
    ActiveDoc()->SetModifiedFlag(false);
    for (const Switch& s : switches) {
        for (LONG value : {0L, 1L, 77L, -3L}) { // no range check
            EXPECT_EQ(((*doc).*s.put)(value), S_OK);
            // Each put writes straight into the active document's SimulationSettings field; 77 and
            // -3 are stored and read back exactly as given.
            EXPECT_EQ(ActiveDoc()->SimulationSettings.*s.field, value);
            // 12345 is a sentinel, so a getter that wrote nothing would fail the next check.
            LONG read = 12345;
            EXPECT_EQ(((*doc).*s.get)(&read), S_OK);
            EXPECT_EQ(read, value);
        }
        ((*doc).*s.put)(1);
    }
    // Twenty-eight puts later, including the trailing set to 1 for each switch, the document is
    // still unmodified.
    EXPECT_FALSE(ActiveDoc()->IsModified());

    // ShowGraphInMainWindow does nothing: the get leaves the variable.
    EXPECT_EQ(doc->put_ShowGraphInMainWindow(1), S_OK);
    // 42 is a sentinel; the getter returns S_OK but leaves it.
    LONG graph = 42;
    EXPECT_EQ(doc->get_ShowGraphInMainWindow(&graph), S_OK);
    EXPECT_EQ(graph, 42);

    CloseAllDocuments();
    for (const Switch& s : switches) {
        LONG read = 12345;
        // Getters marked true report 0 with S_OK; the others return E_FAIL and leave 12345.
        if (s.zeroWithoutDocument) {
            EXPECT_EQ(((*doc).*s.get)(&read), S_OK);
            EXPECT_EQ(read, 0);
        } else {
            EXPECT_EQ(((*doc).*s.get)(&read), E_FAIL);
            EXPECT_EQ(read, 12345);
        }
        // Every put fails without a document, whatever the switch.
        EXPECT_EQ(((*doc).*s.put)(1), E_FAIL);
    }
    CComBSTR p(QStringLiteral("P"));
    // Add-in settings have no document to live in either, so setting them fails.
    EXPECT_EQ(doc->SetAddinSettingsAsString(p, p, p), E_FAIL);
}

TEST_F(ObjectModelTest, DocumentsOpenCreateAndClose)
{
    auto doc = Create<IApplicationDocument>(QStringLiteral("Tarvelin.ApplicationDocument"));
    ASSERT_TRUE(doc);
    // A document is saved to the temporary directory and destroyed at the end of the block, before
    // the open below.
    const QString path = m_Dir + QStringLiteral("/saved.tvl");
    {
        CTarvelinDoc saved;
        saved.OnNewDocument();
        saved.SimulationSettings.DisplayExpParamStatus = 0;
        ASSERT_TRUE(saved.SaveTo(path));
    }
    // Opening adds a second document to the one created at start and makes it active, with the
    // given path as its path name.
    EXPECT_EQ(doc->OpenDocument(CComBSTR(path)), S_OK);
    EXPECT_EQ(m_App->DocManager().Documents().size(), 2);
    EXPECT_EQ(ActiveDoc()->GetPathName(), path);

    // A file that is not there: the open's own message, still S_OK.
    tvtest::MessageBoxes().Clear();
    // The call still returns S_OK; the only signs of failure are one message box and an unchanged
    // document count.
    EXPECT_EQ(doc->OpenDocument(CComBSTR(m_Dir + QStringLiteral("/missing.tvl"))), S_OK);
    EXPECT_EQ(tvtest::MessageBoxes().Count(), 1);
    EXPECT_EQ(m_App->DocManager().Documents().size(), 2);

    // Close is posted: the document goes once the frame handles the command.
    EXPECT_EQ(doc->CloseActiveDocument(), S_OK);
    // Right after the call both documents are still there; the close happens only when events are
    // processed.
    EXPECT_EQ(m_App->DocManager().Documents().size(), 2);
    QApplication::processEvents();
    EXPECT_EQ(m_App->DocManager().Documents().size(), 1);

    EXPECT_EQ(doc->LaunchNewDocument(), S_OK);
    EXPECT_EQ(m_App->DocManager().Documents().size(), 2);
}

TEST_F(ObjectModelTest, ExperimentsAreDuplicatesOnlyByNameAndSession)
{
    auto exp = Create<IExperiment>(QStringLiteral("Tarvelin.Experiment"));
    ASSERT_TRUE(exp);
    // g_ExperimentList is global and may already hold entries, so counts and indices are taken
    // relative to its size now.
    const int before = g_ExperimentList.GetSize();
    CComBSTR name(QStringLiteral("Refraction Study")), other(QStringLiteral("refraction study"));
    EXPECT_EQ(exp->AddExperiment(0, name), S_OK);
    // A second add with the same name and session 0 is rejected.
    EXPECT_EQ(exp->AddExperiment(0, name), E_FAIL);
    // The same name with session 1, or a name differing only in case, counts as new, so three of
    // the four adds are accepted.
    EXPECT_EQ(exp->AddExperiment(1, name), S_OK);
    EXPECT_EQ(exp->AddExperiment(0, other), S_OK);
    ASSERT_EQ(g_ExperimentList.GetSize(), before + 3);
    // New entries are appended, so the first one added sits at index before.
    const CExperimentInfo* added = g_ExperimentList[before];
    EXPECT_EQ(added->ExperimentName, QStringLiteral("Refraction Study"));
    EXPECT_EQ(added->SessionID, 0);
    EXPECT_EQ(added->Listed, 1);
}

TEST_F(ObjectModelTest, TheLogIsWrittenAsTheRunWritesIt)
{
    auto exp = Create<IExperiment>(QStringLiteral("Tarvelin.Experiment"));
    ASSERT_TRUE(exp);
    BSTR path = nullptr;
    EXPECT_EQ(exp->get_LogFilePath(&path), S_OK);
    EXPECT_EQ(QStringFromBstr(path), QString()); // never opened
    SysFreeString(path);
    // Nothing open: writing fails.
    EXPECT_EQ(exp->WriteToCSVLogFile(CComBSTR(QStringLiteral("x"))), E_FAIL);

    // The log goes into the per-test directory.
    const QString log = m_Dir + QStringLiteral("/addin.csv");
    ASSERT_EQ(exp->OpenLogFile(CComBSTR(log)), S_OK);
    EXPECT_EQ(exp->WriteCSVLogFileHeaderInfo(CComBSTR(QStringLiteral("A,B\n"))), S_OK);
    EXPECT_EQ(exp->WriteToCSVLogFile(CComBSTR(QStringLiteral("1,2"))), S_OK);
    EXPECT_EQ(exp->WriteToCSVLogFile(CComBSTR(QStringLiteral(",3\n"))), S_OK);
    // Every "\n" reaches the file as "\r\n": "A,B\r\n" is 5 bytes and "1,2" + ",3\r\n" is 7, which
    // gives 12. The size is read while the file is still open, so each write has already reached
    // the disk.
    EXPECT_EQ(QFileInfo(log).size(), 12);
    EXPECT_EQ(exp->ClearLogFileContents(), S_OK);
    // The call returns S_OK, yet the size on disk stays at 12 bytes.
    EXPECT_EQ(QFileInfo(log).size(), 12);
    EXPECT_EQ(exp->get_LogFilePath(&path), S_OK);
    // Once opened, the path reads back exactly as it was given.
    EXPECT_EQ(QStringFromBstr(path), log);
    SysFreeString(path);
    EXPECT_EQ(exp->CloseLogFile(), S_OK);
    // A second close while nothing is open also returns S_OK.
    EXPECT_EQ(exp->CloseLogFile(), S_OK);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("A,B\r\n1,2,3\r\n"));

    // Reopened: emptied. A folder can't be opened: E_FAIL, nothing open.
    ASSERT_EQ(exp->OpenLogFile(CComBSTR(log)), S_OK);
    // Opening an existing log empties it.
    EXPECT_EQ(QFileInfo(log).size(), 0);
    EXPECT_EQ(exp->OpenLogFile(CComBSTR(m_Dir)), E_FAIL);
    // The log opened successfully just before is no longer open either, so writing fails.
    EXPECT_EQ(exp->WriteToCSVLogFile(CComBSTR(QStringLiteral("x"))), E_FAIL);
}

TEST_F(ObjectModelTest, RunIsStartedAndWatchedThroughTheActiveView)
{
    auto exp = Create<IExperiment>(QStringLiteral("Tarvelin.Experiment"));
    ASSERT_TRUE(exp);
    BSTR name = nullptr;
    LONG session = 99;
    EXPECT_EQ(exp->GetSelectedExperiment(&name, &session), S_OK);
    // The returned name is freed even though only the session is checked.
    EXPECT_EQ(session, -2); // the placeholder entry is selected
    SysFreeString(name);

    // No experiment selected: Start's own message, no worker, still S_OK.
    tvtest::MessageBoxes().Clear();
    // The call still returns S_OK; the only sign of failure is the message box.
    EXPECT_EQ(exp->StartSimulation(), S_OK);
    EXPECT_EQ(tvtest::MessageBoxes().LastText(), QStringLiteral("Select the Experiment Type"));
    // 5 is a sentinel; a state of 0 shows that no run was started.
    LONG state = 5;
    EXPECT_EQ(exp->get_SimulationState(&state), S_OK);
    EXPECT_EQ(state, 0);
    // Stopping with nothing running succeeds.
    EXPECT_EQ(exp->StopSimulation(), S_OK);

    CloseAllDocuments();
    // Without a document the state still reads 0, Start fails and Stop still succeeds.
    EXPECT_EQ(exp->get_SimulationState(&state), S_OK);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(exp->StartSimulation(), E_FAIL);
    EXPECT_EQ(exp->StopSimulation(), S_OK);
}

namespace {

// Returns the nth top-level property with the given name, counting from 0. nth is decremented only
// when the name matches, because && short-circuits. For example, with groups G, G and nth = 1, the
// first G makes nth 0 and is skipped, and the second G is returned. Gives null if there are fewer
// matches.
CMFCPropertyGridProperty* TopLevel(CMFCPropertyGridCtrl& grid, const QString& name, int nth = 0)
{
    for (int i = 0; i < grid.GetPropertyCount(); ++i)
        if (grid.GetProperty(i)->GetName() == name && nth-- == 0)
            return grid.GetProperty(i);
    return nullptr;
}

// Searches direct sub-items only and returns the first match. A null parent gives null, so nested
// calls such as Child(Child(...)) return null rather than dereferencing.
CMFCPropertyGridProperty* Child(CMFCPropertyGridProperty* parent, const QString& name)
{
    for (int i = 0; parent && i < parent->GetSubItemsCount(); ++i)
        if (parent->GetSubItem(i)->GetName() == name)
            return parent->GetSubItem(i);
    return nullptr;
}

// The VARIANT owns the new BSTR; callers release it with VariantClear.
VARIANT Text(const QString& text)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = BstrFromQString(text);
    return v;
}

// Nothing is allocated here, so there is nothing to clear.
VARIANT Int(LONG value)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

} // namespace

TEST_F(ObjectModelTest, PropertyWindowGroupsAndItems)
{
    auto pw = Create<IPropertyWindow>(QStringLiteral("Tarvelin.PropertyWindow"));
    ASSERT_TRUE(pw);
    CPropertiesWnd* pane = Frame()->GetPropertiesPane();
    // Saved so the end of the test can show that adding items left the pane mode unchanged.
    const int mode = pane->GetPaneMode();
    CMFCPropertyGridCtrl& grid = pane->GetPropList();
    CComBSTR g(QStringLiteral("G")), missing(QStringLiteral("Missing")), item(QStringLiteral("Item")),
        desc(QStringLiteral("d"));
    EXPECT_EQ(pw->RemoveAll(), S_OK);
    EXPECT_EQ(grid.GetPropertyCount(), 0);

    // No such group: nothing added.
    VARIANT five = Int(5);
    // An item for a group that does not exist fails, and the grid stays empty.
    EXPECT_EQ(pw->AddPropertyItem(missing, item, five, desc, 1), E_FAIL);
    EXPECT_EQ(grid.GetPropertyCount(), 0);

    // Two groups of one name; items by name go to the first.
    EXPECT_EQ(pw->AddPropertyGroup(g), S_OK);
    // A duplicate group name is not rejected, so there are now two top-level groups named G.
    EXPECT_EQ(pw->AddPropertyGroup(g), S_OK);
    EXPECT_EQ(grid.GetPropertyCount(), 2);
    EXPECT_EQ(pw->AddPropertyItem(g, item, five, desc, 0), S_OK);
    EXPECT_EQ(Child(TopLevel(grid, "G", 0), "Item")->GetValue().toInt(), 5);
    // The item added with last argument 0 is not editable.
    EXPECT_FALSE(Child(TopLevel(grid, "G", 0), "Item")->IsAllowEdit());
    // Lookup by name stops at the first G, so the second G stays empty.
    EXPECT_EQ(TopLevel(grid, "G", 1)->GetSubItemsCount(), 0);

    // Options: empty pieces skipped, each text once, not trimmed.
    EXPECT_EQ(pw->AddPropertyItemsAsString(g, CComBSTR(QStringLiteral("Choice")), CComBSTR(QStringLiteral("a,,b,a, c")),
                                           CComBSTR(QStringLiteral("z")), desc, 1),
              S_OK);
    // "a,,b,a, c" is split on commas, the empty piece is dropped, the second "a" is dropped, and "
    // c" keeps its leading space, giving a, b and " c".
    EXPECT_EQ(Child(TopLevel(grid, "G"), "Choice")->GetOptions(),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral(" c")}));

    // GetValue finds direct sub-items only; a string comes back as VT_BSTR the caller clears.
    EXPECT_EQ(pw->AddPropertyItemAsString(g, CComBSTR(QStringLiteral("Name")), CComBSTR(QStringLiteral("text")), desc),
              S_OK);
    VARIANT value;
    VariantInit(&value);
    // VariantInit first, so the VariantClear below is valid whatever the call writes.
    ASSERT_EQ(pw->GetValue(g, CComBSTR(QStringLiteral("Name")), &value), S_OK);
    EXPECT_EQ(value.vt, VT_BSTR);
    EXPECT_EQ(QStringFromBstr(value.bstrVal), QStringLiteral("text"));
    VariantClear(&value);
    EXPECT_EQ(Child(TopLevel(grid, "G"), "Name")->GetValue().toString(), QStringLiteral("text"));
    BSTR asText = nullptr;
    EXPECT_EQ(pw->GetValueAsString(g, CComBSTR(QStringLiteral("Name")), &asText), S_OK);
    EXPECT_EQ(QStringFromBstr(asText), QStringLiteral("text"));
    SysFreeString(asText);
    BSTR keep = SysAllocString(u"keep");
    // A missing item fails and leaves the caller's BSTR pointing to its own "keep".
    EXPECT_EQ(pw->GetValueAsString(g, missing, &keep), E_FAIL);
    EXPECT_EQ(QStringFromBstr(keep), QStringLiteral("keep"));
    SysFreeString(keep);

    // Colour: the group must exist; the low 32 bits.
    EXPECT_EQ(pw->AddColorPropertyItem(missing, item, 0xFF, desc), E_FAIL);
    // 0x1000000FF is cut to its low 32 bits, 0xFF, which is what GetColor reports.
    EXPECT_EQ(pw->AddColorPropertyItem(g, CComBSTR(QStringLiteral("Colour")), 0x1000000FFull, desc), S_OK);
    auto* colour = dynamic_cast<CMFCPropertyGridColorProperty*>(Child(TopLevel(grid, "G"), "Colour"));
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->GetColor(), 0xFFu);

    // With 1 the item is a file picker using the filter and default extension given; with 0 it is
    // a folder picker, and both of those may be null.
    EXPECT_EQ(pw->AddFilePathItem(g, CComBSTR(QStringLiteral("File")), CComBSTR(QStringLiteral("a.txt")), 1,
                                  CComBSTR(QStringLiteral("Text (*.txt)|*.txt||")), CComBSTR(QStringLiteral("txt")), desc),
              S_OK);
    EXPECT_EQ(Child(TopLevel(grid, "G"), "File")->GetKind(), CMFCPropertyGridProperty::Kind::File);
    EXPECT_EQ(pw->AddFilePathItem(g, CComBSTR(QStringLiteral("Folder")), CComBSTR(QStringLiteral("/tmp")), 0, nullptr,
                                  nullptr, desc),
              S_OK);
    EXPECT_EQ(Child(TopLevel(grid, "G"), "Folder")->GetKind(), CMFCPropertyGridProperty::Kind::Folder);
    EXPECT_EQ(pane->GetPaneMode(), mode);

    // Items added to an existing group show once the pane is laid out again.
    EXPECT_EQ(pw->AddPropertyItemAsString(g, CComBSTR(QStringLiteral("Late")), CComBSTR(QStringLiteral("v")), desc),
              S_OK);
    // Until the pane is laid out again, the new item has no tree entry, so FindTreeItem gives
    // null.
    EXPECT_EQ(grid.FindTreeItem(Child(TopLevel(grid, "G"), "Late")), nullptr);
    EXPECT_EQ(pw->AdjustLayout(), S_OK);
    EXPECT_NE(grid.FindTreeItem(Child(TopLevel(grid, "G"), "Late")), nullptr);
}

TEST_F(ObjectModelTest, PropertyWindowHierarchyItems)
{
    auto pw = Create<IPropertyWindow>(QStringLiteral("Tarvelin.PropertyWindow"));
    ASSERT_TRUE(pw);
    CMFCPropertyGridCtrl& grid = Frame()->GetPropertiesPane()->GetPropList();
    pw->RemoveAll();
    CComBSTR h(QStringLiteral("H")), desc(QStringLiteral("d"));
    // A VT_EMPTY value passed for every parameter a call does not use.
    VARIANT empty;
    VariantInit(&empty);
    VARIANT one = Int(1);
    // Every call goes into group H, with the last two parameters always empty.
    auto add = [&](const QString& path, const QString& name, LONG type, VARIANT def, VARIANT p1, VARIANT p2) {
        return pw->AddHierarchyItem(h, CComBSTR(path), CComBSTR(name), desc, type, def, p1, p2, empty, empty);
    };

    // The group is made; A then B, then A is reused and C goes beside B.
    EXPECT_EQ(add(QStringLiteral("A,B"), QStringLiteral("V"), 1, one, empty, empty), S_OK);
    // "A,B" made sub-group A with B inside it and item V in B; "A,C" reuses A and adds C beside B,
    // so A has two sub-items.
    EXPECT_EQ(add(QStringLiteral("A,C"), QStringLiteral("W"), 1, one, empty, empty), S_OK);
    CMFCPropertyGridProperty* a = Child(TopLevel(grid, "H"), "A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetSubItemsCount(), 2);
    EXPECT_NE(Child(Child(a, "B"), "V"), nullptr);
    EXPECT_NE(Child(Child(a, "C"), "W"), nullptr);
    // GetValue does not look below sub-groups.
    VARIANT value;
    VariantInit(&value);
    // V lies in H/A/B and not directly under H, so GetValue fails.
    EXPECT_EQ(pw->GetValue(h, CComBSTR(QStringLiteral("V")), &value), E_FAIL);

    // No sub-group: E_FAIL, but a group made for it stays.
    EXPECT_EQ(pw->AddHierarchyItem(CComBSTR(QStringLiteral("New")), CComBSTR(QStringLiteral(",,")),
                                   CComBSTR(QStringLiteral("X")), desc, 1, one, empty, empty, empty, empty),
              E_FAIL);
    // The path ",," gives no sub-group and the call fails, but the top-level group New made before
    // the failure stays, with no sub-items.
    ASSERT_NE(TopLevel(grid, "New"), nullptr);
    EXPECT_EQ(TopLevel(grid, "New")->GetSubItemsCount(), 0);

    // Colours from decimal text: 255 red, 16711680 blue.
    VARIANT red = Text(QStringLiteral("255")), blue = Text(QStringLiteral("16711680xyz"));
    // Type 4 makes a colour item. The digits are read until the first non-digit, so "16711680xyz"
    // gives 16711680, which is 0xFF0000.
    EXPECT_EQ(add(QStringLiteral("Colours"), QStringLiteral("Red"), 4, red, empty, empty), S_OK);
    EXPECT_EQ(add(QStringLiteral("Colours"), QStringLiteral("Blue"), 4, blue, empty, empty), S_OK);
    auto* redItem = dynamic_cast<CMFCPropertyGridColorProperty*>(Child(Child(TopLevel(grid, "H"), "Colours"), "Red"));
    auto* blueItem = dynamic_cast<CMFCPropertyGridColorProperty*>(Child(Child(TopLevel(grid, "H"), "Colours"), "Blue"));
    ASSERT_TRUE(redItem && blueItem);
    EXPECT_EQ(redItem->GetColor(), 0x0000FFu);
    EXPECT_EQ(blueItem->GetColor(), 0xFF0000u);
    EXPECT_EQ(redItem->OtherButtonLabel(), QStringLiteral("Other..."));
    EXPECT_EQ(redItem->AutomaticButtonLabel(), QStringLiteral("Default"));
    // Both strings were allocated by Text, so they are cleared here.
    VariantClear(&red);
    VariantClear(&blue);

    // Options with AddParam2 1: read-only.
    VARIANT options = Text(QStringLiteral("x,y")), def = Text(QStringLiteral("x"));
    // Type 5 with options "x,y" and a second parameter of 1 gives a read-only item with two
    // options.
    EXPECT_EQ(add(QStringLiteral("Opts"), QStringLiteral("Pick"), 5, def, options, one), S_OK);
    CMFCPropertyGridProperty* pick = Child(Child(TopLevel(grid, "H"), "Opts"), "Pick");
    ASSERT_NE(pick, nullptr);
    EXPECT_FALSE(pick->IsAllowEdit());
    EXPECT_EQ(pick->GetOptionCount(), 2);
    VariantClear(&options);
    VariantClear(&def);

    // A piece that names a value item: the item can't go below it.
    EXPECT_EQ(add(QStringLiteral("Opts,Pick"), QStringLiteral("Z"), 1, one, empty, empty), E_FAIL);

    // Unknown type: its message and E_FAIL.
    tvtest::MessageBoxes().Clear();
    // Type 9 is not a known control type; the call shows its own message and fails.
    EXPECT_EQ(add(QStringLiteral("A"), QStringLiteral("Q"), 9, one, empty, empty), E_FAIL);
    EXPECT_EQ(tvtest::MessageBoxes().LastText(), QStringLiteral("Unknown Control Type"));
}

TEST_F(ObjectModelTest, CallersOwnGridItemsComeOnlyFromThisProcess)
{
    auto pw = Create<IPropertyWindow>(QStringLiteral("Tarvelin.PropertyWindow"));
    ASSERT_TRUE(pw);
    CMFCPropertyGridCtrl& grid = Frame()->GetPropertiesPane()->GetPropList();
    pw->RemoveAll();
    CComBSTR g(QStringLiteral("G"));
    pw->AddPropertyGroup(g);

    VARIANT custom;
    VariantInit(&custom);
    // A VT_I8 whose value field holds the address of a grid property created in this process.
    custom.vt = VT_I8;
    auto* own = new CMFCPropertyGridProperty(QStringLiteral("Own"), QVariant(1));
    custom.byref = own;
    VARIANT empty;
    VariantInit(&empty);
    {
        // From another process the value field is no address here.
        tvcom::RemoteCallScope remote(QStringLiteral(":1.5"));
        // Inside this scope, calls count as coming from another process, so the address in the
        // value field is refused with DISP_E_TYPEMISMATCH.
        EXPECT_EQ(pw->AddCustomPropertyItem(g, custom), DISP_E_TYPEMISMATCH);
        // The hierarchy call fails the same way, but only after making sub-group S, which stays.
        EXPECT_EQ(pw->AddHierarchyItem(g, CComBSTR(QStringLiteral("S")), CComBSTR(QStringLiteral("X")), nullptr, 7,
                                       empty, custom, empty, empty, empty),
                  DISP_E_TYPEMISMATCH);
    }
    EXPECT_EQ(TopLevel(grid, "G")->GetSubItemsCount(), 1); // only the sub-group S
    // Outside the remote scope the same VARIANT is accepted and the grid owns the object, so the
    // test never deletes it.
    EXPECT_EQ(pw->AddCustomPropertyItem(g, custom), S_OK);  // the grid owns it now
    EXPECT_EQ(Child(TopLevel(grid, "G"), "Own"), own);
    VARIANT null;
    VariantInit(&null);
    null.vt = VT_I8;
    EXPECT_EQ(pw->AddCustomPropertyItem(g, null), E_FAIL);

    // Handles: type word 19, pane and grid differ.
    VARIANT paneHandle = Marked(), gridHandle = Marked();
    // Both handles start fully marked.
    EXPECT_EQ(pw->get_Window(&paneHandle), S_OK);
    EXPECT_EQ(pw->get_PropGrdWindow(&gridHandle), S_OK);
    // Only the type word and value field are checked; the pane and grid handles differ, and the
    // grid handle maps back to the grid itself.
    EXPECT_EQ(paneHandle.vt, VT_UI4);
    EXPECT_EQ(gridHandle.vt, VT_UI4);
    EXPECT_NE(paneHandle.ullVal, gridHandle.ullVal);
    EXPECT_EQ(tvcom::WindowOfHandle(gridHandle.ullVal), &grid);
}
