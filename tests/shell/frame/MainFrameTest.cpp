// The main frame: ribbon set-up, profile values, panes, close refusal,
// commands reached through real input.
#include "FrameFixture.h"
#include "tests/support/ImageColours.h"

#include "core/AddinEventSink.h"
#include "core/ExperimentInfo.h"
#include "platform/ribbon/CommandIds.h"
#include "shell/ExperimentListView.h"
#include "shell/PropertiesWnd.h"
#include "shell/ExpermentNotesView.h"
#include "automation/AddinSettingsDlg.h"
#include "shell/ReadableColour.h"
#include "platform/propertygrid/MFCPropertyGridCtrl.h"

#include <QAction>
#include <cmath>
#include <QApplication>
#include <QDialog>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QToolBar>
#include <QDesktopServices>
#include <QDockWidget>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSignalSpy>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QTimer>
#include <QUrl>
#include <QFile>

#include "tests/support/FileBytes.h"

namespace {

// Each test builds a CMainFrame through the fixture's Make, often after writing profile values,
// then drives it by mouse, keys or router commands. It then checks ribbon categories, pane docks,
// values written back to the profile, menus and message boxes. Calling Make again gives a new
// frame that reads whatever the previous one saved, which is how persistence is tested. Message
// box texts are read from tvtest::MessageBoxes. CUrlCatcher collects URLs, CWndProcRecorder
// collects add-in events, and MenuTexts lists a menu's texts without separators.
TEST_F(FrameTest, PolygonCrystalSetupOnlyWithTheBuiltinExperiments)
{
    Make(true);
    EXPECT_EQ(Categories(), (QStringList{"Home", "Basic Setup", "Polygon Crystal Setup", "Study", "Help"}));
    // The same fixture built with false has no Polygon Crystal Setup category, and its surface
    // geometry button goes with it.
    Make(false);
    EXPECT_EQ(Categories(), (QStringList{"Home", "Basic Setup", "Study", "Help"}));
    EXPECT_EQ(Ribbon().FindByID(ID_BUTTON_SELECT_SURFACE_GEOMETRY), nullptr);
    EXPECT_NE(Ribbon().FindByID(ID_BUTTON_VISUALIZATION_MODEL), nullptr);
    EXPECT_EQ(frame->StatusPane(1)->text(), "Pane 1");
    EXPECT_EQ(frame->StatusPane(2)->text(), "Pane 2");
}

TEST_F(FrameTest, DefaultTabOnlyWhenItNamesAVisibleCategory)
{
    // defaultTab is the profile value, hideStudy hides category 3 before the settings load, and
    // expected names the category that must end up active.
    struct Case {
        int defaultTab;
        bool hideStudy;
        QString expected;
    };
    // With Home at 0, Basic Setup at 1, Polygon Crystal Setup at 2, Study at 3 and Help at 4,
    // value 3 selects Study. Value 7 is out of range, -1 is negative, and 3 with Study hidden
    // names an invisible category; all three fall back to Home.
    const Case cases[] = {
        {3, false, "Study"},
        {7, false, "Home"},
        {-1, false, "Home"},
        {3, true, "Home"},
    };
    for (const Case& c : cases) {
        AfxGetAppProfile().WriteProfileInt("DefaultSettings", "DefaultTab", c.defaultTab);
        Make(true);
        // Study is hidden before LoadSettings reads DefaultTab, so the default tab names a
        // category that is not visible.
        if (c.hideStudy)
            Ribbon().ShowCategory(3, false);
        frame->LoadSettings();
        EXPECT_EQ(Ribbon().GetActiveCategory()->GetName(), c.expected) << c.defaultTab;
    }
}

TEST_F(FrameTest, SwitchesComeFromAndGoToTheProfile)
{
    CAppProfile& profile = AfxGetAppProfile();
    profile.WriteProfileInt("DefaultSettings", "FullScreen", 1);
    profile.WriteProfileInt("DefaultSettings", "LoadLastOpenedFile", 1);
    Make();
    // Make alone does not read the switch; only LoadSettings does, as the next steps show.
    EXPECT_FALSE(frame->IsLoadLastOpenedFile());
    frame->LoadSettings();
    EXPECT_TRUE(frame->IsFullScreen());
    EXPECT_TRUE(frame->IsLoadLastOpenedFile());
    // Only the switch: the panes keep their state.
    EXPECT_FALSE(frame->PaneDock(ID_VIEW_OUTPUTWND)->isHidden());

    // The check box of Basic Setup inverts the switch.
    ClickTab("Basic Setup");
    Idle();
    auto* check = qobject_cast<QCheckBox*>(Ribbon().ElementWidget(ID_CHECK_LOAD_LAST_OPENED_FILE));
    ASSERT_TRUE(check);
    EXPECT_TRUE(check->isChecked());
    // One click changes both the frame's switch and the box's check mark.
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_FALSE(frame->IsLoadLastOpenedFile());
    EXPECT_FALSE(check->isChecked());

    frame->SaveSettings();
    // DefaultTab is saved as 1 because Basic Setup, at index 1, was the active tab when the
    // settings were saved.
    EXPECT_EQ(profile.GetProfileInt("DefaultSettings", "DefaultTab", -9), 1);
    EXPECT_EQ(profile.GetProfileInt("DefaultSettings", "FullScreen", -9), 1);
    EXPECT_EQ(profile.GetProfileInt("DefaultSettings", "LoadLastOpenedFile", -9), 0);
}

TEST_F(FrameTest, PanesWhereTheFramePlacesThem)
{
    Make();
    const std::pair<int, Qt::DockWidgetArea> panes[] = {
        {ID_VIEW_FILESETTINGSWND, Qt::LeftDockWidgetArea}, {ID_VIEW_EXPERIMENTWND, Qt::LeftDockWidgetArea},
        {ID_VIEW_OUTPUTWND, Qt::BottomDockWidgetArea},     {ID_VIEW_PROPERTIESWND, Qt::RightDockWidgetArea},
        {ID_VIEW_NOTESWND, Qt::RightDockWidgetArea},
    };
    for (const auto& [id, area] : panes) {
        ASSERT_TRUE(frame->PaneDock(id)) << id;
        EXPECT_EQ(frame->dockWidgetArea(frame->PaneDock(id)), area) << id;
    }
    EXPECT_EQ(frame->PaneDock(ID_VIEW_FILESETTINGSWND)->windowTitle(), "File Settings View");
    EXPECT_EQ(frame->PaneDock(ID_VIEW_EXPERIMENTWND)->windowTitle(), "Experiment View");
    EXPECT_EQ(frame->PaneDock(ID_VIEW_OUTPUTWND)->windowTitle(), "Operation Output Window");
    EXPECT_EQ(frame->PaneDock(ID_VIEW_PROPERTIESWND)->windowTitle(), "Properties");
    EXPECT_EQ(frame->PaneDock(ID_VIEW_NOTESWND)->windowTitle(), "Experiment Notes");
    // Tabbed, behind the experiment list and the property pane.
    EXPECT_TRUE(frame->tabifiedDockWidgets(frame->PaneDock(ID_VIEW_EXPERIMENTWND))
                    .contains(frame->PaneDock(ID_VIEW_FILESETTINGSWND)));
    EXPECT_TRUE(frame->tabifiedDockWidgets(frame->PaneDock(ID_VIEW_PROPERTIESWND))
                    .contains(frame->PaneDock(ID_VIEW_NOTESWND)));
    EXPECT_TRUE(IsFrontTab(frame->PaneDock(ID_VIEW_EXPERIMENTWND)));
    EXPECT_FALSE(IsFrontTab(frame->PaneDock(ID_VIEW_FILESETTINGSWND)));
    EXPECT_TRUE(IsFrontTab(frame->PaneDock(ID_VIEW_PROPERTIESWND)));
    EXPECT_FALSE(IsFrontTab(frame->PaneDock(ID_VIEW_NOTESWND)));

    // Resetting the experiment list renames its root item, not the pane.
    frame->GetExperimentListPane()->AddExperimentItem("Group", "Experiment");
    frame->PaneDock(ID_VIEW_EXPERIMENTWND)->hide();
    // The reset renames the root item but leaves the dock's title alone, and a hidden pane stays
    // hidden.
    frame->ResetExperimentListPane("Experiment List | Properties");
    EXPECT_EQ(frame->PaneDock(ID_VIEW_EXPERIMENTWND)->windowTitle(), "Experiment View");
    EXPECT_EQ(frame->GetExperimentListPane()->RootItem()->text(0), "Experiment List | Properties");
    EXPECT_EQ(frame->GetExperimentListPane()->RootItem()->childCount(), 0);
    EXPECT_TRUE(frame->PaneDock(ID_VIEW_EXPERIMENTWND)->isHidden()); // not shown by a reset
    frame->PaneDock(ID_VIEW_EXPERIMENTWND)->show();

    // The notes pane keeps what the document gives it and hands it back.
    const QString rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 First line\\par Caf\\'e9 \\b bold\\b0\\par}";
    frame->SetNotesText(nullptr, rtf);
    EXPECT_EQ(frame->GetNotesPane()->Editor()->toPlainText(), "First line\nCaf\u00e9 bold");
    EXPECT_EQ(frame->GetNotesRtf(nullptr).value_or(QString()), rtf);
    frame->SetNotesText(nullptr, QString());
    // value_or("x") gives "x" only for an empty optional. The check passes only if an empty string
    // is actually returned.
    EXPECT_TRUE(frame->GetNotesRtf(nullptr).value_or("x").isEmpty());
}

TEST_F(FrameTest, ViewChecksTogglePanesAndShowTheirState)
{
    Make();
    Idle();
    struct Case {
        int command;
        int pane;
    };
    // ID_VIEW_CAPTION_BAR toggles the properties pane. Every other command toggles the pane with
    // its own id.
    const Case cases[] = {
        {ID_VIEW_OUTPUTWND, ID_VIEW_OUTPUTWND},         {ID_VIEW_CAPTION_BAR, ID_VIEW_PROPERTIESWND},
        {ID_VIEW_EXPERIMENT, ID_VIEW_EXPERIMENTWND},    {ID_VIEW_FILE_SETTINGS, ID_VIEW_FILESETTINGSWND},
        {ID_CHECK_EXPERIMENT_NOTES, ID_VIEW_NOTESWND},
    };
    for (const Case& c : cases) {
        auto* check = qobject_cast<QCheckBox*>(Ribbon().ElementWidget(c.command));
        ASSERT_TRUE(check) << c.command;
        // Every check box starts checked, because every pane starts shown.
        EXPECT_TRUE(check->isChecked()) << c.command;
        QTest::mouseClick(check, Qt::LeftButton);
        EXPECT_TRUE(frame->PaneDock(c.pane)->isHidden()) << c.command;
        EXPECT_FALSE(check->isChecked()) << c.command;
        QTest::mouseClick(check, Qt::LeftButton);
        EXPECT_FALSE(frame->PaneDock(c.pane)->isHidden()) << c.command;
        EXPECT_TRUE(IsFrontTab(frame->PaneDock(c.pane))) << c.command; // shown panes come to the front
        EXPECT_TRUE(check->isChecked()) << c.command;
    }
}

TEST_F(FrameTest, FullScreenHidesThePanesAndBringsAllFiveBack)
{
    Make();
    Idle();
    // The notes pane is closed before full screen, and leaving full screen must still bring it
    // back.
    frame->PaneDock(ID_VIEW_NOTESWND)->hide(); // closed before: back all the same
    auto* check = qobject_cast<QCheckBox*>(Ribbon().ElementWidget(ID_CHECK_FULL_SCREEN));
    ASSERT_TRUE(check);
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_TRUE(frame->IsFullScreen());
    EXPECT_TRUE(Ribbon().IsMinimized());
    for (int pane : {ID_VIEW_PROPERTIESWND, ID_VIEW_NOTESWND, ID_VIEW_OUTPUTWND, ID_VIEW_EXPERIMENTWND,
                     ID_VIEW_FILESETTINGSWND})
        EXPECT_TRUE(frame->PaneDock(pane)->isHidden()) << pane;

    // The minimised ribbon shows its page when its tab is clicked.
    ClickTab("Home");
    ASSERT_TRUE(QTest::qWaitFor([&] { return check->isVisible(); }, 60000));
    EXPECT_TRUE(check->isChecked());
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_FALSE(frame->IsFullScreen());
    EXPECT_FALSE(Ribbon().IsMinimized());
    for (int pane : {ID_VIEW_PROPERTIESWND, ID_VIEW_NOTESWND, ID_VIEW_OUTPUTWND, ID_VIEW_EXPERIMENTWND,
                     ID_VIEW_FILESETTINGSWND})
        EXPECT_FALSE(frame->PaneDock(pane)->isHidden()) << pane;
    // Notes and snapshots behind the property and experiment list tabs.
    EXPECT_TRUE(IsFrontTab(frame->PaneDock(ID_VIEW_PROPERTIESWND)));
    EXPECT_TRUE(IsFrontTab(frame->PaneDock(ID_VIEW_EXPERIMENTWND)));
    EXPECT_FALSE(IsFrontTab(frame->PaneDock(ID_VIEW_NOTESWND)));
    EXPECT_FALSE(IsFrontTab(frame->PaneDock(ID_VIEW_FILESETTINGSWND)));
}

TEST_F(FrameTest, CloseIsRefusedWhileARunIsActive)
{
    Make();
    // running is captured by reference, so the test can flip the answer between the two close
    // attempts.
    bool running = true;
    frame->SetSimulationActiveQuery([&] { return running; });
    QSignalSpy closed(frame.get(), &CMainFrame::frameClosed);
    // A refused close shows one message, keeps the frame visible, emits no frameClosed and writes
    // no DefaultTab. The -9 default coming back shows the key is absent.
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(tvtest::MessageBoxes().Texts(),
              QStringList{"Please Stop the Simulation before you close the Application..."});
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(closed.count(), 0);
    EXPECT_EQ(AfxGetAppProfile().GetProfileInt("DefaultSettings", "DefaultTab", -9), -9);

    running = false;
    // The output pane is hidden before the accepted close, so the saved layout holds it hidden for
    // the next frame.
    frame->PaneDock(ID_VIEW_OUTPUTWND)->hide();
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(closed.count(), 1);
    // The count is still 1, so the accepted close showed no new message.
    EXPECT_EQ(tvtest::MessageBoxes().Count(), 1);
    // DefaultTab 0 is written because Home was the active tab.
    EXPECT_EQ(AfxGetAppProfile().GetProfileInt("DefaultSettings", "DefaultTab", -9), 0);

    // The next frame comes back with the panes as they were left.
    Make();
    EXPECT_TRUE(frame->PaneDock(ID_VIEW_OUTPUTWND)->isHidden());
    EXPECT_FALSE(frame->PaneDock(ID_VIEW_PROPERTIESWND)->isHidden());
}

TEST_F(FrameTest, StyleMenuSwitchesTheLookAndKeepsIt)
{
    Make();
    // GetAppLook returns a look command id, as its later comparison with ID_VIEW_APPLOOK_VS_2005
    // shows. 216 is what it reads from a profile without that value.
    EXPECT_EQ(frame->GetAppLook(), 216); // the profile's default
    // The Style menu at the right end of the tab row, opened with the mouse.
    auto* style = Ribbon().findChild<QWidget*>("RibbonTabElements")->findChild<QToolButton*>();
    ASSERT_TRUE(style);
    ASSERT_EQ(style->text(), "Style");
    // Once open, the menu runs until it closes, so the checks and the click on Blue are queued on
    // a timer before the button is clicked.
    QTimer::singleShot(200, [&] {
        QMenu* menu = style->menu();
        ASSERT_TRUE(menu && menu->isVisible());
        QAction* black = Ribbon().ElementAction(ID_VIEW_APPLOOK_OFF_2007_BLACK);
        EXPECT_TRUE(black->isChecked()); // the radio mark on the current look
        QAction* blue = Ribbon().ElementAction(ID_VIEW_APPLOOK_OFF_2007_BLUE);
        EXPECT_FALSE(blue->isChecked());
        // Drawn as choices of one group: a radio mark, set or not, on each.
        EXPECT_TRUE(blue->isCheckable());
        ASSERT_TRUE(black->actionGroup());
        EXPECT_TRUE(black->actionGroup()->isExclusive());
        EXPECT_EQ(blue->actionGroup(), black->actionGroup());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(blue).center());
    });
    QTest::mouseClick(style, Qt::LeftButton);
    // The new look must reach both the frame and the profile key Workspace/ApplicationLook.
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame->GetAppLook() == 215; }, 60000));
    EXPECT_EQ(AfxGetAppProfile().GetProfileInt("Workspace", "ApplicationLook", 0), 215);

    // The next frame starts with it.
    Make();
    EXPECT_EQ(frame->GetAppLook(), 215);
}

using tvtest::GlyphContrast;

TEST_F(FrameTest, EveryLookKeepsTextsAndGlyphsReadable)
{
    Make();
    CPropertiesWnd* properties = frame->GetPropertiesPane();
    CExpermentNotesView* notes = frame->GetNotesPane();
    ASSERT_TRUE(properties && notes);
    const int looks[] = {ID_VIEW_APPLOOK_WIN_2000,       ID_VIEW_APPLOOK_OFF_XP,          ID_VIEW_APPLOOK_WIN_XP,
                         ID_VIEW_APPLOOK_OFF_2003,       ID_VIEW_APPLOOK_VS_2005,         ID_VIEW_APPLOOK_VS_2008,
                         ID_VIEW_APPLOOK_OFF_2007_BLUE,  ID_VIEW_APPLOOK_OFF_2007_BLACK,  ID_VIEW_APPLOOK_OFF_2007_SILVER,
                         ID_VIEW_APPLOOK_OFF_2007_AQUA,  ID_VIEW_APPLOOK_WINDOWS_7};
    for (int look : looks) {
        SCOPED_TRACE(look);
        ASSERT_TRUE(CCommandRouter::Instance().Execute(look));
        // Pending events are handled after the switch, so the grabs show the new look's colours.
        QApplication::processEvents();

        // The property pane's combo box, disabled while it offers nothing to choose.
        properties->FillVideoRecordingProperties();
        QComboBox* combo = properties->findChild<QComboBox*>();
        ASSERT_TRUE(combo);
        combo->setEnabled(false);
        const QImage face = combo->grab().toImage();
        EXPECT_GE(GlyphContrast(face.copy(6, 4, face.width() / 2, face.height() - 8)), 4.5) << "disabled combo box";

        // The expander of a group in the property grid.
        QTreeWidget* tree = properties->GetPropList().GetTree();
        ASSERT_TRUE(tree && tree->topLevelItemCount() > 0);
        const QRect row = tree->visualItemRect(tree->topLevelItem(0));
        // From x 0 to the wider of the row's left edge and the tree's indentation, over the row's
        // height. A row at x 0 with 20 px indentation gives a 20 px column.
        const QRect branch(0, row.y(), std::max(row.x(), tree->indentation()), row.height());
        EXPECT_GE(GlyphContrast(tree->viewport()->grab(branch).toImage()), 4.5) << "tree expander";

        // The notes toolbar's pictures, enabled and disabled.
        for (QAction* action : notes->GetToolBar()->actions()) {
            QWidget* button = notes->GetToolBar()->widgetForAction(action);
            ASSERT_TRUE(button);
            const QImage picture = button->grab().toImage();
            // A 14×14 square at the centre: on a 24×24 button it starts at (5,5).
            const QRect middle(picture.width() / 2 - 7, picture.height() / 2 - 7, 14, 14);
            EXPECT_GE(GlyphContrast(picture.copy(middle)), 4.5) << action->text().toStdString();
        }

        // The add-in settings dialog's red label.
        CAddinSettingsDlg dialog(frame.get());
        auto* label = dialog.findChild<QLabel*>(QStringLiteral("label1008"));
        ASSERT_TRUE(label);
        EXPECT_GE(GlyphContrast(label->grab().toImage()), 4.5) << "add-in settings label";
    }
}

// Open is named as a string in setUrlHandler, so it has to be a slot; Q_OBJECT and the moc include
// at the end make it one.
class CUrlCatcher : public QObject {
    Q_OBJECT
public slots:
    void Open(const QUrl& url) { urls << url.toString(); }

public:
    QStringList urls;
};

TEST_F(FrameTest, HelpPagesOpenAtTheWebSiteAddress)
{
    AfxGetAppProfile().WriteProfileString("Settings", "WebSiteAddress", "https://help.test");
    Make();
    CUrlCatcher catcher;
    // Every https URL the frame opens through QDesktopServices goes to the catcher instead of a
    // browser.
    QDesktopServices::setUrlHandler("https", &catcher, "Open");
    ClickTab("Help");
    Idle();
    for (int id : {ID_BUTTON_HELP_TOPICS, ID_BUTTON_HELP_FEEDBACK, ID_BUTTON_HELP_CONTACT, ID_BUTTON_HELP_REGISTER})
        QTest::mouseClick(Ribbon().ElementWidget(id), Qt::LeftButton);
    // Handler and profile section are removed before the checks, so later tests get neither.
    QDesktopServices::unsetUrlHandler("https");
    AfxGetAppProfile().DeleteProfileSection("Settings");
    // Each page name is appended to the profile's address with a slash between them.
    EXPECT_EQ(catcher.urls, (QStringList{"https://help.test/help.aspx", "https://help.test/product-forum.aspx",
                                         "https://help.test/contact.aspx", "https://help.test/Login.aspx"}));
}

TEST_F(FrameTest, WizardThatCannotStartIsReported)
{
    Make();
    // The program path points into a fresh empty directory, so starting it fails and the message
    // names Plugforge.
    frame->SetAddinWizardProgram(tvtest::NewTempDir() + "/Plugforge");
    ClickTab("Basic Setup");
    Idle();
    QTest::mouseClick(Ribbon().ElementWidget(ID_BUTTON_ADDIN_WIZARD), Qt::LeftButton);
    EXPECT_EQ(tvtest::MessageBoxes().Texts(), QStringList{"Failed to Run Plugforge Application"});
}

// The wizard is the program beside the executable, started with no arguments
// in the program's current directory, and not waited for.
TEST_F(FrameTest, WizardStartsWithoutArgumentsFromBesideTheProgram)
{
    EXPECT_EQ(CMainFrame::DefaultAddinWizardProgram(), QCoreApplication::applicationDirPath() + "/plugforge");
    Make();
    const QString dir = tvtest::NewTempDir();
    const QString wizard = dir + "/plugforge";
    // The wizard ends only once the test lets it (or after a minute): a frame
    // that waited for it would come back from the click after it ended.
    tvtest::WriteExecutable(wizard, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$(pwd)\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.ran\"\n"
                                    "i=0; while [ ! -e \"$0.go\" ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n"
                                    "touch \"$0.ended\"\n");
    frame->SetAddinWizardProgram(wizard);
    ClickTab("Basic Setup");
    Idle();
    QTest::mouseClick(Ribbon().ElementWidget(ID_BUTTON_ADDIN_WIZARD), Qt::LeftButton);
    // .ended cannot exist right after the click unless the frame waited for the script to finish.
    EXPECT_FALSE(QFile::exists(wizard + ".ended")) << "the frame waited for the wizard";
    ASSERT_TRUE(QTest::qWaitFor([&] { return tvtest::ReadFileBytes(wizard + ".ran").endsWith('\n'); }, 60000));
    // "0" is the argument count, and the directory must be the test's current one.
    EXPECT_EQ(QString::fromUtf8(tvtest::ReadFileBytes(wizard + ".ran")), "0\n" + QDir::currentPath() + "\n");
    EXPECT_TRUE(tvtest::MessageBoxes().Texts().isEmpty());
    // Creating .go lets the script finish, so no process outlives the test.
    tvtest::WriteFileBytes(wizard + ".go", "");
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(wizard + ".ended"); }, 60000));
}

TEST_F(FrameTest, SettingsKeysOpenTheAddinSettingsDialog)
{
    Make();
    QList<bool> calls;
    // Ctrl+T passes false, Ctrl+Alt+T passes true, and the ribbon's App Settings action passes
    // false.
    frame->SetAddinSettingsDialog([&](bool builtinCheck) { calls << builtinCheck; });
    frame->raise();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), 60000));
    QTest::keyClick(frame.get(), Qt::Key_T, Qt::ControlModifier);
    QTest::keyClick(frame.get(), Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    frame->GetRibbonBar()->ElementAction(ID_BUTTON_APP_SETTINGS)->trigger();
    EXPECT_EQ(calls, (QList<bool>{false, true, false}));
}

TEST_F(FrameTest, SelectedExperimentOfTheComboBox)
{
    Make();
    QString text = "unchanged";
    int32_t session = 99;
    // Session ids -2 and -1 and the add-in id 2 give each entry a distinct value. The hidden entry
    // has Listed set to 0.
    CExperimentInfo* placeholder = g_ExperimentList.Add("Select the Simulation Experiment", -2);
    CExperimentInfo* builtin = g_ExperimentList.Add("Polygon Crystal", -1);
    CExperimentInfo* hidden = g_ExperimentList.Add("Hidden Addin Experiment", 3);
    hidden->Listed = 0;
    CExperimentInfo* addin = g_ExperimentList.Add("Addin Experiment", 2);
    frame->FillExperimentCombo();
    // The global list is emptied right after the fill, so the checks read what the combo kept.
    g_ExperimentList.RemoveAll();

    auto* combo = dynamic_cast<CMFCRibbonComboBox*>(Ribbon().FindByID(ID_COMBO_SELECT_EXPERIMENT));
    ASSERT_TRUE(combo);
    // Three items, because the entry with Listed 0 is left out.
    EXPECT_EQ(combo->GetCount(), 3);
    ASSERT_TRUE(frame->GetSelectedExperiment(text, session));
    // With nothing selected, the call still returns true, with empty text and session -1.
    EXPECT_EQ(text, "");
    EXPECT_EQ(session, -1);
    for (auto [entry, index] : {std::pair{placeholder, 0}, {builtin, 1}, {addin, 2}}) {
        combo->SelectItem(index);
        ASSERT_TRUE(frame->GetSelectedExperiment(text, session));
        EXPECT_EQ(text, entry->ExperimentName);
        EXPECT_EQ(session, entry->SessionID);
    }
    // Refilling leaves no selection.
    frame->FillExperimentCombo();
    EXPECT_EQ(combo->GetCurSel(), -1);
}

TEST_F(FrameTest, GeometryPageRefusesUnknownGeometries)
{
    Make();
    frame->PaneDock(ID_VIEW_PROPERTIESWND)->hide();
    // Types 0 and 4 are refused with a message and leave the pane hidden. Type 3 shows the pane
    // without any message.
    for (int type : {0, 4}) {
        frame->ShowGeometryProperties(1, type);
        EXPECT_EQ(tvtest::MessageBoxes().LastText(), "Other Geometry Surface not implemented for the time being");
        EXPECT_TRUE(frame->PaneDock(ID_VIEW_PROPERTIESWND)->isHidden());
    }
    tvtest::MessageBoxes().Clear();
    frame->ShowGeometryProperties(1, 3);
    EXPECT_EQ(tvtest::MessageBoxes().Count(), 0);
    EXPECT_TRUE(frame->PaneDock(ID_VIEW_PROPERTIESWND)->isVisible());
}

TEST_F(FrameTest, PanesKeepTheirShareOfTheWindowWhenItIsResized)
{
    Make();
    frame->resize(1200, 900);
    QDockWidget* properties = frame->PaneDock(ID_VIEW_PROPERTIESWND);
    QDockWidget* output = frame->PaneDock(ID_VIEW_OUTPUTWND);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->width() == 1200; }, 60000));
    // What the resize posted (the docks' layout) is done before the next step.
    const auto settle = [] {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    };
    settle();
    // The user drags the pane's edge: that share is what the pane keeps.
    frame->resizeDocks({properties}, {300}, Qt::Horizontal);
    ASSERT_TRUE(QTest::qWaitFor([&] { return properties->width() == 300; }, 60000));
    QTest::mouseRelease(frame.get(), Qt::LeftButton, {}, QPoint(5, 5));
    settle();
    // The width share is 300/1200 = 0.25. The height share is read from the layout, not set.
    const double across = 300.0 / 1200.0;
    const double down = double(output->height()) / frame->height();
    // Small (the panes squeezed to their least), then large again.
    frame->resize(700, 500);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->width() == 700; }, 60000));
    settle();
    frame->resize(1500, 1000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->width() == 1500; }, 60000));
    // After squeezing to 700×500, the panes must regain their shares at 1500×1000: properties 375
    // px ±12; with an output share of 0.2, 200 px ±12.
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(properties->width() - across * 1500) <= 12; }, 60000))
        << properties->width() << " for " << across * 1500;
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(output->height() - down * 1000) <= 12; }, 60000))
        << output->height() << " for " << down * 1000;
}

TEST_F(FrameTest, RecordingSettingsFillTheGridWithoutShowingThePane)
{
    Make();
    frame->PaneDock(ID_VIEW_PROPERTIESWND)->hide();
    // The command fills the grid in video recording mode without showing the hidden pane.
    CCommandRouter::Instance().Execute(ID_BUTTON_RECORDING_SETTINGS);
    EXPECT_EQ(frame->GetPropertiesPane()->GetPaneMode(), CPropertiesWnd::ModeVideoRecording);
    EXPECT_TRUE(frame->PaneDock(ID_VIEW_PROPERTIESWND)->isHidden());
}

TEST_F(FrameTest, WindowsButtonListsTheDocumentWindowsAndOpensTheDialog)
{
    Make();
    Idle();
    // With no document window, nothing to record: "Recording Settings" is off.
    EXPECT_TRUE(Ribbon().FindByID(ID_BUTTON_RECORDING_SETTINGS, false)->IsDisabled());
    QMdiSubWindow* first = frame->MdiArea()->addSubWindow(new QWidget);
    // The & is doubled to && in the menu so it is not taken as a mnemonic. The [*] mark does not
    // appear in the menu entry, which reads "&2 Second" before the test adds its own * for the
    // checked state.
    first->setWindowTitle("First & one");
    first->show();
    QMdiSubWindow* second = frame->MdiArea()->addSubWindow(new QWidget);
    second->setWindowTitle("Second[*]");
    second->show();
    frame->MdiArea()->setActiveSubWindow(second);
    // Only the active document's tab has a close button.
    auto* tabs = frame->MdiArea()->findChild<QTabBar*>();
    ASSERT_TRUE(tabs && tabs->count() == 2);
    EXPECT_FALSE(tabs->tabButton(0, QTabBar::RightSide)->isVisibleTo(tabs));
    EXPECT_TRUE(tabs->tabButton(1, QTabBar::RightSide)->isVisibleTo(tabs));

    auto* windows = qobject_cast<QToolButton*>(Ribbon().ElementWidget(ID_WINDOW_MANAGER));
    ASSERT_TRUE(windows && windows->menu());
    QMenu* menu = windows->menu();
    // Emitting aboutToShow builds the list without opening the menu.
    emit menu->aboutToShow();
    QStringList texts;
    QList<QAction*> entries;
    for (QAction* a : menu->actions()) {
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isChecked() ? "*" : ""));
        entries << a;
    }
    EXPECT_EQ(texts, (QStringList{"&New Window", "-", "&1 First && one", "&2 Second*", "-", "&Windows..."}));
    // Entry 2 is the first window. Triggering it activates that window and moves the close button
    // to its tab.
    entries[2]->trigger();
    EXPECT_EQ(frame->MdiArea()->activeSubWindow(), first);
    EXPECT_TRUE(tabs->tabButton(0, QTabBar::RightSide)->isVisibleTo(tabs));
    EXPECT_FALSE(tabs->tabButton(1, QTabBar::RightSide)->isVisibleTo(tabs));
    // The last entry opens the windows-management dialog.
    QString dialog;
    // The dialog is modal, so trigger() returns only after this timer records its title and
    // rejects it.
    QTimer::singleShot(100, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog = d->windowTitle();
            d->reject();
        }
    });
    entries.last()->trigger();
    EXPECT_EQ(dialog, "Windows");
    // Opened again, the list is made anew.
    emit menu->aboutToShow();
    // Still six entries, so rebuilding replaces the old entries rather than appending to them.
    EXPECT_EQ(menu->actions().size(), 6);
}

TEST_F(FrameTest, OptionsCommandChoosesTheQuickAccessCommandsAndKeepsThem)
{
    // The Workspace section is deleted, so no saved quick access list is read and the dialog's
    // addition starts from none.
    AfxGetAppProfile().DeleteProfileSection("Workspace");
    Make();
    // Customize is modal. The timer selects Help, presses "&Add >>" and accepts, all before
    // Execute returns.
    QTimer::singleShot(100, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), "Customize");
        auto* commands = dialog->findChild<QListWidget*>("Commands");
        ASSERT_TRUE(commands);
        const QList<QListWidgetItem*> help = commands->findItems("Help", Qt::MatchExactly);
        ASSERT_EQ(help.size(), 1);
        commands->setCurrentItem(help.first());
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == "&Add >>")
                QTest::mouseClick(b, Qt::LeftButton);
        dialog->accept();
    });
    CCommandRouter::Instance().Execute(ID_TOOLS_OPTIONS);
    EXPECT_EQ(Ribbon().GetQuickAccessCommands(), QList<int>{ID_BUTTON_HELP_TOPICS});
    EXPECT_EQ(AfxGetAppProfile().GetProfileString("Workspace", "QuickAccessCommands", ""), "32873");

    // A new frame reads the list back from the profile and shows Help in the quick access bar.
    Make();
    EXPECT_EQ(Ribbon().GetQuickAccessCommands(), QList<int>{ID_BUTTON_HELP_TOPICS});
    EXPECT_EQ(Ribbon().GetQuickAccessElements().first()->GetText(), "Help");
}

TEST_F(FrameTest, AddinCommandsTakeTheirToolTipsFromTheAddinRecords)
{
    Make();
    // The handler gives 200 'd' characters for 2030 and an empty string for any other id.
    frame->SetAddinToolTipHandler([](int id) { return id == 2030 ? QString(200, QLatin1Char('d')) : QString(); });
    CMFCRibbonPanel* panel = Ribbon().AddCategory("Addin Tab")->AddPanel("Addin Group");
    panel->Add(new CMFCRibbonButton(2030, "Described"));
    panel->Add(new CMFCRibbonButton(2024, "Without record"));
    panel->Add(new CMFCRibbonButton(2023, "Outside the range"));
    Ribbon().RecalcLayout();
    // The 200-character text is shown as its first 79 characters. 2024's empty result leaves an
    // empty tooltip, while 2023 shows its button text.
    EXPECT_EQ(Ribbon().ElementWidget(2030)->toolTip(), QString(79, QLatin1Char('d')));
    EXPECT_EQ(Ribbon().ElementWidget(2024)->toolTip(), "");
    EXPECT_EQ(Ribbon().ElementWidget(2023)->toolTip(), "Outside the range");
}

class CWndProcRecorder : public IAddinEventSink {
public:
    // Each method records only the message code; the two parameters are ignored.
    void FireMianWndProc(int32_t msg, uint64_t, uint64_t) override { frame << msg; }
    void FireRibbonWndProc(int32_t msg, uint64_t, uint64_t) override { ribbon << msg; }
    QList<int32_t> frame;
    QList<int32_t> ribbon;
};

TEST_F(FrameTest, EventsOfFrameAndRibbonReachTheAddins)
{
    CWndProcRecorder recorder;
    // The sink is set before Make, so the frame's first resize and show are recorded. It is
    // cleared before the recorder goes out of scope.
    SetAddinEventSink(&recorder);
    Make();
    frame->resize(1400, 850);
    // The mouse moves over the ribbon so that the ribbon, too, sends at least one event.
    QTest::mouseMove(frame->GetRibbonBar(), QPoint(40, 40));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return recorder.frame.contains(int32_t(QEvent::Resize)) && recorder.frame.contains(int32_t(QEvent::Show))
               && !recorder.ribbon.isEmpty();
    }, 5000));
    SetAddinEventSink(nullptr);
    EXPECT_TRUE(recorder.frame.contains(int32_t(QEvent::Resize)));
    EXPECT_TRUE(recorder.frame.contains(int32_t(QEvent::Show)));
    EXPECT_FALSE(recorder.ribbon.isEmpty());
}

} // namespace

#include "MainFrameTest.moc"

namespace {

QStringList MenuTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            texts << action->text();
    return texts;
}

TEST_F(FrameTest, FrameMenuWithoutADocumentNamesTheOutlookBarAndTheLooks)
{
    Make();
    std::unique_ptr<QMenu> menu(frame->createPopupMenu());
    ASSERT_TRUE(menu);
    // Without a document the expected menu id is 128, unlike the 130 the LooksTest expects with
    // one.
    EXPECT_EQ(frame->CurrentMenuId(), 128);
    const QStringList texts = MenuTexts(menu.get());
    EXPECT_TRUE(texts.contains("Outlook Bar")) << texts.join('|').toStdString();
    EXPECT_FALSE(texts.contains("2 Dimensional View"));
    // The look entries run from "Windows &2000" to the end of the list, and their mnemonic
    // ampersands are kept in the comparison.
    const QStringList looks = texts.mid(texts.indexOf("Windows &2000"));
    EXPECT_EQ(looks, (QStringList{"Windows &2000", "Office &XP", "&Windows XP", "Office 200&3", "Visual Studio 200&5",
                                  "Visual Studio 200&8"}));
    // The navigation bar keeps its caption.
    auto* bar = frame->findChild<QDockWidget*>(QStringLiteral("pane-%1").arg(ID_VIEW_NAVIGATION));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->windowTitle(), "Shortcuts");

    // A look picked in the menu with the mouse.
    menu->popup(frame->mapToGlobal(QPoint(200, 200)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.get(), 60000));
    QAction* vs2005 = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == "Visual Studio 200&5")
            vs2005 = a;
    ASSERT_TRUE(vs2005);
    QTest::mouseClick(menu.get(), Qt::LeftButton, {}, menu->actionGeometry(vs2005).center());
    EXPECT_EQ(frame->GetAppLook(), ID_VIEW_APPLOOK_VS_2005);
    std::unique_ptr<QMenu> again(frame->createPopupMenu());
    // A new menu shows the look picked with the mouse as the only checked entry among the Visual
    // Studio and 2000 items.
    for (QAction* a : again->actions())
        if (a->text().startsWith("Visual Studio") || a->text().contains("2000")) {
            EXPECT_EQ(a->isChecked(), a->text() == "Visual Studio 200&5") << a->text().toStdString();
        }
}

TEST_F(FrameTest, OutlookAnimationComesFromTheProfile)
{
    Make();
    // With no profile value the animation is on. Writing 0 and then 1 takes effect at the next
    // Make.
    EXPECT_TRUE(frame->IsOutlookAnimation()) << "on by default";
    AfxGetAppProfile().WriteProfileInt("Workspace", "OutlookAnimation", 0);
    Make();
    EXPECT_FALSE(frame->IsOutlookAnimation());
    AfxGetAppProfile().WriteProfileInt("Workspace", "OutlookAnimation", 1);
    Make();
    EXPECT_TRUE(frame->IsOutlookAnimation());
}

} // namespace
