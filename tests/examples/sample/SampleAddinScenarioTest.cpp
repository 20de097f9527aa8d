// The program with the sample add-in registered in the test's own classes
// hive, driven as a user drives it: the add-in is found and initialised, its
// experiment is picked and draws its scene, a run reaches it on the worker,
// and the add-in settings dialog switches it off and the built-in
// experiments on for the next start; its ribbon tab and application-menu
// entry run its methods, and its controls show the state it reports.
#include "automation/AddinManager.h"
#include "core/view/TarvelinView.h"
#include "platform/docview/Document.h"
#include "platform/docviewgui/DocManager.h"
#include "platform/registry/AppProfile.h"
#include "platform/ribbon/CommandIds.h"
#include "platform/ribbon/RibbonBar.h"
#include "automation/AddinSettingsDlg.h"
#include "shell/ExperimentListView.h"
#include "shell/MainFrame.h"
#include "shell/SimulationViewAdapter.h"
#include "shell/TarvelinApp.h"
#include "tests/support/AppProfileReset.h"
#include "tests/support/AppWindowTest.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UserApp.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QOpenGLWidget>
#include <QProcess>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <dlfcn.h>

#include <gtest/gtest.h>

namespace {

const QString kExperiment = QStringLiteral("Prism Sample");

// Reads the event journal kept inside the sample library. With RTLD_NOLOAD, dlopen returns a
// handle only if the library is already mapped in this process, so this call never loads it. If
// the library is not mapped, or does not export SampleAddinJournal, the list comes back empty.
QStringList Journal()
{
    QStringList out;
    if (void* lib = dlopen(TV_SAMPLE_ADDIN_PATH, RTLD_NOW | RTLD_NOLOAD)) {
        if (auto fn = reinterpret_cast<void (*)(QStringList*)>(dlsym(lib, "SampleAddinJournal")))
            fn(&out);
        // Balances the reference taken by the dlopen above, so reading the journal leaves the
        // library's load count as it was.
        dlclose(lib);
    }
    return out;
}

// Runs the registration tool and waits up to 30 s. Returns -1 if the wait fails (timeout, or the
// process never ran); otherwise returns the tool's exit code, so callers compare against 0. The
// tool argument lets a test run the copy installed under a prefix instead of the build's own.
int RunRegAddin(const QStringList& args, const QString& tool = QStringLiteral(TV_REGADDIN_PATH))
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(30000))
        return -1;
    return p.exitCode();
}

// Each test starts from an empty profile with the sample registered, and ends by closing the
// program and unregistering the sample.
class SampleAddinScenario : public tvtest::AppWindowTest {
protected:
    SampleAddinScenario() : AppWindowTest(QStringLiteral("sample")) {}

    void SetUp() override
    {
        AppWindowTest::SetUp();
        // Clears the profile before registering, so each test starts with no stored switches, such
        // as LoadAddin or LoadBuiltinExperiments.
        tvtest::EmptyAppProfile();
        // Registration has to succeed before any Start, because the add-in is found when the
        // program starts; a non-zero exit ends the test here.
        ASSERT_EQ(RunRegAddin({QStringLiteral(TV_SAMPLE_ADDIN_PATH)}), 0);
    }

    void TearDown() override
    {
        // The program is closed before the sample is unregistered. Stop does nothing when no
        // program is running, so tests that already called Stop pass through.
        Stop();
        AppWindowTest::TearDown();
        // EXPECT rather than ASSERT, since this runs in TearDown; the -u flag asks the tool to
        // remove the registration made in SetUp.
        EXPECT_EQ(RunRegAddin({QStringLiteral("-u"), QStringLiteral(TV_SAMPLE_ADDIN_PATH)}), 0);
    }

    void Start(const QStringList& arguments = {})
    {
        // The journal outlives a start (it is still read after Stop), so its length is recorded
        // here and Events() slices from this index. For example, if the first start left 9
        // entries, the second start's events begin at index 9.
        m_JournalStart = int(Journal().size());
        ASSERT_NO_FATAL_FAILURE(StartApp(arguments));
    }

    // Closes the window as the user does (the add-ins unload), then exits.
    void Stop()
    {
        // No program is running, e.g. the test body already called Stop and TearDown calls it
        // again.
        if (!m_App)
            return;
        // A running simulation is stopped and waited for, up to 60 s, before the window closes, so
        // the worker is idle when the add-ins unload.
        if (CTarvelinView* view = View(); view && view->IsSimulationRunning()) {
            view->StopSimulation();
            EXPECT_TRUE(QTest::qWaitFor([view] { return !view->IsSimulationRunning(); }, 60000));
        }
        StopApp();
    }

    // The journal of this start only.
    QStringList Events() const { return Journal().mid(m_JournalStart); }

    CTarvelinView* View() const
    {
        // Null when no program is running; otherwise the adapter's simulation view for the
        // document manager's active view.
        return m_App ? CSimulationViewAdapter::SimulationViewOf(m_App->DocManager().GetActiveView()) : nullptr;
    }

    QComboBox* ExperimentCombo() const
    {
        // The ribbon element may be the combo itself or a container holding one, so both forms are
        // tried; the result is null if neither exists.
        QWidget* w = m_Frame->GetRibbonBar()->ElementWidget(ID_COMBO_SELECT_EXPERIMENT);
        if (auto* combo = qobject_cast<QComboBox*>(w))
            return combo;
        return w ? w->findChild<QComboBox*>() : nullptr;
    }

    // Empty when no experiment combo can be found, so contains() checks on it simply fail.
    QStringList ComboItems() const
    {
        QStringList items;
        if (QComboBox* combo = ExperimentCombo())
            for (int i = 0; i < combo->count(); ++i)
                items << combo->itemText(i);
        return items;
    }

    void ShowCategory(const QString& name) { tvtest::ClickRibbonTab(m_Frame->GetRibbonBar(), name); }

    // Picks the way a user does. It shows the Study tab so the combo is visible, opens the popup,
    // then clicks the row. The text must be in the combo; otherwise the test fails and prints the
    // text.
    void PickExperiment(const QString& text)
    {
        ShowCategory(QStringLiteral("Study"));
        QComboBox* combo = ExperimentCombo();
        ASSERT_NE(combo, nullptr);
        const int row = combo->findText(text);
        ASSERT_GE(row, 0) << text.toStdString();
        QTest::mouseClick(combo, Qt::LeftButton);
        QAbstractItemView* list = combo->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window(), 60000));
        // Waits past the double-click interval after the opening click, so the click on the row is
        // not taken as the second half of a double click.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        // Clicks the centre of the row's visual rectangle inside the popup's viewport.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
        QApplication::processEvents();
    }

    // Runs the settings dialog opened by the shortcut; act is given the dialog.
    void WithSettingsDialog(QKeyCombination keys, const std::function<void(CAddinSettingsDlg*)>& act)
    {
        m_Frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_Frame, 60000));
        bool seen = false;
        // The dialog is modal, so keyClick below does not return while it is open. This zero-delay
        // timer fires inside the dialog's event loop, finds the dialog as the active modal widget
        // and hands it to act. act has to close the dialog for keyClick to return; seen, captured
        // by reference, records that the dialog was reached.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CAddinSettingsDlg*>(QApplication::activeModalWidget());
            if (!dialog) {
                QTimer::singleShot(50, [&] { seen = false; });
                return;
            }
            seen = true;
            act(dialog);
        });
        // The shortcut goes to the focused widget, or to the frame if nothing has focus, after the
        // frame has been made active above.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : m_Frame;
        QTest::keyClick(target, keys.key(), keys.keyboardModifiers());
        QApplication::processEvents();
        EXPECT_TRUE(seen);
    }

    // Journal index where the current start's events begin; set by Start.
    int m_JournalStart = 0;
};

TEST_F(SampleAddinScenario, IsFoundPickedDrawsItsSceneAndRunsOnTheWorker)
{
    Start();
    // After a start, exactly one add-in is known and its object was created.
    ASSERT_EQ(theAddinManager.GetAddinCount(), 1);
    EXPECT_NE(theAddinManager.m_arrAddins[0].m_pAddin, nullptr);
    // The start's own events in order, from the journal index recorded at Start.
    EXPECT_EQ(Events(), (QStringList{"Initialize 0", "OnBeforeAddinControlsLoad", "OnBeforeAddinControlsLoad",
                                     "OnApplicationLaunched"}));
    EXPECT_TRUE(ComboItems().contains(kExperiment)) << ComboItems().join(u'|').toStdString();

    // Picked in the ribbon: the scene events in order, the pane shows the
    // add-in's experiments, and the view shows the add-in's prism.
    const int before = int(Events().size());
    PickExperiment(kExperiment);
    // Waits up to 5 s for either draw event; which one appears depends on the drawing path the
    // view takes.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QStringList e = Events();
        return e.contains(QStringLiteral("OnDrawSimulation")) || e.contains(QStringLiteral("OnOwnerDrawSimulation"));
    }, 5000));
    QStringList picked = Events().mid(before);
    // Draw events are removed before the order check, since only the scene-setup events are
    // compared. E.g. [OnInitializeSimulation … Prism Sample, OnOwnerDrawCreate,
    // OnDrawPredefinedScene Prism Sample, OnOwnerDrawSimulation, OnStatusChange …] leaves three
    // entries.
    picked.removeIf([](const QString& e) { return e == u"OnOwnerDrawCreate" || (e.startsWith(u"On") && e.endsWith(u"DrawSimulation")); });
    ASSERT_GE(picked.size(), 3);
    EXPECT_TRUE(picked[0].startsWith(QStringLiteral("OnInitializeSimulation "))) << picked[0].toStdString();
    EXPECT_TRUE(picked[0].endsWith(kExperiment));
    EXPECT_EQ(picked[1], QStringLiteral("OnDrawPredefinedScene ") + kExperiment);
    EXPECT_EQ(picked[2], QStringLiteral("OnStatusChange 10001 ") + kExperiment + QStringLiteral(" 0"));

    // The experiment pane holds one group, "Sample Experiments", with the single sample experiment
    // under it.
    CExperimentListView* pane = m_Frame->GetExperimentListPane();
    EXPECT_EQ(pane->SessionID(), 0);
    QTreeWidgetItem* root = pane->RootItem();
    ASSERT_EQ(root->childCount(), 1);
    EXPECT_EQ(root->child(0)->text(0), QStringLiteral("Sample Experiments"));
    ASSERT_EQ(root->child(0)->childCount(), 1);
    QTreeWidgetItem* item = root->child(0)->child(0);
    EXPECT_EQ(item->text(0), kExperiment);

    // When the view renders through a QOpenGLWidget, its framebuffer is read directly; otherwise
    // the view widget itself is grabbed.
    auto* gl = View()->findChild<QOpenGLWidget*>();
    QWidget* surface = gl ? gl : static_cast<QWidget*>(View());
    const QImage frame = gl ? gl->grabFramebuffer() : surface->grab().toImage();
    // The centre pixel must be strongly red (red above 0.8) with little blue (below 0.35).
    const QColor centre = frame.pixelColor(frame.width() / 2, frame.height() / 2);
    EXPECT_GT(centre.redF(), 0.8) << centre.name().toStdString();
    EXPECT_LT(centre.blueF(), 0.35) << centre.name().toStdString();
    // A screenshot is saved only when TV_E2E_SHOTS names a folder; mkpath creates it first.
    if (const QString shots = qEnvironmentVariable("TV_E2E_SHOTS"); !shots.isEmpty()) {
        QDir().mkpath(shots);
        m_Frame->grab().save(shots + QStringLiteral("/sample-addin.png"));
    }

    // The pane reports a click and a double click on the experiment.
    QTreeWidget* tree = pane->Tree();
    // Scrolls first so the item's rectangle lies inside the viewport before clicking its centre.
    tree->scrollToItem(item);
    const QPoint at = tree->visualItemRect(item).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(Events().contains(QStringLiteral("OnTreeNodeSelect Sample Experiments/") + kExperiment));
    EXPECT_TRUE(Events().contains(QStringLiteral("OnTreeNodeDblClick Sample Experiments/") + kExperiment));

    // A run: the add-in's stepping happens inside OnStartSimulation on the worker.
    ShowCategory(QStringLiteral("Study"));
    // The start button lives on the Study tab, hence ShowCategory just before.
    QWidget* start = m_Frame->GetRibbonBar()->ElementWidget(ID_BUTTON_START_SIMULATION);
    ASSERT_NE(start, nullptr);
    QTest::mouseClick(start, Qt::LeftButton);
    // Waits up to 60 s for the end of OnStartSimulation. On failure it prints the journal and any
    // message box texts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Events().contains(QStringLiteral("OnStartSimulation done")); }, 60000))
        << Events().join(u'|').toStdString() << tvtest::MessageBoxes().Texts().join(u'|').toStdString();
    // The "worker=1" entry is how the add-in reports that OnStartSimulation ran on the worker.
    EXPECT_TRUE(Events().contains(QStringLiteral("OnStartSimulation ") + kExperiment + QStringLiteral(" worker=1")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !View()->IsSimulationRunning(); }, 60000));

    Stop();
    // After the window closes, the journal ends with Uninitialize and the manager holds no
    // add-ins.
    EXPECT_EQ(Journal().last(), QStringLiteral("Uninitialize"));
    EXPECT_EQ(theAddinManager.GetAddinCount(), 0);
}

// The sample's commands redraw the view at once, and its background does not
// stay behind in the view's own scene when another experiment is picked.
TEST_F(SampleAddinScenario, CommandsRedrawTheViewAndTheBuiltinSceneKeepsItsBackground)
{
    // Written after SetUp emptied the profile and before Start, so this start loads the built-in
    // experiments too.
    AfxGetAppProfile().WriteProfileInt(QStringLiteral("DefaultSettings"), QStringLiteral("LoadBuiltinExperiments"), 1);
    Start();
    // What the screen shows of the view (a grab of the widget would draw it anew).
    const auto frame = [this] {
        // Pending paints are processed first; the screen is then grabbed at the view's global
        // position and size.
        QApplication::processEvents();
        QWidget* view = View();
        const QPoint at = view->mapToGlobal(QPoint(0, 0));
        return view->screen()->grabWindow(0, at.x(), at.y(), view->width(), view->height()).toImage();
    };
    // A pixel near the top-left corner, taken before any sample experiment is picked, is the
    // built-in scene's background.
    const QColor builtinBackground = frame().pixelColor(3, 3);

    PickExperiment(kExperiment);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Events().contains(QStringLiteral("OnOwnerDrawSimulation")); }, 60000));
    const QImage before = frame();
    ShowCategory(QStringLiteral("Sample"));
    // The add-in's control id is mapped to its ribbon command id to find the button on the Sample
    // tab.
    QWidget* turn = m_Frame->GetRibbonBar()->ElementWidget(theAddinManager.GetCommandIDFromCtrlID("sample.turn"));
    ASSERT_TRUE(turn);
    QTest::mouseClick(turn, Qt::LeftButton);
    // The click is handled synchronously, so OnTurnPrism is already the last journal entry.
    ASSERT_EQ(Events().last(), u"OnTurnPrism");
    // No click into the view: the command's own refresh draws the turned prism.
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame() != before; }, 60000));

    PickExperiment(QStringLiteral("Polygon Crystal Simulation"));
    // After switching back to a built-in experiment, the corner pixel must again match the
    // background recorded before the sample was picked.
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame().pixelColor(3, 3) == builtinBackground; }, 60000))
        << frame().pixelColor(3, 3).name().toStdString();
}

// The add-in's tab and Help stand in the tab row on every start, not behind
// scroll arrows.
TEST_F(SampleAddinScenario, EveryTabFitsTheTabRowOnEveryStart)
{
    // Two starts in one test, each checking the tab row afresh.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        Start();
        QTabBar* tabs = m_Frame->GetRibbonBar()->TabBar();
        // Waits up to 60 s until the tab bar is at least as wide as its size hint, i.e. laid out
        // in full.
        ASSERT_TRUE(QTest::qWaitFor([&] { return tabs->width() >= tabs->sizeHint().width(); }, 60000))
            << tabs->width() << " < " << tabs->sizeHint().width();
        QStringList texts;
        for (int i = 0; i < tabs->count(); ++i) {
            texts << tabs->tabText(i);
            // Each tab's right edge must lie within the bar's width.
            EXPECT_LE(tabs->tabRect(i).right(), tabs->width()) << tabs->tabText(i).toStdString();
        }
        EXPECT_TRUE(texts.contains(QStringLiteral("Sample")));
        EXPECT_EQ(texts.last(), QStringLiteral("Help"));
        Stop();
    }
}

// An add-in author outside the source tree builds the sample exactly as
// docs/addins.md says, against the program's build folder and against an
// install prefix, registers the library and the program loads it. The library
// carries no run path: it uses the program's own COM runtime, so it still
// loads once the prefix it was built against is gone.
TEST_F(SampleAddinScenario, BuildsOutsideTheSourceTreeAgainstTheBuildFolderOrAnInstallPrefix)
{
    // Runs cmake with merged output and waits up to 120 s. Returns an empty string on success,
    // otherwise the output plus the failing arguments, so a mismatch with QString() prints them.
    const auto run = [](const QStringList& args) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(TV_CMAKE_COMMAND), args);
        const bool done = p.waitForFinished(120000);
        const QString output = QString::fromLocal8Bit(p.readAll());
        return done && p.exitCode() == 0 ? QString() : output + QStringLiteral("\nfailed: ") + args.join(u' ');
    };
    const QString prefix = m_Dir + QStringLiteral("/prefix");
    // Installs the program's build into a prefix under the test folder.
    ASSERT_EQ(run({"--install", TV_BINARY_DIR, "--prefix", prefix}), QString());
    for (const QString& packageRoot : {QStringLiteral(TV_BINARY_DIR), prefix}) {
        SCOPED_TRACE(packageRoot.toStdString());
        // Each package root gets its own build folder, named from a hash of the root, so the two
        // configures do not share a cache.
        const QString build = m_Dir + QStringLiteral("/sample-build-") + QString::number(qHash(packageRoot));
        ASSERT_EQ(run({"-S", TV_SOURCE_DIR "/examples/sample", "-B", build, "-DCMAKE_PREFIX_PATH=" + packageRoot}),
                  QString());
        ASSERT_EQ(run({"--build", build}), QString());
        const QString library = build + QStringLiteral("/tarvelin_sample_addin.so");
        ASSERT_TRUE(QFileInfo::exists(library));
        // readelf -d lists the dynamic section: the library must need libtv_platform_com.so and
        // carry neither RPATH nor RUNPATH.
        QProcess readelf;
        readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), library});
        ASSERT_TRUE(readelf.waitForFinished(120000));
        const QString dynamic = QString::fromLocal8Bit(readelf.readAllStandardOutput());
        ASSERT_TRUE(dynamic.contains(QStringLiteral("libtv_platform_com.so")));
        EXPECT_FALSE(dynamic.contains(QStringLiteral("RPATH")) || dynamic.contains(QStringLiteral("RUNPATH")))
            << dynamic.toStdString();
        // For the prefix, the prefix's own registration tool is used, then the prefix is removed
        // before the start, so the load cannot depend on it.
        if (packageRoot == prefix) {
            ASSERT_EQ(RunRegAddin({library}, prefix + QStringLiteral("/bin/tarvelin-regaddin")), 0);
            ASSERT_TRUE(QDir(prefix).removeRecursively());
        } else {
            ASSERT_EQ(RunRegAddin({library}), 0);
        }

        Start();
        ASSERT_EQ(theAddinManager.GetAddinCount(), 1);
        EXPECT_NE(theAddinManager.m_arrAddins[0].m_pAddin, nullptr);
        EXPECT_EQ(theAddinManager.m_arrAddins[0].m_strName, u"Tarvelin Sample Addin");
        EXPECT_TRUE(ComboItems().contains(kExperiment));
        // Non-null only if this freshly built library is mapped in the running program.
        void* loaded = dlopen(library.toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_NE(loaded, nullptr);
        if (loaded)
            dlclose(loaded);
        Stop();
    }
}

TEST_F(SampleAddinScenario, SettingsDialogSwitchesTheAddinOffForTheNextStart)
{
    Start();
    ASSERT_EQ(theAddinManager.GetAddinCount(), 1);
    // Ctrl+T opens the dialog in the form that hides the built-in check box.
    WithSettingsDialog(Qt::CTRL | Qt::Key_T, [](CAddinSettingsDlg* dialog) {
        EXPECT_FALSE(dialog->BuiltinCheck()->isVisible());
        ASSERT_EQ(dialog->AddinList()->count(), 1);
        QListWidgetItem* line = dialog->AddinList()->item(0);
        EXPECT_EQ(line->checkState(), Qt::Checked);
        // Selecting the line shows the file that serves the add-in.
        QListWidget* list = dialog->AddinList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(line).center());
        EXPECT_EQ(dialog->FileEdit()->toPlainText(), QStringLiteral(TV_SAMPLE_ADDIN_PATH));
        if (const QString shots = qEnvironmentVariable("TV_E2E_SHOTS"); !shots.isEmpty())
            dialog->grab().save(shots + QStringLiteral("/addin-settings.png"));
        // The sample's line is unchecked, then button1 is clicked; the checks below expect that
        // choice stored.
        line->setCheckState(Qt::Unchecked);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("button1")), Qt::LeftButton);
    });
    const QString name = theAddinManager.m_arrAddins[0].m_strName;
    EXPECT_EQ(name, QStringLiteral("Tarvelin Sample Addin"));
    // Broadcasts stop at once.
    EXPECT_EQ(theAddinManager.m_arrAddins[0].m_bLoaded, 0);
    // A default of -1 tells a missing key apart from a stored 0.
    EXPECT_EQ(AfxGetAppProfile().GetProfileInt(QStringLiteral("Settings\\Addin Manager\\") + name,
                                                QStringLiteral("LoadAddin"), -1),
              0);
    EXPECT_EQ(AfxGetAppProfile().GetProfileInt(QStringLiteral("DefaultSettings"),
                                                QStringLiteral("LoadBuiltinExperiments"), -1),
              0);
    Stop();

    // Next start: created, but switched off by the load table.
    Start();
    ASSERT_EQ(theAddinManager.GetAddinCount(), 1);
    EXPECT_EQ(theAddinManager.m_arrAddins[0].m_bLoaded, 0);
    EXPECT_FALSE(ComboItems().contains(kExperiment));
    EXPECT_FALSE(Events().contains(QStringLiteral("OnApplicationLaunched")));
}

TEST_F(SampleAddinScenario, CtrlAltTTurnsTheBuiltinExperimentsOnForTheNextStart)
{
    Start();
    EXPECT_FALSE(ComboItems().contains(QStringLiteral("Polygon Crystal Simulation")));
    // Ctrl+Alt+T opens the form that shows the built-in check box, unchecked because SetUp emptied
    // the profile.
    WithSettingsDialog(Qt::CTRL | Qt::ALT | Qt::Key_T, [](CAddinSettingsDlg* dialog) {
        ASSERT_TRUE(dialog->BuiltinCheck()->isVisible());
        EXPECT_FALSE(dialog->BuiltinCheck()->isChecked());
        QTest::mouseClick(dialog->BuiltinCheck(), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("button1")), Qt::LeftButton);
    });
    // The checked box is stored as 1, and the next start lists both built-in and sample
    // experiments.
    EXPECT_EQ(AfxGetAppProfile().GetProfileInt(QStringLiteral("DefaultSettings"),
                                                QStringLiteral("LoadBuiltinExperiments"), -1),
              1);
    Stop();
    Start();
    EXPECT_TRUE(ComboItems().contains(QStringLiteral("Polygon Crystal Simulation")));
    EXPECT_TRUE(ComboItems().contains(kExperiment));
}

// A document saved with the add-in's experiment and opened from the command
// line: the add-in sets up its scene as when the experiment is picked.
TEST_F(SampleAddinScenario, CommandLineDocumentWithTheAddinsExperimentGetsItsSceneEvents)
{
    const QString path = m_Dir + QStringLiteral("/prism.tvl");
    Start();
    PickExperiment(kExperiment);
    // The experiment is picked before saving, so the saved document carries it.
    CDocument* doc = m_App->DocManager().Documents().first();
    ASSERT_TRUE(doc->OnSaveDocument(path));
    Stop();

    // The saved path is passed on the command line.
    Start({path});
    const QStringList e = Events();
    // indexOf finds the first match of each. The scene setup must come after the first
    // OnBeforeAddinControlsLoad.
    const qsizetype launched = e.indexOf(QStringLiteral("OnBeforeAddinControlsLoad"));
    const qsizetype init = e.indexOf(QRegularExpression(QStringLiteral("^OnInitializeSimulation .*") + kExperiment));
    ASSERT_GE(init, 0) << e.join(u'|').toStdString();
    EXPECT_GT(init, launched);
    EXPECT_TRUE(e.contains(QStringLiteral("OnDrawPredefinedScene ") + kExperiment));
    // The view's add-in session id is expected to be 0, as the pane's is after a pick.
    EXPECT_EQ(View()->m_nAddinSessionID, 0);
}

TEST_F(SampleAddinScenario, RibbonTabAndMenuEntryRunTheAddinsMethods)
{
    Start();
    CMFCRibbonBar* bar = m_Frame->GetRibbonBar();
    QStringList tabs;
    for (int i = 0; i < bar->GetCategoryCount(); ++i)
        tabs << bar->GetCategory(i)->GetName();
    // The Sample tab must sit directly after the Study tab.
    EXPECT_EQ(tabs.indexOf("Sample"), tabs.indexOf("Study") + 1) << tabs.join(u'|').toStdString();
    const int turnId = theAddinManager.GetCommandIDFromCtrlID("sample.turn");
    const int freezeId = theAddinManager.GetCommandIDFromCtrlID("sample.freeze");
    const int colourId = theAddinManager.GetCommandIDFromCtrlID("sample.colour");
    // Each control id must map to a non-zero command id.
    ASSERT_TRUE(turnId && freezeId && colourId);
    // The turn button's parent panel is "Prism", holding three elements; the third is matched by
    // its description rather than its text.
    const CMFCRibbonPanel* prism = bar->FindByID(turnId)->GetParentPanel();
    ASSERT_TRUE(prism);
    EXPECT_EQ(prism->GetName(), u"Prism");
    ASSERT_EQ(prism->GetCount(), 3);
    EXPECT_EQ(prism->GetElement(0)->GetText(), u"Turn Prism");
    EXPECT_EQ(prism->GetElement(1)->GetText(), u"Freeze Prism");
    EXPECT_EQ(prism->GetElement(2)->GetDescription(), u"Prism Colour");

    ShowCategory(QStringLiteral("Sample"));
    auto* turn = qobject_cast<QToolButton*>(bar->ElementWidget(turnId));
    auto* freeze = qobject_cast<QCheckBox*>(bar->ElementWidget(freezeId));
    auto* colour = qobject_cast<QComboBox*>(bar->ElementWidget(colourId));
    ASSERT_TRUE(turn && freeze && colour);
    QTest::mouseClick(turn, Qt::LeftButton);
    EXPECT_EQ(Events().last(), u"OnTurnPrism");

    // The check box and the button follow what the add-in reports.
    EXPECT_FALSE(freeze->isChecked());
    QTest::mouseClick(freeze, Qt::LeftButton);
    EXPECT_EQ(Events().last(), u"OnFreezePrism 1");
    EXPECT_TRUE(freeze->isChecked());
    EXPECT_FALSE(turn->isEnabled());
    QTest::mouseClick(freeze, Qt::LeftButton);
    EXPECT_FALSE(freeze->isChecked());
    EXPECT_TRUE(turn->isEnabled());

    // The combo box's change runs onChange, which reads the choice back.
    colour->setFocus();
    // Each Down key changes the current item and so runs onChange; after two, the add-in reads
    // back Ruby.
    QTest::keyClick(colour, Qt::Key_Down);
    QTest::keyClick(colour, Qt::Key_Down);
    EXPECT_EQ(Events().last(), u"OnPrismColour Ruby");

    // The application-menu entry stands before "&Close" and runs its method.
    const CMFCRibbonPanel* menu = bar->GetMainPanel();
    // -1 marks "not found". The report entry must exist and stand directly before &Close.
    int report = -1;
    int close = -1;
    for (int i = 0; i < menu->GetCount(); ++i) {
        if (menu->GetElement(i)->GetText() == u"Sample Report")
            report = i;
        if (menu->GetElement(i)->GetText() == u"&Close")
            close = i;
    }
    ASSERT_GE(report, 0);
    EXPECT_EQ(report + 1, close);
    // The entry's action is triggered directly, without opening the application menu.
    QAction* action = bar->ElementAction(menu->GetElement(report)->GetID());
    ASSERT_TRUE(action);
    action->trigger();
    // The report entry carries the state after the earlier turn, with freeze switched back off. No
    // message box may have been shown.
    EXPECT_EQ(Events().last(), u"OnSampleReport angle=75 frozen=0");
    EXPECT_TRUE(tvtest::MessageBoxes().Texts().isEmpty()) << tvtest::MessageBoxes().Texts().join(u'\n').toStdString();
    if (const QString shots = qEnvironmentVariable("TV_E2E_SHOTS"); !shots.isEmpty()) {
        QDir().mkpath(shots);
        m_Frame->grab().save(shots + QStringLiteral("/sample-addin-ribbon.png"));
    }
}

} // namespace
