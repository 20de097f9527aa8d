// The program as a new user meets it: the real application object starts
// with the built-in experiments on, and the test drives the ribbon, the
// experiment combo box and the property pane with input events, runs the
// polygon-crystal experiment with every output on, stops, saves, closes and
// reopens the document. Set TV_E2E_SHOTS to a folder to keep a picture of
// every stage.
#include "core/FerroElectroFluidProperty.h"
#include "core/GeometrySphere.h"
#include "core/SimulationManager.h"
#include "core/SimulationRun.h"
#include "core/TarvelinDoc.h"
#include "core/view/TarvelinView.h"
#include "platform/chartkit/ChartCtrl.h"
#include "platform/chartkit/ChartLineSerie.h"
#include "platform/docviewgui/DocManager.h"
#include "platform/propertygrid/MFCPropertyGridCtrl.h"
#include "platform/registry/AppProfile.h"
#include "platform/ribbon/CommandIds.h"
#include "platform/ribbon/RibbonBar.h"
#include "shell/MainFrame.h"
#include "shell/OutputWnd.h"
#include "shell/PropertiesWnd.h"
#include "shell/SimulationViewAdapter.h"
#include "shell/TarvelinApp.h"
#include "tests/support/AppProfileReset.h"
#include "tests/support/PropertyGridInput.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UserApp.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Counts the paint events a widget receives.
class CPaintCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

int CsvLineCount(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return int(f.readAll().count('\n'));
}

class NewUserScenario : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_OldDir = QDir::currentPath();
        m_Dir = tvtest::NewTempDir(QStringLiteral("e2e"));
        QDir::setCurrent(m_Dir);
        tvtest::MessageBoxes().Clear();
        tvtest::MessageBoxes().SetAnswer(IDNO);

        // What a user who turned the built-in experiments on has in the profile.
        CAppProfile& profile = tvtest::EmptyAppProfile();
        profile.WriteProfileInt(QStringLiteral("DefaultSettings"), QStringLiteral("LoadBuiltinExperiments"), 1);

        m_App = std::make_unique<CTarvelinApp>();
        m_Frame = tvtest::StartAsUser(*m_App);
        ASSERT_NE(m_Frame, nullptr);
        // The file dialogs stand for the user typing a name.
        m_App->DocManager().SetSaveFileChooser([this](const QString&) { return m_Dir + QStringLiteral("/exp.tvl"); });
        m_App->DocManager().SetOpenFileChooser([this](const QString&) { return m_Dir + QStringLiteral("/exp.tvl"); });
    }

    void TearDown() override
    {
        if (CTarvelinView* view = View(); view && view->IsSimulationRunning()) {
            view->StopSimulation();
            EXPECT_TRUE(QTest::qWaitFor([view] { return !view->IsSimulationRunning(); }, 60000));
        }
        if (m_App) {
            m_App->ExitInstance();
            m_App.reset();
        }
        QDir::setCurrent(m_OldDir);
    }

    CTarvelinView* View() const
    {
        return m_App ? CSimulationViewAdapter::SimulationViewOf(m_App->DocManager().GetActiveView()) : nullptr;
    }
    CSimulationManager& Settings() const { return View()->Settings(); }
    CMFCRibbonBar* Ribbon() const { return m_Frame->GetRibbonBar(); }

    // Keeps a picture of the main window when TV_E2E_SHOTS names a folder.
    void Shot(const QString& name)
    {
        const QString dir = qEnvironmentVariable("TV_E2E_SHOTS");
        if (dir.isEmpty())
            return;
        QApplication::processEvents();
        QDir().mkpath(dir);
        m_Frame->grab().save(dir + u'/' + name + QStringLiteral(".png"));
    }

    void ShowCategory(const QString& name) { tvtest::ClickRibbonTab(Ribbon(), name); }

    QWidget* Element(int id) const
    {
        QWidget* w = Ribbon()->ElementWidget(id);
        EXPECT_NE(w, nullptr) << id;
        EXPECT_TRUE(w && w->isVisible()) << id;
        return w;
    }

    void Click(int id)
    {
        QWidget* w = Element(id);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isEnabled()) << id;
        QTest::mouseClick(w, Qt::LeftButton);
        QApplication::processEvents();
    }

    QCheckBox* Check(int id) const { return qobject_cast<QCheckBox*>(Element(id)); }

    QComboBox* ExperimentCombo() const
    {
        QWidget* w = Element(ID_COMBO_SELECT_EXPERIMENT);
        if (auto* combo = qobject_cast<QComboBox*>(w))
            return combo;
        return w ? w->findChild<QComboBox*>() : nullptr;
    }

    // Opens the combo box's list and clicks the entry.
    void PickExperiment(const QString& text)
    {
        QComboBox* combo = ExperimentCombo();
        ASSERT_NE(combo, nullptr);
        const int row = combo->findText(text);
        ASSERT_GE(row, 0) << text.toStdString();
        QTest::mouseClick(combo, Qt::LeftButton);
        QAbstractItemView* list = combo->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window(), 60000));
        // The list takes no release as a choice until a double click's time has passed.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QApplication::processEvents();
    }

    CMFCPropertyGridCtrlEx& Grid() const { return m_Frame->GetPropertiesPane()->GetPropList(); }

    CMFCPropertyGridProperty* GridItem(const QString& name) const { return tvtest::FindGridItem(Grid(), name); }

    // Clicks into the value cell of the item, types the text and presses Enter.
    void TypeInto(const QString& name, const QString& text)
    {
        CMFCPropertyGridProperty* item = GridItem(name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        ASSERT_NO_FATAL_FAILURE(tvtest::TypeIntoGridItem(Grid(), item, text)) << name.toStdString();
    }

    // Keyboard shortcuts go to the active window.
    void PressShortcut(Qt::Key key)
    {
        m_Frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_Frame, 60000));
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : m_Frame;
        QTest::keyClick(target, key, Qt::ControlModifier);
        QApplication::processEvents();
    }

    // The close button of the only document tab.
    void ClickTabCloseButton()
    {
        QTabBar* docTabs = m_Frame->MdiArea()->findChild<QTabBar*>();
        ASSERT_NE(docTabs, nullptr);
        ASSERT_EQ(docTabs->count(), 1);
        QWidget* closeButton = docTabs->tabButton(0, QTabBar::RightSide);
        if (!closeButton)
            closeButton = docTabs->tabButton(0, QTabBar::LeftSide);
        ASSERT_NE(closeButton, nullptr);
        QTest::mouseClick(closeButton, Qt::LeftButton);
    }

    int GraphPoints(int index) const
    {
        QWidget* g = m_Frame->GetOutputPane()->GetGraph(index);
        CChartCtrl* chart = g ? g->findChild<CChartCtrl*>() : nullptr;
        return chart && chart->GetFirstSerie() ? int(chart->GetFirstSerie()->GetPointsCount()) : -1;
    }

    size_t PathSize() const { return View()->SimulationRun().PathCopy().size(); }

    QString m_OldDir;
    QString m_Dir;
    std::unique_ptr<CTarvelinApp> m_App;
    CMainFrame* m_Frame = nullptr;
};

TEST_F(NewUserScenario, RunsThePolygonCrystalExperimentSavesAndFindsTheValuesAgain)
{
    // A new document in its window, the experiments listed, none picked yet.
    ASSERT_EQ(m_App->DocManager().Documents().size(), 1);
    ASSERT_NE(View(), nullptr);
    ShowCategory(QStringLiteral("Study"));
    QComboBox* combo = ExperimentCombo();
    ASSERT_NE(combo, nullptr);
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    EXPECT_EQ(items, (QStringList{QStringLiteral("Select the Simulation Experiment"),
                                  QStringLiteral("Polygon Crystal Simulation"),
                                  QStringLiteral("Directional Coupler Simulation")}));
    Shot(QStringLiteral("01-started"));

    // The experiment, picked with the mouse.
    PickExperiment(QStringLiteral("Polygon Crystal Simulation"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("Polygon Crystal Simulation"));
    EXPECT_EQ(Settings().ExperimentType, 1);

    // The property pages: material (a short interval), light source, geometry.
    ShowCategory(QStringLiteral("Polygon Crystal Setup"));
    Click(ID_BUTTON_CRYSTAL_MODE_PROPERTIES);
    TypeInto(QStringLiteral("Simulation Interval"), QStringLiteral("20"));
    EXPECT_EQ(Settings().FluidMaterial()->SimulationInterval, 20);
    Click(ID_BUTTON_LIGHT_SOURCE_PROPERTIES);
    TypeInto(QStringLiteral("Wavelength"), QStringLiteral("532.5"));
    EXPECT_EQ(Settings().LightSource.Wavelength, 532.5);
    Click(ID_BUTTON_GEOMETRY_PROPERTIES);
    TypeInto(QStringLiteral("Outer Sphere Radius"), QStringLiteral("12.25"));
    auto* sphere = dynamic_cast<CGeometrySphere*>(Settings().FluidMaterial()->Geometry.get());
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->OuterSphereRadius, 12.25);
    Shot(QStringLiteral("02-properties"));

    // Saved first, so the log has its place beside the document.
    PressShortcut(Qt::Key_S);
    const QString docPath = m_Dir + QStringLiteral("/exp.tvl");
    const QString csvPath = m_Dir + QStringLiteral("/exp.csv");
    ASSERT_TRUE(QFile::exists(docPath));
    EXPECT_EQ(View()->GetDocument()->GetPathName(), docPath);

    // Every output on: logging is off in a new document, the others on.
    ShowCategory(QStringLiteral("Study"));
    for (int id : {ID_CHECK_LOG_SIMULATION_RESULTS, ID_CHECK_DISPALY_GRAPH_IN_REAL_TIME,
                   ID_CHECK_DISPLAY_EXPERIMENTAL_PARAMS}) {
        QCheckBox* check = Check(id);
        ASSERT_NE(check, nullptr) << id;
        if (!check->isChecked())
            Click(id);
        Ribbon()->UpdateCommandStates();
        EXPECT_TRUE(check->isChecked()) << id;
    }
    EXPECT_EQ(Settings().LogToCSVFileStatus, 1);
    EXPECT_EQ(Settings().DisplayRealTimeGraphStatus, 1);
    EXPECT_EQ(Settings().DisplayExpParamStatus, 1);

    // Start: the ray advances and every output grows.
    CPaintCounter paints;
    View()->installEventFilter(&paints);
    COutputWnd* output = m_Frame->GetOutputPane();
    Click(ID_BUTTON_START_SIMULATION);
    ASSERT_TRUE(View()->IsSimulationRunning()) << tvtest::MessageBoxes().Texts().join(u'|').toStdString();
    Ribbon()->UpdateCommandStates();
    EXPECT_FALSE(Element(ID_BUTTON_START_SIMULATION)->isEnabled());
    EXPECT_TRUE(Element(ID_BUTTON_STOP_SIMULATION)->isEnabled());

    ASSERT_TRUE(QTest::qWaitFor([&] { return GraphPoints(0) >= 20; }, 60000)) << GraphPoints(0);
    EXPECT_EQ(output->GetGraphCount(), 4);
    // The Real Time Graphs tab, as the user clicks it.
    QTabBar* outputTabs = output->GetTabControl()->tabBar();
    for (int i = 0; i < outputTabs->count(); ++i)
        if (outputTabs->tabText(i) == QStringLiteral("Real Time Graphs "))
            QTest::mouseClick(outputTabs, Qt::LeftButton, {}, outputTabs->tabRect(i).center());
    ASSERT_EQ(output->GetTabControl()->currentWidget(), output->GetGraphHostPage());
    ASSERT_TRUE(QTest::qWaitFor([&] { return GraphPoints(3) >= 30; }, 60000));
    for (int i = 0; i < 4; ++i) {
        EXPECT_GE(GraphPoints(i), 30) << i;
        EXPECT_TRUE(output->GetGraph(i)->isVisible()) << i;
    }
    Shot(QStringLiteral("03-running-graphs"));

    const size_t pathBefore = PathSize();
    const int linesBefore = CsvLineCount(csvPath);
    const int paintsBefore = paints.count;
    ASSERT_TRUE(QTest::qWaitFor([&] { return PathSize() >= pathBefore + 5; }, 60000));
    // The log and the view follow at their own pace (the log's buffer, the frame clock).
    EXPECT_TRUE(QTest::qWaitFor([&] { return CsvLineCount(csvPath) > linesBefore; }, 60000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints.count > paintsBefore; }, 60000));
    EXPECT_TRUE(m_Frame->StatusPane(1)->text().startsWith(QStringLiteral("Plot Data Points Count =")))
        << m_Frame->StatusPane(1)->text().toStdString();
    EXPECT_GT(output->GetStatusList()->GetCount(), 10);
    EXPECT_TRUE(output->GetStatusList()->GetText(0).startsWith(QStringLiteral("Current Point (")));
    output->GetTabControl()->setCurrentIndex(0);
    Shot(QStringLiteral("04-running-status"));

    // Stop: the worker ends, the log is closed with one line per step.
    Click(ID_BUTTON_STOP_SIMULATION);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !View()->IsSimulationRunning(); }, 60000));
    QApplication::processEvents();
    const int steps = int(PathSize()) - 1;
    EXPECT_GT(steps, 30);
    EXPECT_EQ(CsvLineCount(csvPath), steps + 1);
    {
        QFile csv(csvPath);
        ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
        EXPECT_EQ(csv.readLine(), QByteArray("X,Y,Z,OrgDist,CondDist,XYAngle,XYZPlAngle,Permitiviy,Permeability,RIndex\r\n"));
    }
    EXPECT_EQ(m_Frame->StatusPane(1)->text(), QStringLiteral("Plot Data Points Count =%1").arg(steps));
    EXPECT_EQ(output->GetStatusList()->GetCount(), steps);
    Ribbon()->UpdateCommandStates();
    EXPECT_TRUE(Element(ID_BUTTON_START_SIMULATION)->isEnabled());
    Shot(QStringLiteral("05-stopped"));
    // No message box for the user in a run that went as it should.
    EXPECT_EQ(tvtest::MessageBoxes().Count(), 0) << tvtest::MessageBoxes().Texts().join(u'|').toStdString();

    // Save, close, reopen: the changed values are there again.
    PressShortcut(Qt::Key_S);
    EXPECT_FALSE(View()->GetDocument()->IsModified());
    ClickTabCloseButton();
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_App->DocManager().Documents().isEmpty(); }, 60000));
    EXPECT_EQ(tvtest::MessageBoxes().Count(), 0) << tvtest::MessageBoxes().Texts().join(u'|').toStdString();
    ASSERT_EQ(m_App->DocManager().Documents().size(), 0);
    // Without a view its commands have no handler left.
    Ribbon()->UpdateCommandStates();
    for (int id : {ID_BUTTON_START_SIMULATION, ID_CHECK_LOG_SIMULATION_RESULTS, ID_CHECK_DISPALY_GRAPH_IN_REAL_TIME})
        EXPECT_FALSE(Ribbon()->ElementWidget(id)->isEnabled()) << id;
    Shot(QStringLiteral("06-closed"));

    PressShortcut(Qt::Key_O);
    ASSERT_EQ(m_App->DocManager().Documents().size(), 1);
    ASSERT_NE(View(), nullptr);
    EXPECT_EQ(View()->GetDocument()->GetPathName(), docPath);
    EXPECT_EQ(Settings().FluidMaterial()->SimulationInterval, 20);
    EXPECT_EQ(Settings().LightSource.Wavelength, 532.5);
    sphere = dynamic_cast<CGeometrySphere*>(Settings().FluidMaterial()->Geometry.get());
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->OuterSphereRadius, 12.25);
    EXPECT_EQ(Settings().LogToCSVFileStatus, 1);
    EXPECT_EQ(Settings().ExperimentType, 1);
    ShowCategory(QStringLiteral("Study"));
    EXPECT_EQ(ExperimentCombo()->currentText(), QStringLiteral("Polygon Crystal Simulation"));
    Shot(QStringLiteral("07-reopened"));
}

// Start straight after the program came up, without touching the combo box:
// the box shows its placeholder and Start asks for an experiment; once one is
// picked the run goes, and the program refuses to close until it is stopped.
TEST_F(NewUserScenario, StartBeforeAnExperimentIsPickedAsksForOne)
{
    ShowCategory(QStringLiteral("Study"));
    EXPECT_EQ(ExperimentCombo()->currentText(), QStringLiteral("Select the Simulation Experiment"));
    EXPECT_EQ(Settings().ExperimentType, 0);
    Click(ID_BUTTON_START_SIMULATION);
    EXPECT_FALSE(View()->IsSimulationRunning());
    EXPECT_EQ(tvtest::MessageBoxes().Texts(), QStringList{QStringLiteral("Select the Experiment Type")});

    tvtest::MessageBoxes().Clear();
    PickExperiment(QStringLiteral("Polygon Crystal Simulation"));
    Click(ID_BUTTON_START_SIMULATION);
    EXPECT_TRUE(View()->IsSimulationRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return PathSize() > 2; }, 60000));
    // Closing the program during the run is refused.
    EXPECT_FALSE(m_Frame->close());
    EXPECT_TRUE(m_Frame->isVisible());
    EXPECT_EQ(tvtest::MessageBoxes().Texts(),
              QStringList{QStringLiteral("Please Stop the Simulation before you close the Application...")});
    tvtest::MessageBoxes().Clear();
    Click(ID_BUTTON_STOP_SIMULATION);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !View()->IsSimulationRunning(); }, 60000));
    EXPECT_EQ(tvtest::MessageBoxes().Count(), 0) << tvtest::MessageBoxes().Texts().join(u'|').toStdString();
}

// The document's tab closed while its run goes: the run is stopped first,
// then the window closes.
TEST_F(NewUserScenario, ClosingTheDocumentDuringARunStopsTheRunFirst)
{
    ShowCategory(QStringLiteral("Study"));
    PickExperiment(QStringLiteral("Polygon Crystal Simulation"));
    // Picking the experiment is an edit of the document's settings of its own.
    ASSERT_TRUE(View()->GetDocument()->IsModified());
    View()->GetDocument()->SetModifiedFlag(false);
    Click(ID_BUTTON_START_SIMULATION);
    ASSERT_TRUE(View()->IsSimulationRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return PathSize() > 2; }, 60000));
    QPointer<CTarvelinView> view = View();
    ClickTabCloseButton();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_App->DocManager().Documents().isEmpty(); }, 60000));
    EXPECT_TRUE(view.isNull());
    // A run changes nothing in the document: no save prompt.
    EXPECT_EQ(tvtest::MessageBoxes().Count(), 0) << tvtest::MessageBoxes().Texts().join(u'|').toStdString();
}

} // namespace
