// The whole program started with two test add-ins registered: one with a
// customUI description, one registering item by item through the ribbon
// toolbar object. Their tabs, groups, controls and application-menu entries
// stand where they asked, clicks run their methods, their controls follow
// their states, and an add-in switched off in the load settings shows nothing.

#include "automation/AddinManager.h"
#include "automation/RibbonToolbar.h"
#include "core/ExperimentInfo.h"
#include "platform/com/ComRuntime.h"
#include "platform/com/WindowHandle.h"
#include "platform/ribbon/CommandIds.h"
#include "platform/registry/AppProfile.h"
#include "platform/registry/RegKey.h"
#include "platform/ribbon/CommandRouter.h"
#include "platform/ribbon/RibbonBar.h"
#include "automation/AddinSettingsDlg.h"
#include "shell/MainFrame.h"
#include "shell/TarvelinApp.h"
#include "tests/support/AppProfileReset.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <dlfcn.h>

#include <set>

namespace {

// These library paths serve twice: as the InprocServer32 value of each registration, and for the
// dlopen lookups of the journal and switch functions.
const char* const kCustomUIAddin = TV_TEST_CUSTOMUI_ADDIN;
const char* const kToolbarAddin = TV_TEST_TOOLBAR_ADDIN;

// Writes the class key with its InprocServer32 path and the add-in category, as the header's
// RegisterAddinClass does, but takes the class id as a string.
void RegisterAddin(const QString& clsid, const QString& path)
{
    CRegistryBatch batch;
    CRegKey key;
    key.Create(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\") + clsid);
    key.SetKeyValue(QStringLiteral("InprocServer32"), path);
    CRegKey category;
    category.Create(key, QStringLiteral("Implemented Categories\\{66EBC8D5-A4D0-48C4-978B-55D1B34E157B}"));
}

// RTLD_NOLOAD returns a handle only if the library is already loaded. Otherwise this gives nullptr
// and the callers do nothing. dlclose drops only the reference this dlopen added, so the library
// stays loaded under the manager's own handle.
template <typename Fn>
Fn AddinFunction(const char* library, const char* name)
{
    void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    Fn fn = handle ? reinterpret_cast<Fn>(dlsym(handle, name)) : nullptr;
    if (handle)
        dlclose(handle);
    return fn;
}

// Returns an empty list when the library is not loaded or lacks the function.
QStringList Journal(const char* library)
{
    QStringList out;
    if (auto fn = AddinFunction<void (*)(QStringList*)>(library, "RibbonTestAddinJournal"))
        fn(&out);
    return out;
}

// Passes the switch name by pointer. The tests use "fire" for a button state and "throw" for a
// state query that throws.
void SetSwitch(const char* library, const QString& name, int value)
{
    if (auto fn = AddinFunction<void (*)(const QString*, int)>(library, "RibbonTestAddinSwitch"))
        fn(&name, value);
}

// Lists category names in ribbon order.
QStringList Names(CMFCRibbonBar* bar)
{
    QStringList out;
    for (int i = 0; i < bar->GetCategoryCount(); ++i)
        out << bar->GetCategory(i)->GetName();
    return out;
}

// Returns the first panel that matches both the tab and the group name, or null. Texts accepts
// that null and returns an empty list.
CMFCRibbonPanel* Panel(CMFCRibbonBar* bar, const QString& tab, const QString& group)
{
    for (int i = 0; i < bar->GetCategoryCount(); ++i)
        if (bar->GetCategory(i)->GetName() == tab)
            for (int j = 0; j < bar->GetCategory(i)->GetPanelCount(); ++j)
                if (bar->GetCategory(i)->GetPanel(j)->GetName() == group)
                    return bar->GetCategory(i)->GetPanel(j);
    return nullptr;
}

// Separators are skipped. Combo boxes are listed by description rather than text, which is how the
// rt.wave combo appears as "Wavelength".
QStringList Texts(const CMFCRibbonPanel* panel)
{
    QStringList out;
    for (int i = 0; panel && i < panel->GetCount(); ++i) {
        const CMFCRibbonBaseElement* e = panel->GetElement(i);
        if (!e->IsSeparator())
            out << (e->GetRuntimeClassName() == u"CMFCRibbonComboBox" ? e->GetDescription() : e->GetText());
    }
    return out;
}

// Returns 0 for a ctrl id that no loaded add-in registered.
int IdOf(const QString& ctrlId)
{
    return theAddinManager.GetCommandIDFromCtrlID(ctrlId);
}

class AddinRibbonApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs each test in a fresh temp directory; TearDown restores the old directory.
        m_OldDir = QDir::currentPath();
        QDir::setCurrent(tvtest::NewTempDir(QStringLiteral("addinapp")));
        tvtest::MessageBoxes().Clear();
        // Any question box is answered No.
        tvtest::MessageBoxes().SetAnswer(IDNO);
        tvtest::EmptyAppProfile();
        // Both add-ins are registered before the app exists, so InitInstance finds them.
        RegisterAddin(QStringLiteral("{5E1B0001-6A2C-4D1E-9B3A-0C7D1E2F3A41}"), QString::fromLocal8Bit(kCustomUIAddin));
        RegisterAddin(QStringLiteral("{5E1B0002-6A2C-4D1E-9B3A-0C7D1E2F3A42}"), QString::fromLocal8Bit(kToolbarAddin));
        m_App = std::make_unique<CTarvelinApp>();
        // Turned off so that a test can start the app more than once.
        m_App->SetSingleInstanceEnabled(false);
    }

    void TearDown() override
    {
        // Add-ins are unloaded before ExitInstance. Only the two fixture class keys are removed;
        // the third test's own key goes through its Cleanup.
        theAddinManager.UnloadAllAddins();
        if (m_App) {
            m_App->ExitInstance();
            m_App.reset();
        }
        RegDeleteTreeW(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\{5E1B0001-6A2C-4D1E-9B3A-0C7D1E2F3A41}"));
        RegDeleteTreeW(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\{5E1B0002-6A2C-4D1E-9B3A-0C7D1E2F3A42}"));
        QDir::setCurrent(m_OldDir);
    }

    // Returns null when no main frame came up, which is why every caller asserts on the result.
    CMFCRibbonBar* Start()
    {
        EXPECT_TRUE(m_App->InitInstance(QStringList()));
        CMainFrame* frame = CMainFrame::Get();
        EXPECT_TRUE(frame);
        if (!frame)
            return nullptr;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame, 60000));
        return frame->GetRibbonBar();
    }

    QString m_OldDir;
    std::unique_ptr<CTarvelinApp> m_App;
};

TEST_F(AddinRibbonApp, AddinControlsStandWhereTheyAskedAndRunTheirMethods)
{
    CMFCRibbonBar* bar = Start();
    ASSERT_TRUE(bar);
    // The streamed text prints the recorded boxes when this fails.
    EXPECT_TRUE(tvtest::MessageBoxes().Texts().isEmpty()) << tvtest::MessageBoxes().Texts().join('\n').toStdString();
    EXPECT_TRUE(Journal(kCustomUIAddin).contains("SetAddInInfo S_OK"));
    EXPECT_FALSE(Journal(kCustomUIAddin).contains("no ribbon toolbar object"));

    // Tabs: the customUI tab right before Help, the other add-in's at the end.
    EXPECT_EQ(Names(bar), QStringList({"Home", "Basic Setup", "Study", "Ribbon Test", "Help", "Toolbar Test"}));
    EXPECT_EQ(Texts(Panel(bar, "Ribbon Test", "Beam Tools")), QStringList({"Fire Beam", "Aim", "Polarize", "Wavelength"}));
    // "Prime" comes from the customUI add-in. With that add-in switched off, the second test sees
    // only Start and Stop.
    EXPECT_EQ(Texts(Panel(bar, "Study", "Simulation Operations")), QStringList({"Prime", "Start", "Stop"}));
    EXPECT_EQ(Texts(Panel(bar, "Toolbar Test", "Items")), QStringList({"Measure", "Track", "Mode", "Extras"}));
    const QStringList menu = Texts(bar->GetMainPanel());
    // Each add-in entry must sit directly before its built-in neighbour, for example Import Beams
    // at i and &Open... at i+1.
    EXPECT_EQ(menu.indexOf("Import Beams") + 1, menu.indexOf("&Open..."));
    EXPECT_EQ(menu.indexOf("Export Beams") + 1, menu.indexOf("&Close"));

    // Command ids: one of its own for every element, over both add-ins.
    std::set<int> ids;
    int elements = 0;
    for (const CAddinInfo& addin : theAddinManager.m_arrAddins) {
        for (const CRibbonAddinCommandInfo& r : addin.m_arrRibbonCommands) {
            // A record can carry both its own id and its menu's id. Zero ids are skipped.
            for (int id : {r.m_nCommandID, r.m_nMenuCommandID})
                if (id != 0) {
                    ids.insert(id);
                    ++elements;
                    EXPECT_GE(id, 2024);
                    EXPECT_TRUE(bar->FindByID(id)) << id;
                }
        }
        for (const CAddinCommadInfo& c : addin.m_arrMenuCommands) {
            ids.insert(c.m_nCommandID);
            ++elements;
        }
    }
    // Equal counts show that no id was handed out twice.
    EXPECT_EQ(int(ids.size()), elements);
    EXPECT_EQ(elements, 5 + 1 + 6 + 1); // controls, the drop-down, menu entries
    EXPECT_FALSE(bar->FindByID(IdOf("rt.fire"))->GetIcon().isNull()); // from the add-in's toolbar strip

    // Clicking runs the add-in's method.
    bar->SetActiveCategory(bar->GetCategory(Names(bar).indexOf("Ribbon Test")));
    auto* fire = qobject_cast<QToolButton*>(bar->ElementWidget(IdOf("rt.fire")));
    ASSERT_TRUE(fire);
    QTest::mouseClick(fire, Qt::LeftButton);
    EXPECT_EQ(Journal(kCustomUIAddin).last(), u"OnFire");

    // The check box follows the add-in's state.
    auto* polarize = qobject_cast<QCheckBox*>(bar->ElementWidget(IdOf("rt.polarize")));
    ASSERT_TRUE(polarize);
    // Unchecked at first. Each click runs OnPolarize, and the add-in's flipped state decides the
    // check.
    EXPECT_FALSE(polarize->isChecked());
    QTest::mouseClick(polarize, Qt::LeftButton);
    EXPECT_EQ(Journal(kCustomUIAddin).last(), u"OnPolarize");
    EXPECT_TRUE(polarize->isChecked());
    QTest::mouseClick(polarize, Qt::LeftButton);
    EXPECT_FALSE(polarize->isChecked());

    // A button the add-in disables; a state query that throws changes nothing
    // and crashes nothing.
    SetSwitch(kCustomUIAddin, "fire", 0);
    // UpdateNow runs the update handlers at once, without waiting for an idle refresh.
    CCommandRouter::Instance().UpdateNow();
    EXPECT_FALSE(fire->isEnabled());
    SetSwitch(kCustomUIAddin, "throw", 1);
    CCommandRouter::Instance().UpdateNow();
    // A throwing query leaves the check as the last click set it, which is unchecked.
    EXPECT_FALSE(polarize->isChecked());
    SetSwitch(kCustomUIAddin, "throw", 0);
    SetSwitch(kCustomUIAddin, "fire", 1);
    CCommandRouter::Instance().UpdateNow();
    EXPECT_TRUE(fire->isEnabled());

    // The combo box's change runs onChange.
    auto* wave = qobject_cast<QComboBox*>(bar->ElementWidget(IdOf("rt.wave")));
    ASSERT_TRUE(wave);
    // The combo holds the add-in's two items.
    EXPECT_EQ(wave->count(), 2);
    wave->setFocus();
    QTest::keyClick(wave, Qt::Key_Down);
    EXPECT_EQ(Journal(kCustomUIAddin).last(), u"OnWavelength");

    // The application-menu entry and a drop-down item of the other add-in.
    const int exportId = theAddinManager.m_arrAddins[0].m_arrMenuCommands.at(0).m_nCommandID;
    QAction* exportAction = bar->ElementAction(exportId);
    ASSERT_TRUE(exportAction);
    exportAction->trigger();
    EXPECT_EQ(Journal(kCustomUIAddin).last(), u"OnExport");
    // The frame's tooltip text for an add-in menu command is that command's description.
    EXPECT_EQ(CMainFrame::Get()->OnToolTipText(exportId), u"Export the beam table");
    // While an add-in command's tip shows, the message pane is emptied; a
    // built-in command's tip leaves it alone.
    QLabel* pane = CMainFrame::Get()->StatusPane(1);
    QMenu* appMenu = bar->ApplicationButton()->menu();
    appMenu->popup(bar->mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(appMenu, 60000));
    // Sends a ToolTip help event at the centre of the action's box in the open application menu.
    const auto tipOf = [&](QAction* action) {
        const QPoint at = appMenu->actionGeometry(action).center();
        QHelpEvent tip(QEvent::ToolTip, at, appMenu->mapToGlobal(at));
        QApplication::sendEvent(appMenu, &tip);
    };
    // A message is set first, so that any clearing by the tooltip can be seen.
    CMainFrame::Get()->SetStatusbarMessage(QStringLiteral("X=1 : Y=2"));
    tipOf(bar->ElementAction(ID_FILE_NEW));
    EXPECT_EQ(pane->text(), u"X=1 : Y=2");
    tipOf(exportAction);
    EXPECT_EQ(pane->text(), QString());
    appMenu->hide();

    bar->SetActiveCategory(bar->GetCategory(Names(bar).indexOf("Toolbar Test")));
    auto* measure = qobject_cast<QToolButton*>(bar->ElementWidget(IdOf("tt.measure")));
    ASSERT_TRUE(measure);
    QTest::mouseClick(measure, Qt::LeftButton);
    EXPECT_EQ(Journal(kToolbarAddin).last(), u"OnMeasure");
    // The Track check box shows the toolbar add-in's state as checked.
    EXPECT_TRUE(qobject_cast<QCheckBox*>(bar->ElementWidget(IdOf("tt.track")))->isChecked());
    // An item of the add-in's drop-down, which is reached through its action rather than a widget.
    QAction* extraTwo = bar->ElementAction(IdOf("tt.extra2"));
    ASSERT_TRUE(extraTwo);
    extraTwo->trigger();
    EXPECT_EQ(Journal(kToolbarAddin).last(), u"OnExtraTwo");
    EXPECT_TRUE(tvtest::MessageBoxes().Texts().isEmpty()) << tvtest::MessageBoxes().Texts().join('\n').toStdString();

    // For a person to look at.
    bar->SetActiveCategory(bar->GetCategory(Names(bar).indexOf("Ribbon Test")));
    // Pending events are flushed so that the grab shows the current layout.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    CMainFrame::Get()->grab().save(QStringLiteral(TV_SCREENSHOT_DIR "/addin-ribbon.png"));
}

TEST_F(AddinRibbonApp, AddinSwitchedOffInTheLoadSettingsShowsNothing)
{
    CAppProfile& profile = AfxGetAppProfile();
    // Only Ribbon Test is switched off; the other add-in's flag is 1.
    profile.WriteProfileInt(QStringLiteral("Settings\\Addin Manager\\Ribbon Test"), QStringLiteral("LoadAddin"), 0);
    profile.WriteProfileInt(QStringLiteral("Settings\\Addin Manager\\TOOLBAR TEST"), QStringLiteral("LoadAddin"), 1);
    CMFCRibbonBar* bar = Start();
    ASSERT_TRUE(bar);
    EXPECT_FALSE(Names(bar).contains("Ribbon Test"));
    EXPECT_TRUE(Names(bar).contains("Toolbar Test"));
    EXPECT_EQ(Texts(Panel(bar, "Study", "Simulation Operations")), QStringList({"Start", "Stop"}));
    EXPECT_FALSE(Texts(bar->GetMainPanel()).contains("Export Beams"));
    // The switched-off add-in still has its entry; only m_bLoaded tells the two apart.
    ASSERT_EQ(theAddinManager.m_arrAddins.size(), 2u);
    EXPECT_EQ(theAddinManager.m_arrAddins[0].m_bLoaded, 0);
    EXPECT_EQ(theAddinManager.m_arrAddins[1].m_bLoaded, 1);
    // A switched-off add-in's controls get no command ids.
    EXPECT_EQ(IdOf("rt.fire"), 0);
    EXPECT_NE(IdOf("tt.measure"), 0);
}

// An add-in that registers its controls through the toolbar object alone has
// no customUI name: its load flag is kept under its class id, so the settings
// dialog's OK switches it off and on again like any other, also after an
// add-in without a name that failed to load.
TEST_F(AddinRibbonApp, AddinWithoutACustomUINameKeepsAFlagOfItsOwn)
{
    // Set before Start and removed again by Cleanup.
    qputenv("TV_TEST_TOOLBAR_ADDIN_NAMELESS", "1");
    // This path does not exist, so this class id is the add-in that fails to load. It is the third
    // of the three add-ins counted below.
    const QString failedClass = QStringLiteral("{5E1B0000-6A2C-4D1E-9B3A-0C7D1E2F3A40}");
    RegisterAddin(failedClass, QStringLiteral("/nonexistent/libmissing.so"));
    // The destructor also runs when an ASSERT returns early, so the variable and the key never
    // outlive the test.
    struct Cleanup {
        QString failedClass;
        ~Cleanup()
        {
            qunsetenv("TV_TEST_TOOLBAR_ADDIN_NAMELESS");
            RegDeleteTreeW(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\") + failedClass);
        }
    } cleanup{failedClass};
    const QString section = QStringLiteral("Settings\\Addin Manager\\");
    const QString toolbarClass = QStringLiteral("{5E1B0002-6A2C-4D1E-9B3A-0C7D1E2F3A42}");
    CAppProfile& profile = AfxGetAppProfile();
    // Looked up anew on each call, because every restart rebuilds m_arrAddins.
    const auto toolbarAddin = [&]() -> const CAddinInfo* {
        for (const CAddinInfo& a : theAddinManager.m_arrAddins)
            if (GuidToString(a.m_clsid) == toolbarClass)
                return &a;
        return nullptr;
    };
    // The dialog's OK with the nameless add-in's line checked or not, then the next start.
    const auto okAndRestart = [&](int flag) {
        CAddinSettingsDlg dialog;
        dialog.OnInitDialog();
        // Dialog rows follow m_arrAddins by index, so row i is compared with the toolbar add-in's
        // entry.
        for (int i = 0; i < dialog.AddinList()->count(); ++i)
            if (&theAddinManager.m_arrAddins[size_t(i)] == toolbarAddin()) {
                EXPECT_TRUE(dialog.AddinList()->item(i)->text().isEmpty());
                dialog.AddinList()->item(i)->setCheckState(flag ? Qt::Checked : Qt::Unchecked);
            }
        // OnOK copies the checks into m_bLoaded. SaveAddinSettings then writes the flags, which
        // the next start reads back.
        dialog.OnOK();
        EXPECT_EQ(toolbarAddin()->m_bLoaded, flag);
        EXPECT_TRUE(theAddinManager.SaveAddinSettings());
        CMainFrame::Get()->close();
        m_App->ExitInstance();
        m_App = std::make_unique<CTarvelinApp>();
        m_App->SetSingleInstanceEnabled(false);
        return Start();
    };
    ASSERT_TRUE(Start());
    ASSERT_EQ(theAddinManager.GetAddinCount(), 3);
    ASSERT_TRUE(toolbarAddin());
    EXPECT_TRUE(toolbarAddin()->m_strName.isEmpty());
    EXPECT_NE(IdOf("tt.measure"), 0);

    // The flags run on, off, then on again, so the off state must be undone by a later OK.
    for (int flag : {1, 0, 1}) {
        SCOPED_TRACE(flag);
        CMFCRibbonBar* bar = okAndRestart(flag);
        ASSERT_TRUE(bar);
        ASSERT_TRUE(toolbarAddin());
        // The nameless add-in's flag is stored under the section plus its class id.
        EXPECT_EQ(profile.GetProfileInt(section + toolbarClass, QStringLiteral("LoadAddin"), -1), flag);
        // The add-in that failed to load keeps 0 under its own class id.
        EXPECT_EQ(profile.GetProfileInt(section + failedClass, QStringLiteral("LoadAddin"), -1), 0);
        // The bare section gets no flag of its own.
        EXPECT_EQ(profile.GetProfileInt(section, QStringLiteral("LoadAddin"), -1), -1);
        EXPECT_EQ(profile.GetProfileInt(section + QStringLiteral("Ribbon Test"), QStringLiteral("LoadAddin"), -1), 1);
        EXPECT_EQ(toolbarAddin()->m_bLoaded, flag);
        EXPECT_EQ(Names(bar).contains("Toolbar Test"), flag == 1);
        EXPECT_EQ(IdOf("tt.measure") != 0, flag == 1);
        EXPECT_NE(IdOf("rt.fire"), 0);
    }
}

TEST_F(AddinRibbonApp, RibbonToolbarObjectReadsAndChangesControlsAfterTheBuild)
{
    CMFCRibbonBar* bar = Start();
    ASSERT_TRUE(bar);
    CComPtr<IRibbonToolbar> toolbar;
    ASSERT_EQ(CRibbonToolbar::CreateInstance(&toolbar), S_OK);
    const auto text = [&](const char* ctrlId) {
        // Preset to "untouched", so a call that writes nothing shows up, as for "nobody" below.
        CComBSTR out(QStringLiteral("untouched"));
        EXPECT_EQ(toolbar->GetControlText(CComBSTR(QString::fromLatin1(ctrlId)), &out), S_OK);
        return out.ToQString();
    };

    // With no item selected, the combo's text comes back empty.
    EXPECT_EQ(text("rt.wave"), QString()); // nothing selected yet
    EXPECT_EQ(toolbar->SetControlText(CComBSTR(QStringLiteral("rt.wave")), CComBSTR(QStringLiteral("Red"))), S_OK);
    EXPECT_EQ(text("rt.wave"), u"Red");
    // "Blue" is not among the items, so the selection stays at Red.
    toolbar->SetControlText(CComBSTR(QStringLiteral("rt.wave")), CComBSTR(QStringLiteral("Blue")));
    EXPECT_EQ(text("rt.wave"), u"Red");
    toolbar->SetControlText(CComBSTR(QStringLiteral("rt.fire")), CComBSTR(QStringLiteral("Fire Now")));
    EXPECT_EQ(text("rt.fire"), u"Fire Now");
    // Setting a button's text changes the ribbon element itself.
    EXPECT_EQ(bar->FindByID(IdOf("rt.fire"))->GetText(), u"Fire Now");
    EXPECT_EQ(text("nobody"), u"untouched");
    // An unknown id with a null text still gives S_OK.
    EXPECT_EQ(toolbar->SetControlText(CComBSTR(QStringLiteral("nobody")), nullptr), S_OK);

    VARIANT window;
    VariantInit(&window);
    EXPECT_EQ(toolbar->get_Window(&window), S_OK);
    EXPECT_EQ(window.vt, 0x4000);
    // The payload maps back to the ribbon bar through WindowOfHandle.
    EXPECT_EQ(tvcom::WindowOfHandle(window.ullVal), bar);

    // Experiments of the add-ins reach the combo box when it is refilled:
    // one entry per name, the earlier one kept.
    CExperimentInfo* first = g_ExperimentList.Add(QStringLiteral("Beam Split"), 0);
    // A second entry named "Beam Split" is added; only the first one's pointer is expected as item
    // data.
    g_ExperimentList.Add(QStringLiteral("Beam Split"), 1);
    // An entry with Listed 0 must not reach the combo.
    g_ExperimentList.Add(QStringLiteral("Hidden"), 1)->Listed = 0;
    EXPECT_EQ(toolbar->ReLoadMainAppExperimentList(), S_OK);
    auto* combo = dynamic_cast<CMFCRibbonComboBox*>(bar->FindByID(ID_COMBO_SELECT_EXPERIMENT));
    ASSERT_TRUE(combo);
    const int index = combo->FindItem(QStringLiteral("Beam Split"));
    ASSERT_GE(index, 0);
    EXPECT_EQ(combo->GetItemData(index), DWORD_PTR(first));
    EXPECT_LT(combo->FindItem(QStringLiteral("Hidden")), 0);
    // Refilling leaves the combo with nothing selected.
    EXPECT_EQ(combo->GetCurSel(), -1);

    // Registered after the build: recorded, never shown; a session that
    // names no add-in is refused.
    const size_t records = theAddinManager.m_arrAddins[1].m_arrRibbonCommands.size();
    const int categories = bar->GetCategoryCount();
    EXPECT_EQ(toolbar->SetAddinRibbonToolbarInfo(1, CComBSTR(QStringLiteral("Late")), CComBSTR(QStringLiteral("G")), 1,
                                                 CComBSTR(QStringLiteral("Late")), nullptr, nullptr, nullptr, nullptr,
                                                 -1),
              S_OK);
    EXPECT_EQ(theAddinManager.m_arrAddins[1].m_arrRibbonCommands.size(), records + 1);
    // The late record gets no command id and no new category.
    EXPECT_EQ(theAddinManager.m_arrAddins[1].m_arrRibbonCommands.back().m_nCommandID, 0);
    EXPECT_EQ(bar->GetCategoryCount(), categories);
    // Session 7 belongs to no add-in, so the call is refused.
    EXPECT_EQ(toolbar->SetAddinRibbonMenuInfo(7, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, -1),
              E_INVALIDARG);
    EXPECT_EQ(toolbar->RecalculateLayout(), S_OK);
}

} // namespace
