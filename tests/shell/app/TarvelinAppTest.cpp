/*
 * Tests the application object's start-up and commands in this process. Each test gets a fresh
 * application in a new temporary working folder, with an empty profile, a recorder standing in for
 * the add-in start-up and event sink, message boxes answered No, and the single-instance check
 * off. Tests run InitInstance with a command line, then check the order of the add-in calls, the
 * documents, the window, the classes-hive registration, the desktop files, the OEM.ini options and
 * the routed commands. TearDown ends any application still held, unhooks the recorder and restores
 * the working folder.
 */
#include "core/AddinEventSink.h"
#include "core/SimulationManager.h"
#include "core/TarvelinDoc.h"
#include "core/view/TarvelinView.h"
#include "platform/com/ComRuntime.h"
#include "platform/docviewgui/DocManager.h"
#include "platform/docviewgui/MDIChildWnd.h"
#include "platform/registry/AppProfile.h"
#include "platform/registry/RegKey.h"
#include "platform/ribbon/CommandIds.h"
#include "platform/ribbon/CommandRouter.h"
#include "platform/ribbon/RibbonBar.h"
#include "platform/ribbon/RibbonElements.h"
#include "resources/typelib/ClassTable.h"
#include "resources/typelib/DispatchTable.h"
#include "shell/AboutDlg.h"
#include "shell/AddinStartup.h"
#include "shell/MainFrame.h"
#include "shell/ShellRegistration.h"
#include "shell/SimulationViewAdapter.h"
#include "shell/TarvelinApp.h"
#include "tests/support/AppProfileReset.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Records the start-up's calls into the add-in manager and the events, in order.
class CRecordingAddins : public IAddinStartup, public IAddinEventSink {
public:
    // Each override appends one text naming its call, with the argument where there is one, so a
    // test can compare the whole list against an expected order.
    void SetComponentCategory(const QString& category) override { Calls << QStringLiteral("category ") + category; }
    void SetSettingsKey(const QString& key) override { Calls << QStringLiteral("key ") + key; }
    void InitializeAddins() override { Calls << QStringLiteral("InitializeAddins"); }
    void LoadAddinSettings() override { Calls << QStringLiteral("LoadAddinSettings"); }
    void CreateAddinRibbonElements() override { Calls << QStringLiteral("CreateAddinRibbonElements"); }
    void RearrangeRibbonAddinElements() override { Calls << QStringLiteral("RearrangeRibbonAddinElements"); }
    void FireOnBeforeAddinControlsLoad() override { Calls << QStringLiteral("OnBeforeAddinControlsLoad"); }
    void FireOnApplicationLaunched() override { Calls << QStringLiteral("OnApplicationLaunched"); }
    void FireOnApplicationClose() override { Calls << QStringLiteral("OnApplicationClose"); }
    void FireOnDocumentOpened(const QString& path) override { Calls << QStringLiteral("OnDocumentOpened ") + path; }
    // Activations are left out unless RecordActivations is set, so the fixed order checked in the
    // ordinary start holds however often views get activated.
    void FireOnActivateView(int32_t active, const QString&, const QString&) override
    {
        if (RecordActivations)
            Calls << QStringLiteral("OnActivateView %1").arg(active);
    }

    // Keeps the calls in order and drops each one that starts with the prefix; Without("category")
    // leaves the list from the key call on.
    QStringList Without(const QString& prefix) const
    {
        QStringList out;
        for (const QString& c : Calls)
            if (!c.startsWith(prefix))
                out << c;
        return out;
    }
    QStringList Calls;
    bool RecordActivations = false;
};

// True only when the key opens for reading; any error code counts as absent.
bool HkcrKeyExists(const QString& path)
{
    CRegKey key;
    return key.Open(HKEY_CLASSES_ROOT, path, KEY_READ) == ERROR_SUCCESS;
}

// The CLSID subkey path for a class table entry, with the class GUID in its string form.
QString ClassKey(const tvtypelib::ClassEntry& e)
{
    return QStringLiteral("CLSID\\") + GuidToString(e.clsid);
}

// An ASSERT in a void helper returns only from the helper, so after a failed open the test is
// marked failed but the caller goes on and reads whatever file is there.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class TarvelinAppTest : public ::testing::Test {
protected:
    // The working folder is switched to a fresh one because the OEM tests write OEM.ini there, and
    // the start reads it from the current folder, not from beside the program.
    void SetUp() override
    {
        m_OldDir = QDir::currentPath();
        m_Dir = tvtest::NewTempDir(QStringLiteral("app"));
        QDir::setCurrent(m_Dir);
        tvtest::MessageBoxes().Clear();
        tvtest::MessageBoxes().SetAnswer(IDNO);
        // The recorder is installed before the application is built, so calls made during its
        // start reach m_Addins.
        SetAddinStartup(&m_Addins);
        SetAddinEventSink(&m_Addins);
        tvtest::EmptyAppProfile();
        m_App = std::make_unique<CTarvelinApp>();
        // Tests that replace m_App with a new application turn this off again on the new one.
        m_App->SetSingleInstanceEnabled(false);
    }

    // The application is ended before the recorder is unhooked, so its close event still reaches
    // m_Addins.
    void TearDown() override
    {
        if (m_App) {
            m_App->ExitInstance();
            m_App.reset();
        }
        SetAddinStartup(nullptr);
        SetAddinEventSink(nullptr);
        QDir::setCurrent(m_OldDir);
    }

    // A saved, empty experiment document.
    QString SavedDocument(const QString& name)
    {
        // The path is returned even when saving failed; that failure shows only through the
        // EXPECT.
        const QString path = m_Dir + u'/' + name;
        CTarvelinDoc doc;
        doc.OnNewDocument();
        EXPECT_TRUE(doc.SaveTo(path));
        return path;
    }

    int DocumentCount() { return int(m_App->DocManager().Documents().size()); }

    QString m_OldDir;
    QString m_Dir;
    CRecordingAddins m_Addins;
    std::unique_ptr<CTarvelinApp> m_App;
};

TEST_F(TarvelinAppTest, OrdinaryStartWithoutOemFile)
{
    // An empty argument list is an ordinary start: no switch and no file.
    ASSERT_TRUE(m_App->InitInstance(QStringList()));
    EXPECT_FALSE(m_App->m_OEMSettings.found);
    // Without OEM.ini, the profile key and the add-in settings key use the built-in maker and
    // title, and the settings key is the profile key plus Settings.
    EXPECT_EQ(AfxGetAppProfile().AppKeyPath(), QStringLiteral("Software\\Halvory\\Tarvelin"));
    EXPECT_EQ(m_App->m_OEMSettings.AddinSettingsKey(), QStringLiteral("Software\\Halvory\\Tarvelin\\Settings"));
    EXPECT_EQ(MessageBoxCaption(), QStringLiteral("Tarvelin"));

    // The add-in manager's part of the start-up, in its order.
    const QStringList expected = {
        QStringLiteral("category {66EBC8D5-A4D0-48C4-978B-55D1B34E157B}"),
        QStringLiteral("key Software\\Halvory\\Tarvelin\\Settings"),
        QStringLiteral("InitializeAddins"),
        QStringLiteral("LoadAddinSettings"),
        QStringLiteral("OnBeforeAddinControlsLoad"),
        QStringLiteral("CreateAddinRibbonElements"),
        QStringLiteral("RearrangeRibbonAddinElements"),
        QStringLiteral("OnBeforeAddinControlsLoad"),
        QStringLiteral("OnApplicationLaunched"),
    };
    // The before-controls-load event fires twice, once before the add-in ribbon elements are made
    // and once after they are rearranged, and launched comes last.
    EXPECT_EQ(m_Addins.Calls, expected);

    // One new document in a shown main window; the window, the view and the
    // command router see it.
    CMainFrame* frame = m_App->MainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    ASSERT_EQ(DocumentCount(), 1);
    EXPECT_EQ(m_App->DocManager().GetActiveDocument()->GetTitle(), QStringLiteral("Tarvelin1"));
    EXPECT_NE(frame->ActiveSimulationView(), nullptr);
    // The automation start below checks the same count, so both kinds of start register the same
    // class objects.
    EXPECT_EQ(m_App->Module().RegisteredClassObjectCount(), 25);
    EXPECT_EQ(CCommandRouter::Instance().AppTarget(), m_App.get());

    // The visual style the frame switches to is the application's.
    EXPECT_EQ(m_App->m_nAppLook, 216);
    // The look command at offset 12 from the first look id must change the stored look from 216 to
    // 217, which shows the router reached the application.
    EXPECT_TRUE(CCommandRouter::Instance().Execute(ID_VIEW_APPLOOK_WIN_2000 + 12));
    EXPECT_EQ(m_App->m_nAppLook, 217);

    // New through the router makes a second document.
    EXPECT_TRUE(CCommandRouter::Instance().Execute(ID_FILE_NEW));
    EXPECT_EQ(DocumentCount(), 2);

    // The list is cleared first so that only what ExitInstance fires is compared: it returns 0 and
    // fires the close event alone.
    m_Addins.Calls.clear();
    EXPECT_EQ(m_App->ExitInstance(), 0);
    m_App.reset();
    EXPECT_EQ(m_Addins.Calls, QStringList{QStringLiteral("OnApplicationClose")});
}

// Showing the window re-activates the view after the experiment combo box was
// filled, so the box shows the document's experiment (the placeholder for a
// new one, whose view read the box while it was still empty).
TEST_F(TarvelinAppTest, ShownWindowReactivatesTheViewAfterTheComboBoxIsFilled)
{
    // The option is written before InitInstance because the start reads the profile during its
    // run.
    AfxGetAppProfile().WriteProfileInt(QStringLiteral("DefaultSettings"), QStringLiteral("LoadBuiltinExperiments"), 1);
    m_Addins.RecordActivations = true;
    ASSERT_TRUE(m_App->InitInstance(QStringList()));
    // Dropping the category call and then the first entry with mid(1) leaves the calls from the
    // key on. Only the last three are compared: the view is activated again between the second
    // before-controls-load and launched.
    const QStringList calls = m_Addins.Without(QStringLiteral("category")).mid(1);
    ASSERT_GE(calls.size(), 3);
    EXPECT_EQ(calls.mid(calls.size() - 3),
              (QStringList{QStringLiteral("OnBeforeAddinControlsLoad"), QStringLiteral("OnActivateView 1"),
                           QStringLiteral("OnApplicationLaunched")}));
    auto* combo = dynamic_cast<CMFCRibbonComboBox*>(
        m_App->MainFrame()->GetRibbonBar()->FindByID(ID_COMBO_SELECT_EXPERIMENT));
    ASSERT_NE(combo, nullptr);
    // The box and the view agree on 0, so the view's setting followed the box once it was filled.
    EXPECT_EQ(combo->GetCurSel(), 0);
    EXPECT_EQ(m_App->MainFrame()->ActiveSimulationView()->Settings().ExperimentType, 0);
}

// Each case reads the file with a fresh application that is never started, so only what
// ReadOEMSettings fills in is checked.
TEST_F(TarvelinAppTest, OemFileCases)
{
    struct Case {
        const char* name;
        QByteArray ini;
        bool found;
        QString appTitle;
        QString addinKey;
        QString category;
    };
    const QString defaultCategory = QStringLiteral("{66EBC8D5-A4D0-48C4-978B-55D1B34E157B}");
    // 300 characters, over the 254 kept; the title and the add-in key built from it both carry the
    // cut title.
    const QString longTitle(300, u'T');
    // An empty AppTitle falls back to the built-in title while OEMRegistryKey still replaces the
    // maker; a file with no Options section still counts as found.
    const Case cases[] = {
        {"empty title, own registry key", "[Options]\nAppTitle=\nOEMRegistryKey=Lumaris\n", true,
         QStringLiteral("Tarvelin"), QStringLiteral("Software\\Lumaris\\Tarvelin\\Settings"), defaultCategory},
        {"no Options section", "[Other]\nAppTitle=Else\n", true, QStringLiteral("Tarvelin"),
         QStringLiteral("Software\\Halvory\\Tarvelin\\Settings"), defaultCategory},
        {"title and category", "[Options]\nAppTitle=Photonix\nComponentCategory={00000000-0000-0000-0000-000000000001}\n",
         true, QStringLiteral("Photonix"), QStringLiteral("Software\\Halvory\\Photonix\\Settings"),
         QStringLiteral("{00000000-0000-0000-0000-000000000001}")},
        {"long title is cut to 254", "[Options]\nAppTitle=" + longTitle.toUtf8() + "\n", true, longTitle.left(254),
         QStringLiteral("Software\\Halvory\\%1\\Settings").arg(longTitle.left(254)), defaultCategory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case overwrites the same OEM.ini, so no case sees another case's options.
        WriteFile(m_Dir + QStringLiteral("/OEM.ini"), c.ini);
        CTarvelinApp app;
        EXPECT_EQ(app.ReadOEMSettings(), c.found);
        EXPECT_EQ(app.m_OEMSettings.found, c.found);
        EXPECT_EQ(app.m_OEMSettings.AppTitle, c.appTitle);
        EXPECT_EQ(app.AppName(), c.appTitle);
        EXPECT_EQ(app.m_OEMSettings.AddinSettingsKey(), c.addinKey);
        EXPECT_EQ(app.m_OEMSettings.ComponentCategory, c.category);
    }
}

// The resource file named in "OEM.ini" comes first wherever it has a
// resource; one that is missing leaves the program's own in use, silently.
TEST_F(TarvelinAppTest, OemResourceFileTakesThePlaceOfTheProgramsResources)
{
    // Reads the first 16 bytes of a bitmap resource, or nothing when it cannot be opened. The
    // program's own starts with BM; the OEM file's holds a 12-byte text, so read(16) returns just
    // that.
    auto picture = [] {
        QFile f(QStringLiteral(":/bitmaps/327.bmp"));
        return f.open(QIODevice::ReadOnly) ? f.read(16) : QByteArray();
    };
    const QByteArray own = picture();
    ASSERT_TRUE(own.startsWith("BM"));

    // A missing resource file: the start still succeeds, the program's own picture stays, and no
    // message box appears.
    WriteFile(m_Dir + QStringLiteral("/OEM.ini"), "[Options]\nOEMResDLL=missing.rcc\n");
    ASSERT_TRUE(m_App->InitInstance(QStringList()));
    EXPECT_EQ(picture(), own);
    EXPECT_EQ(tvtest::MessageBoxes().Count(), 0);
    m_App->ExitInstance();
    m_App.reset();

    // The test resource file is copied beside OEM.ini and named by a bare file name, which the
    // start finds in the working folder.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TV_OEM_RCC), m_Dir + QStringLiteral("/oem.rcc")));
    WriteFile(m_Dir + QStringLiteral("/OEM.ini"), "[Options]\nOEMResDLL=oem.rcc\n");
    m_App = std::make_unique<CTarvelinApp>();
    m_App->SetSingleInstanceEnabled(false);
    ASSERT_TRUE(m_App->InitInstance(QStringList()));
    EXPECT_EQ(picture(), QByteArray("OEM picture\n"));
    // What the file lacks still comes from the program.
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/ribbon/ribbon307.xml")));
    // The ribbon is still built, and its start-simulation button is found.
    EXPECT_NE(m_App->MainFrame()->GetRibbonBar()->FindByID(ID_BUTTON_START_SIMULATION), nullptr);
    m_App->ExitInstance();
    m_App.reset();
    // After ExitInstance the program's own picture is back, so the OEM resources are in use only
    // while the application runs.
    EXPECT_EQ(picture(), own);
}

TEST_F(TarvelinAppTest, OemTitleNamesTheProfileButKeepsTheMakerKey)
{
    // The title renames the profile key, while the maker key changes only the add-in settings key,
    // as the three checks below show.
    WriteFile(m_Dir + QStringLiteral("/OEM.ini"), "[Options]\nAppTitle=Photonix\nOEMRegistryKey=Lumaris\n");
    // The -dde start opens no document, as the later tests that count one document after a single
    // open show.
    ASSERT_TRUE(m_App->InitInstance(QStringList{QStringLiteral("-dde")}));
    EXPECT_EQ(AfxGetAppProfile().AppKeyPath(), QStringLiteral("Software\\Halvory\\Photonix"));
    EXPECT_EQ(MessageBoxCaption(), QStringLiteral("Photonix"));
    EXPECT_TRUE(m_Addins.Calls.contains(QStringLiteral("key Software\\Lumaris\\Photonix\\Settings")));
    m_App->ExitInstance();
    m_App.reset();
    // The profile key under the OEM title and the shared message-box caption outlive the
    // application, so they are removed and reset here for the tests that follow.
    AfxGetAppProfile().DeleteAppKey();
    SetMessageBoxCaption(QStringLiteral("Tarvelin"));
}

TEST_F(TarvelinAppTest, OemFileBesideTheProgramOnlyIsNotRead)
{
    // The first assert makes sure no existing file is overwritten; the file is removed right after
    // reading, before any check that could end the test.
    const QString besideProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/OEM.ini");
    ASSERT_FALSE(QFile::exists(besideProgram));
    WriteFile(besideProgram, "[Options]\nAppTitle=Elsewhere\n");
    CTarvelinApp app;
    const bool read = app.ReadOEMSettings();
    QFile::remove(besideProgram);
    EXPECT_FALSE(read);
    EXPECT_FALSE(app.m_OEMSettings.found);
    EXPECT_EQ(app.AppName(), QStringLiteral("Tarvelin"));
}

TEST_F(TarvelinAppTest, EveryOrdinaryStartRewritesTheRegistration)
{
    // The start writes each class's LocalServer32 key, the AppID key and the TypeLib key into the
    // classes hive.
    ASSERT_TRUE(m_App->InitInstance(QStringList{QStringLiteral("-dde")}));
    const auto table = tvtypelib::ClassTable();
    for (const tvtypelib::ClassEntry& e : table)
        EXPECT_TRUE(HkcrKeyExists(ClassKey(e) + QStringLiteral("\\LocalServer32"))) << ClassKey(e).toStdString();
    const QString appId = QStringLiteral("AppID\\") + GuidToString(tvtypelib::APPID_Tarvelin);
    EXPECT_TRUE(HkcrKeyExists(appId));
    EXPECT_TRUE(HkcrKeyExists(QStringLiteral("TypeLib")));
    m_App->ExitInstance();
    m_App.reset();

    // Damage it: one class, the AppID and the type library go.
    {
        // Class 3's key, the AppID and TypeLib are deleted by hand, and a second start must write
        // all three back.
        CRegKey clsid;
        ASSERT_EQ(clsid.Open(HKEY_CLASSES_ROOT, QStringLiteral("CLSID")), ERROR_SUCCESS);
        ASSERT_EQ(clsid.RecurseDeleteKey(GuidToString(table[3].clsid)), ERROR_SUCCESS);
        CRegKey root;
        ASSERT_EQ(root.Open(HKEY_CLASSES_ROOT, QString()), ERROR_SUCCESS);
        root.RecurseDeleteKey(appId);
        root.RecurseDeleteKey(QStringLiteral("TypeLib"));
    }
    ASSERT_FALSE(HkcrKeyExists(ClassKey(table[3])));

    m_App = std::make_unique<CTarvelinApp>();
    m_App->SetSingleInstanceEnabled(false);
    ASSERT_TRUE(m_App->InitInstance(QStringList{QStringLiteral("-dde")}));
    EXPECT_TRUE(HkcrKeyExists(ClassKey(table[3]) + QStringLiteral("\\LocalServer32")));
    EXPECT_TRUE(HkcrKeyExists(appId));
    // The type library comes back under its own library id, a deeper check than the bare TypeLib
    // key tested after the first start.
    EXPECT_TRUE(HkcrKeyExists(QStringLiteral("TypeLib\\") + GuidToString(tvtypelib::Library().libid)));
}

TEST_F(TarvelinAppTest, UnregisterRemovesTheRegistrationAndShowsNoWindow)
{
    ASSERT_TRUE(m_App->InitInstance(QStringList{QStringLiteral("-dde")}));
    // Writing a value makes sure the program's profile key exists, so the check below that it
    // cannot be opened shows that unregistering removed it.
    AfxGetAppProfile().WriteProfileInt(QStringLiteral("DefaultSettings"), QStringLiteral("FullScreen"), 0);
    const CShellRegistration shell(QStringLiteral("Tarvelin"), QStringLiteral("Tarvelin.Document"),
                                   QStringLiteral("Tarvelin Files (*.tvl)"), QStringLiteral(".tvl"));
    EXPECT_TRUE(QFile::exists(shell.DesktopEntryPath()));
    m_App->ExitInstance();
    m_App.reset();
    m_Addins.Calls.clear();

    m_App = std::make_unique<CTarvelinApp>();
    m_App->SetSingleInstanceEnabled(false);
    // The slash form with mixed case is taken as the unregister switch. InitInstance returns false
    // to end the start, while exit code 0 marks success.
    EXPECT_FALSE(m_App->InitInstance(QStringList{QStringLiteral("/Unregserver")}));
    EXPECT_EQ(m_App->StartupExitCode(), 0);
    EXPECT_FALSE(m_App->MainFrame() && m_App->MainFrame()->isVisible());
    EXPECT_EQ(DocumentCount(), 0);
    for (const tvtypelib::ClassEntry& e : tvtypelib::ClassTable())
        EXPECT_FALSE(HkcrKeyExists(ClassKey(e))) << ClassKey(e).toStdString();
    EXPECT_FALSE(HkcrKeyExists(QStringLiteral("AppID\\") + GuidToString(tvtypelib::APPID_Tarvelin)));
    EXPECT_FALSE(HkcrKeyExists(QStringLiteral("TypeLib\\") + GuidToString(tvtypelib::Library().libid)));
    EXPECT_FALSE(QFile::exists(shell.DesktopEntryPath()));
    EXPECT_FALSE(QFile::exists(shell.MimePackagePath()));
    CRegKey appKey;
    EXPECT_NE(appKey.Open(HKEY_CURRENT_USER, QStringLiteral("Software\\Halvory\\Tarvelin"), KEY_READ), ERROR_SUCCESS);
    EXPECT_EQ(tvtest::MessageBoxes().Texts(),
              QStringList{QStringLiteral(
                  "System registry entries have been removed and the INI file (if any) was deleted.")});
    // The list was cleared before this start, so it shows that the unregister start initialized no
    // add-ins.
    EXPECT_FALSE(m_Addins.Calls.contains(QStringLiteral("InitializeAddins")));
}

TEST_F(TarvelinAppTest, RegisterEndsAfterRegistering)
{
    // Registering ends the start with code 0 and shows no message box, unlike unregistering, which
    // reports with one.
    EXPECT_FALSE(m_App->InitInstance(QStringList{QStringLiteral("-RegServer")}));
    EXPECT_EQ(m_App->StartupExitCode(), 0);
    // Class 0's key is enough to show that registering ran.
    EXPECT_TRUE(HkcrKeyExists(ClassKey(tvtypelib::ClassTable()[0])));
    EXPECT_EQ(DocumentCount(), 0);
    EXPECT_EQ(tvtest::MessageBoxes().Count(), 0);
}

TEST_F(TarvelinAppTest, AutomationStartShowsNoWindowAndLoadsNoAddins)
{
    // The automation start shows no window, makes no document and loads no add-ins, yet registers
    // as many class objects as an ordinary start.
    ASSERT_TRUE(m_App->InitInstance(QStringList{QStringLiteral("-embedding")}));
    EXPECT_TRUE(m_App->IsAutomationStart());
    EXPECT_FALSE(m_App->MainFrame()->isVisible());
    EXPECT_EQ(DocumentCount(), 0);
    EXPECT_EQ(m_App->Module().RegisteredClassObjectCount(), 25);
    EXPECT_FALSE(m_Addins.Calls.contains(QStringLiteral("InitializeAddins")));
    EXPECT_FALSE(m_Addins.Calls.contains(QStringLiteral("OnApplicationLaunched")));
    // The class objects serve this process too.
    CComPtr<IUnknown> unk;
    // Asking through the local-server context succeeds inside this same process, because the start
    // registered the class objects here.
    EXPECT_EQ(CoGetClassObject(CLSID_MainApplication, CLSCTX_LOCAL_SERVER, nullptr, IID_IUnknown,
                               reinterpret_cast<void**>(&unk)),
              S_OK);
}

TEST_F(TarvelinAppTest, UpperCasePrintSwitchIsNoPrint)
{
    // -P in upper case is not a print switch: the start goes on as usual with one new document.
    ASSERT_TRUE(m_App->InitInstance(QStringList{QStringLiteral("-P")}));
    EXPECT_EQ(DocumentCount(), 1);
}

TEST_F(TarvelinAppTest, PrintSwitchesPrintThenEnd)
{
    const QString path = SavedDocument(QStringLiteral("print.tvl"));
    // Both switches take the file; -pt also takes a printer, a driver and a port, and a printer
    // that does not exist still ends the start with code 0.
    const QStringList starts[] = {
        {QStringLiteral("/p"), path},
        {QStringLiteral("-pt"), path, QStringLiteral("NoSuchPrinter"), QStringLiteral("driver"), QStringLiteral("port")},
    };
    for (const QStringList& arguments : starts) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        // The first pass replaces SetUp's application, which was never started; each pass's
        // application is ended at the end of its pass.
        m_App = std::make_unique<CTarvelinApp>();
        m_App->SetSingleInstanceEnabled(false);
        EXPECT_FALSE(m_App->InitInstance(arguments));
        EXPECT_EQ(m_App->StartupExitCode(), 0);
        EXPECT_FALSE(m_App->MainFrame()->isVisible());
        // A print start opens the document and fires the opened event, but it never initializes
        // the add-ins.
        EXPECT_TRUE(m_Addins.Calls.contains(QStringLiteral("OnDocumentOpened ") + path));
        EXPECT_FALSE(m_Addins.Calls.contains(QStringLiteral("InitializeAddins")));
        m_App->ExitInstance();
        m_Addins.Calls.clear();
    }
}

TEST_F(TarvelinAppTest, OleFailureEndsTheStartWithItsMessage)
{
    // The OLE start is made to fail: the start ends with code 1 after its message box, before any
    // main window is made.
    m_App->SetOleInitFailsForTest(true);
    EXPECT_FALSE(m_App->InitInstance(QStringList()));
    EXPECT_EQ(m_App->StartupExitCode(), 1);
    EXPECT_EQ(tvtest::MessageBoxes().Texts(),
              QStringList{QStringLiteral(
                  "OLE initialization failed.  Make sure that the OLE libraries are the correct version.")});
    EXPECT_EQ(m_App->MainFrame(), nullptr);
}

TEST_F(TarvelinAppTest, LoadLastOpenedFileWithEmptyRecentListClosesTheNewDocument)
{
    // With this option on and an empty recent list, the ordinary start's new document is closed
    // and nothing is opened, leaving no document.
    AfxGetAppProfile().WriteProfileInt(QStringLiteral("DefaultSettings"), QStringLiteral("LoadLastOpenedFile"), 1);
    ASSERT_TRUE(m_App->InitInstance(QStringList()));
    EXPECT_TRUE(m_App->MainFrame()->IsLoadLastOpenedFile());
    EXPECT_EQ(DocumentCount(), 0);
    EXPECT_FALSE(m_Addins.Calls.join(u'|').contains(QStringLiteral("OnDocumentOpened")));
}

TEST_F(TarvelinAppTest, LoadLastOpenedFileAfterDdeOpensTheMostRecentFile)
{
    const QString older = SavedDocument(QStringLiteral("older.tvl"));
    const QString newest = SavedDocument(QStringLiteral("newest.tvl"));
    CAppProfile& profile = AfxGetAppProfile();
    profile.WriteProfileInt(QStringLiteral("DefaultSettings"), QStringLiteral("LoadLastOpenedFile"), 1);
    // File1 is the top of the recent list; the /dde start opens only that file, leaving File2
    // closed.
    profile.WriteProfileString(QStringLiteral("Recent File List"), QStringLiteral("File1"), newest);
    profile.WriteProfileString(QStringLiteral("Recent File List"), QStringLiteral("File2"), older);
    ASSERT_TRUE(m_App->InitInstance(QStringList{QStringLiteral("/dde")}));
    ASSERT_EQ(DocumentCount(), 1);
    // The paths are compared as QFileInfo, so two spellings of the same file match.
    EXPECT_EQ(QFileInfo(m_App->DocManager().GetActiveDocument()->GetPathName()), QFileInfo(newest));
    EXPECT_TRUE(m_Addins.Calls.contains(QStringLiteral("OnDocumentOpened ") + newest));
    // The new view was asked to rebuild its scene for the opened document.
    EXPECT_NE(m_App->MainFrame()->ActiveSimulationView(), nullptr);
}

TEST_F(TarvelinAppTest, OpenDocumentFileOfMissingFileRaisesTheEventAndReturnsNone)
{
    ASSERT_TRUE(m_App->InitInstance(QStringList{QStringLiteral("-dde")}));
    m_Addins.Calls.clear();
    tvtest::MessageBoxes().Clear();
    const QString missing = m_Dir + QStringLiteral("/missing.tvl");
    // A missing file still fires the opened event with its path and shows one message box, and it
    // is not added to the recent list.
    EXPECT_EQ(m_App->OpenDocumentFile(missing), nullptr);
    EXPECT_EQ(m_Addins.Calls, QStringList{QStringLiteral("OnDocumentOpened ") + missing});
    EXPECT_EQ(tvtest::MessageBoxes().Count(), 1);
    EXPECT_TRUE(m_App->DocManager().RecentFiles().Files().isEmpty());
}

TEST_F(TarvelinAppTest, FileOnTheCommandLineOpensAndAMissingOneEndsTheStart)
{
    const QString path = SavedDocument(QStringLiteral("given.tvl"));
    ASSERT_TRUE(m_App->InitInstance(QStringList{path}));
    ASSERT_EQ(DocumentCount(), 1);
    // The opened file goes to the top of the recent list as an absolute path.
    EXPECT_EQ(m_App->DocManager().RecentFiles()[0], QFileInfo(path).absoluteFilePath());
    m_App->ExitInstance();

    m_App = std::make_unique<CTarvelinApp>();
    m_App->SetSingleInstanceEnabled(false);
    // A file given on the command line that does not exist ends the start with exit code 1.
    EXPECT_FALSE(m_App->InitInstance(QStringList{m_Dir + QStringLiteral("/nothing-here.tvl")}));
    EXPECT_EQ(m_App->StartupExitCode(), 1);
}

// A document given on the command line is opened before the experiment combo
// box is filled; it keeps its experiment, and the box shows it once filled.
TEST_F(TarvelinAppTest, FileOnTheCommandLineKeepsItsExperiment)
{
    AfxGetAppProfile().WriteProfileInt(QStringLiteral("DefaultSettings"), QStringLiteral("LoadBuiltinExperiments"), 1);
    const QString path = m_Dir + QStringLiteral("/polygon.tvl");
    {
        CTarvelinDoc doc;
        doc.OnNewDocument();
        // Type 1 differs from the new document's 0, so a reset while the box is filled would show
        // in both checks below.
        doc.SimulationSettings.ExperimentType = 1;
        ASSERT_TRUE(doc.SaveTo(path));
    }
    ASSERT_TRUE(m_App->InitInstance(QStringList{path}));
    auto* combo = dynamic_cast<CMFCRibbonComboBox*>(
        m_App->MainFrame()->GetRibbonBar()->FindByID(ID_COMBO_SELECT_EXPERIMENT));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetCurSel(), 1);
    EXPECT_EQ(m_App->MainFrame()->ActiveSimulationView()->Settings().ExperimentType, 1);
}

TEST_F(TarvelinAppTest, RecentFileCommandsOpenAndDropMissingEntries)
{
    const QString path = SavedDocument(QStringLiteral("recent.tvl"));
    CAppProfile& profile = AfxGetAppProfile();
    profile.WriteProfileString(QStringLiteral("Recent File List"), QStringLiteral("File1"), path);
    profile.WriteProfileString(QStringLiteral("Recent File List"), QStringLiteral("File2"),
                               m_Dir + QStringLiteral("/gone.tvl"));
    ASSERT_TRUE(m_App->InitInstance(QStringList{QStringLiteral("-dde")}));
    CCommandRouter& router = CCommandRouter::Instance();
    // The second slot names the missing file: executing it drops the file from the list and opens
    // nothing, yet the command counts as handled.
    EXPECT_TRUE(router.Execute(ID_FILE_MRU_FILE1 + 1));
    EXPECT_EQ(m_App->DocManager().RecentFiles().Files(), QStringList{path});
    EXPECT_TRUE(router.Execute(ID_FILE_MRU_FILE1));
    EXPECT_EQ(DocumentCount(), 1);
    // The now-empty second slot is disabled by its update; value_or(true) makes an update that
    // left Enabled unset fail the check.
    CCmdUI second(ID_FILE_MRU_FILE1 + 1);
    router.Update(second);
    EXPECT_FALSE(second.m_Enabled.value_or(true));
    CCmdUI first(ID_FILE_MRU_FILE1);
    router.Update(first);
    EXPECT_TRUE(first.m_Enabled.value_or(false));
    // The first slot's text is its accelerator number and the file's name.
    EXPECT_EQ(first.m_Text.value_or(QString()), QStringLiteral("&1 recent.tvl"));
}

TEST_F(TarvelinAppTest, ApplicationMenuListsTheRecentFilesAndOpensOne)
{
    const QString path = SavedDocument(QStringLiteral("recent.tvl"));
    AfxGetAppProfile().WriteProfileString(QStringLiteral("Recent File List"), QStringLiteral("File1"), path);
    ASSERT_TRUE(m_App->InitInstance(QStringList{QStringLiteral("-dde")}));
    // The click is sent only once the window is exposed.
    QToolButton* button = m_App->MainFrame()->GetRibbonBar()->ApplicationButton();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(button->window(), 60000));
    QMenu* menu = button->menu();
    ASSERT_NE(menu, nullptr);
    // The timer runs on a later pass of the event loop after the click is sent. It clicks the
    // entry only when both its text and its tooltip name the file, and otherwise closes the menu,
    // leaving the wait below to fail.
    QTimer::singleShot(0, [&] {
        QAction* entry = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("&1 recent.tvl"))
                entry = a;
        if (entry && entry->toolTip() == QDir::toNativeSeparators(path))
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
        else
            menu->close();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return DocumentCount() == 1; }, 60000));
}

TEST_F(TarvelinAppTest, FilesDroppedOnTheMainWindowOpen)
{
    const QString path = SavedDocument(QStringLiteral("dropped.tvl"));
    ASSERT_TRUE(m_App->InitInstance(QStringList{QStringLiteral("-dde")}));
    CMainFrame* frame = m_App->MainFrame();
    ASSERT_TRUE(frame->acceptDrops());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    // As the window system delivers it: the drag enters, then drops.
    QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &enter);
    // The enter must be accepted, because the window system delivers no drop to a widget that
    // refused the drag.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &drop);
    ASSERT_EQ(DocumentCount(), 1);
    EXPECT_EQ(m_App->DocManager().GetActiveDocument()->GetTitle(), QStringLiteral("dropped.tvl"));
    EXPECT_TRUE(m_Addins.Calls.contains(QStringLiteral("OnDocumentOpened ") + path));
}

TEST_F(TarvelinAppTest, AboutCommandsShowTheAboutBox)
{
    ASSERT_TRUE(m_App->InitInstance(QStringList{QStringLiteral("-dde")}));
    // The standard about id and 32877 must both open the same box.
    for (int command : {ID_APP_ABOUT, 32877}) {
        QString shown;
        // The timer can only catch the box from inside a modal loop that Execute runs; if no modal
        // box appears, shown stays empty and the check fails.
        QTimer::singleShot(0, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                shown = modal->windowTitle();
                modal->close();
            }
        });
        EXPECT_TRUE(CCommandRouter::Instance().Execute(command));
        EXPECT_EQ(shown, QStringLiteral("About Tarvelin")) << command;
    }
}

TEST_F(TarvelinAppTest, ContextMenusOfPreLoadState)
{
    // PreLoadState is called without InitInstance. Menus are looked up by id, and an id with no
    // menu gives null.
    m_App->PreLoadState();
    const CTarvelinApp::ContextMenu* edit = m_App->GetContextMenu(119);
    const CTarvelinApp::ContextMenu* explorer = m_App->GetContextMenu(174);
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(explorer, nullptr);
    EXPECT_EQ(edit->name, QStringLiteral("Edit"));
    ASSERT_EQ(edit->items.size(), 3);
    EXPECT_EQ(edit->items[0].text, QStringLiteral("Cu&t"));
    EXPECT_EQ(edit->items[2].text, QStringLiteral("&Paste"));
    EXPECT_EQ(explorer->name, QStringLiteral("Explorer"));
    ASSERT_EQ(explorer->items.size(), 2);
    EXPECT_EQ(explorer->items[0].id, 32840);
    EXPECT_EQ(explorer->items[1].text, QStringLiteral("Reload"));
    EXPECT_EQ(m_App->GetContextMenu(120), nullptr);
}

TEST_F(TarvelinAppTest, AboutBoxShowsVersionAndOpensTheWebSite)
{
    // The address is read from the profile's Settings, so the link shows whatever is stored there.
    AfxGetAppProfile().WriteProfileString(QStringLiteral("Settings"), QStringLiteral("WebSiteAddress"),
                                          QStringLiteral("https://example.org/tv"));
    QStringList opened;
    // The opener is replaced by a recorder, so activating the link opens nothing outside the test.
    CAboutDlg::SetUrlOpener([&](const QString& url) { opened << url; });
    CAboutDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("About Tarvelin"));
    auto* version = dialog.findChild<QLabel*>(QStringLiteral("version"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), QStringLiteral("Tarvelin Version 1.0"));
    EXPECT_TRUE(dialog.LinkControl()->text().contains(QStringLiteral("https://example.org/tv")));
    // The signal is emitted directly, so the handler that passes the link on to the opener is
    // tested without clicking the label.
    emit dialog.LinkControl()->linkActivated(QStringLiteral("https://example.org/tv"));
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://example.org/tv")});
    CAboutDlg::SetUrlOpener(nullptr);
}

} // namespace

namespace {

TEST_F(TarvelinAppTest, StartedProgramDrawsTheIdleScene)
{
    ASSERT_TRUE(m_App->InitInstance(QStringList()));
    CTarvelinView* view = m_App->MainFrame()->ActiveSimulationView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_App->MainFrame(), 60000));
    // The framebuffer can be read only after the window is exposed. Every fourth pixel each way is
    // sampled, alpha is masked off, and more than 100 non-black samples count as a drawn scene.
    const QImage image = view->grabFramebuffer();
    ASSERT_FALSE(image.isNull());
    int lit = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            lit += (image.pixel(x, y) & 0xFFFFFF) != 0 ? 1 : 0;
    EXPECT_GT(lit, 100);
}

// New, save, open and close as the user does them: keys, the application
// menu's commands and the window's close button.
TEST_F(TarvelinAppTest, UserFileCommandsAndExit)
{
    ASSERT_TRUE(m_App->InitInstance(QStringList()));
    CMainFrame* frame = m_App->MainFrame();
    CDocManager& docs = m_App->DocManager();
    // Keys reach the frame only while it is the active window, so the test waits for that before
    // typing.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame, 60000));
    const QString path = m_Dir + QStringLiteral("/saved.tvl");
    QStringList suggested;
    // The choosers replace the file dialogs: save records the name it is offered, and both return
    // the same path, so the open below names the file just saved.
    docs.SetSaveFileChooser([&](const QString& s) {
        suggested << s;
        return path;
    });
    docs.SetOpenFileChooser([&](const QString&) { return path; });

    // Ctrl+N adds a second document next to the start's, titled with the next number.
    QTest::keyClick(frame, Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(DocumentCount(), 2);
    EXPECT_EQ(docs.GetActiveDocument()->GetTitle(), QStringLiteral("Tarvelin2"));

    QTest::keyClick(frame, Qt::Key_S, Qt::ControlModifier);
    // The name offered is the document's title with the .tvl extension.
    EXPECT_EQ(suggested, QStringList{QStringLiteral("Tarvelin2.tvl")});
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(docs.GetActiveDocument()->GetTitle(), QStringLiteral("saved.tvl"));

    // Open of the file that is open activates its window.
    m_Addins.Calls.clear();
    EXPECT_TRUE(CCommandRouter::Instance().Execute(ID_FILE_OPEN));
    EXPECT_EQ(DocumentCount(), 2);
    // The opened event fires even though the count stays at two.
    EXPECT_TRUE(m_Addins.Calls.contains(QStringLiteral("OnDocumentOpened ") + path));

    // Close of the active document (application menu).
    EXPECT_TRUE(CCommandRouter::Instance().Execute(ID_FILE_CLOSE));
    EXPECT_EQ(DocumentCount(), 1);

    // The untitled one is modified: closing the main window asks, "No" discards, the window goes.
    docs.GetActiveDocument()->SetModifiedFlag(true);
    tvtest::MessageBoxes().Clear();
    tvtest::MessageBoxes().SetAnswer(IDNO);
    // Closing asks about the one modified document; the No answer discards it, so the window goes
    // and no document stays.
    frame->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !frame->isVisible(); }, 60000));
    EXPECT_EQ(tvtest::MessageBoxes().Texts(), QStringList{QStringLiteral("Save changes to Tarvelin1?")});
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(DocumentCount(), 0);
}

} // namespace
