// The ribbon description of the main frame, and the bar driven with real input.
#include "platform/ribbon/CommandIds.h"
#include "platform/ribbon/CommandRouter.h"
#include "platform/ribbon/RibbonBar.h"
#include "platform/ribbon/RibbonDescription.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QWidgetAction>

namespace {

// Qt resource path of the description that SetUp loads into the bar before each fixture test. If
// it is missing, SetUp fails and streams the loader's error text.
const QString kRibbon = QStringLiteral(":/ribbon/ribbon307.xml");

// One expected element: the runtime class name, the command id and the text, all compared in panel
// order.
struct ElementSpec {
    const char* cls;
    int id;
    const char* text;
};
// One expected panel: its category name, its panel name and its elements in description order.
struct PanelSpec {
    const char* category;
    const char* panel;
    std::vector<ElementSpec> elements;
};

// Short aliases keep the table readable. They are compared against GetRuntimeClassName, so they
// must match it exactly.
const char* const B = "CMFCRibbonButton";
const char* const C = "CMFCRibbonCheckBox";
const char* const K = "CMFCRibbonComboBox";

// Every panel of every category, in the order the bar's arrays hold them. The first test consumes
// one entry per panel while walking categories and then panels, so adding, removing or reordering
// a panel in the description needs the same change here. Combo boxes are listed with no text.
const std::vector<PanelSpec> kPanels = {
    {"Home", "View",
     {{C, 32863, "Experiemt View Window"},
      {C, 32864, "File Settings View Window"},
      {C, 221, "Properties Window"},
      {C, 149, "Operation Output Window"},
      {C, 59393, "Status Bar Window"},
      {C, 32870, "Experiment Notes Window"},
      {C, 32789, "Full Screen"}}},
    {"Home", "Window", {{B, 131, "Windows"}}},
    {"Basic Setup", "Default Settings", {{C, 32822, "Load Last Opened/Saved File on Startup"}}},
    {"Basic Setup", "Developer Tools", {{B, 32817, "Addin Wizard"}}},
    {"Basic Setup", "Macros | Scripts", {{K, 32858, ""}, {B, 32859, "Run"}, {B, 32861, "Manage"}}},
    {"Polygon Crystal Setup", "Physics",
     {{B, 32776, "Select Polygon Crystal Mode"},
      {B, 32798, "Crystal Mode Properties"},
      {B, 32826, "Light Source Properties"}}},
    {"Polygon Crystal Setup", "Surface Geometry",
     {{B, 32792, "Select The Surface Geometry"}, {B, 32799, "Geometry Properties"}}},
    {"Polygon Crystal Setup", "Experiment Options", {{C, 32820, "Show Only Light Propagation"}}},
    {"Polygon Crystal Setup", "Real Time Graph Display Options",
     {{C, 32830, "Distance | Refractive Index"},
      {C, 32831, "Distance | Permeability"},
      {C, 32833, "Distance | XY Incident Angle"},
      {C, 32832, "Distance | XY-Z Plane Angle"}}},
    {"Study", "Visualization", {{B, 32806, "Select View"}, {B, 32780, "Select the Visualization Model"}}},
    {"Study", "Simulation Options",
     {{C, 32827, "Log Simulation Results to CSV File"},
      {C, 32828, "Display Real Time Graph"},
      {C, 32821, "Display Experimental Paramaters"},
      {C, 32829, "Record Simulation as a Video"},
      {B, 32816, "Recording Settings"}}},
    {"Study", "Experimental Setup", {{K, 32819, ""}}},
    {"Study", "Simulation Operations", {{B, 32783, "Start"}, {B, 32788, "Stop"}}},
    {"Help", "Help", {{B, 32873, "Help"}, {B, 32874, "Feedback"}}},
    {"Help", "Contact", {{B, 32875, "Contact"}, {B, 32876, "Login"}}},
    {"Help", "About", {{B, 32877, "About"}}},
};

// Turns an element's sub-items into "id text" strings so a whole drop-down can be compared in one
// assertion. An element with no sub-items gives an empty list.
QStringList SubItems(CMFCRibbonBaseElement* e)
{
    QStringList out;
    for (CMFCRibbonBaseElement* sub : e->GetSubItems())
        out << QStringLiteral("%1 %2").arg(sub->GetID()).arg(sub->GetText());
    return out;
}

// The fixture is itself a CCmdTarget, so tests register handlers with MapCommand and MapUpdate on
// it, and SetUp installs it as the router's frame target.
class RibbonTest : public ::testing::Test, public CCmdTarget {
protected:
    void SetUp() override
    {
        QString error;
        // ASSERT here aborts the test before any check runs against a partly loaded bar.
        ASSERT_TRUE(CRibbonDescription::Load(&bar, kRibbon, &error)) << error.toStdString();
        // Clicks on the bar are routed to this fixture. TearDown clears the target so the
        // singleton router is not left pointing at a destroyed fixture.
        CCommandRouter::Instance().SetFrameTarget(this);
        // A fixed size and an exposed window give the widgets real geometry, which the mouse
        // clicks and visibility checks rely on.
        bar.resize(1400, 140);
        bar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar, 60000));
    }
    void TearDown() override { CCommandRouter::Instance().SetFrameTarget(nullptr); }

    // Maps the id to a handler that appends the id to executed, so tests can assert which commands
    // ran and in what order.
    void Handle(int id)
    {
        MapCommand(id, [this, id] { executed.append(id); });
    }

    CMFCRibbonBar bar;
    QList<int> executed;
};

TEST_F(RibbonTest, DescriptionHoldsEveryCategoryPanelAndElement)
{
    QStringList categories;
    for (int i = 0; i < bar.GetCategoryCount(); ++i)
        categories << bar.GetCategory(i)->GetName();
    EXPECT_EQ(categories, (QStringList{"Home", "Basic Setup", "Polygon Crystal Setup", "Study", "Help"}));

    // Index into kPanels. It is checked after the loops so that every table entry must be matched,
    // not only a prefix.
    size_t next = 0;
    for (CMFCRibbonCategory* category : bar.CategoriesArray()) {
        for (CMFCRibbonPanel* panel : category->PanelsArray()) {
            // Guards against the bar holding more panels than the table lists.
            ASSERT_LT(next, kPanels.size());
            const PanelSpec& spec = kPanels[next++];
            EXPECT_EQ(category->GetName(), QLatin1String(spec.category));
            EXPECT_EQ(panel->GetName(), QLatin1String(spec.panel));
            // Asserted rather than expected, so the element loop never calls GetElement past the
            // panel's end.
            ASSERT_EQ(size_t(panel->GetCount()), spec.elements.size()) << spec.panel;
            for (size_t i = 0; i < spec.elements.size(); ++i) {
                CMFCRibbonBaseElement* e = panel->GetElement(int(i));
                EXPECT_EQ(e->GetRuntimeClassName(), QLatin1String(spec.elements[i].cls)) << spec.elements[i].id;
                EXPECT_EQ(e->GetID(), spec.elements[i].id);
                EXPECT_EQ(e->GetText(), QString::fromUtf8(spec.elements[i].text));
                // FindByID must find this very element, so no earlier element in the search may
                // share its id.
                EXPECT_EQ(bar.FindByID(e->GetID()), e);
            }
        }
    }
    EXPECT_EQ(next, kPanels.size());

    // Drop-down contents, looked up through the element that owns them.
    EXPECT_EQ(SubItems(bar.FindByID(131)), QStringList{"57648 &New Window"});
    EXPECT_EQ(SubItems(bar.FindByID(32776)),
              (QStringList{"32777 Magnetic Fluid Mode", "32778 Electro Fluid Mode", "32779 Thin Film Mode"}));
    EXPECT_EQ(SubItems(bar.FindByID(32792)), (QStringList{"32793 Sphere", "32818 Cylindrical", "32794 Eliptical",
                                                          "32795 Cubic", "32796 Hexagonal", "32797 Octagonal"}));
    EXPECT_EQ(SubItems(bar.FindByID(32806)), (QStringList{"32807 2D View", "32808 3D View"}));
    EXPECT_EQ(SubItems(bar.FindByID(32780)), (QStringList{"32781 3D Wire Frame", "32782 3D Solid Object",
                                                          "32823 3D Points", "32824 3D Silhouette"}));

    // Application menu, its bottom button, the tab row.
    QStringList menu;
    // Separators are written as "-" so their position in the menu is checked too.
    for (CMFCRibbonBaseElement* e : bar.GetMainPanel()->ElementsArray())
        menu << (e->IsSeparator() ? QStringLiteral("-") : QStringLiteral("%1 %2").arg(e->GetID()).arg(e->GetText()));
    EXPECT_EQ(menu, (QStringList{"57600 &New", "57601 &Open...", "57603 &Save", "57604 Save &As...", "57607 Print",
                                 "-", "32834 Se&ttings", "-", "57602 &Close"}));
    // The first sub-item has id 0 and carries the heading text that a later test expects to see as
    // a label over the drop-down.
    EXPECT_EQ(SubItems(bar.FindByID(57607)), (QStringList{"0 Preview and print the document", "57608 &Quick Print",
                                                          "57609 Print Pre&view", "57606 Print Set&up"}));
    // Exactly one bottom element is allowed, and it must be the exit command.
    ASSERT_EQ(bar.GetMainPanel()->GetBottomElements().size(), 1);
    EXPECT_EQ(bar.GetMainPanel()->GetBottomElements()[0]->GetID(), ID_APP_EXIT);
    EXPECT_EQ(bar.GetMainPanel()->GetBottomElements()[0]->GetText(), "E&xit");
    // The tab row holds two elements: the style drop-down and the about command.
    ASSERT_EQ(bar.GetTabElements().size(), 2);
    EXPECT_EQ(bar.GetTabElements()[0]->GetText(), "Style");
    EXPECT_EQ(SubItems(bar.GetTabElements()[0]),
              (QStringList{"215 Office 2007 (&Blue Style)", "216 Office 2007 (B&lack Style)",
                           "217 Office 2007 (&Silver Style)", "218 Office 2007 (&Aqua Style)", "219 Win&dows 7"}));
    EXPECT_EQ(bar.GetTabElements()[1]->GetID(), ID_APP_ABOUT);

    // Tool tips come from the command's prompt string.
    EXPECT_EQ(bar.FindByID(32789)->GetDescription(), "Swith to Full Screen");
    EXPECT_EQ(bar.FindByID(32789)->GetToolTipText(), "Toggle Full Screen");
}

TEST_F(RibbonTest, ClicksReachTheCommandTargetAndUpdateHandlersShowState)
{
    // Update handlers read these locals through reference captures, so changing them changes what
    // the next update pass shows.
    bool running = false;
    int logging = 0;
    // Registered first, so this recording handler is the one the click runs.
    Handle(ID_BUTTON_START_SIMULATION);
    MapCommand(ID_BUTTON_START_SIMULATION, [] {}); // the first mapping wins
    // Start is enabled only while running is false.
    MapUpdate(ID_BUTTON_START_SIMULATION, [&](CCmdUI* p) { p->Enable(!running); });
    MapCommand(ID_CHECK_LOG_SIMULATION_RESULTS, [&] { logging = !logging; });
    MapUpdate(ID_CHECK_LOG_SIMULATION_RESULTS, [&](CCmdUI* p) { p->SetCheck(logging); });
    Handle(ID_BUTTON_GEOMETRY_CUBIC);

    // Index 3 is Study in load order. UpdateCommandStates runs the update handlers once so the
    // widgets show their state before the click.
    bar.SetActiveCategory(bar.GetCategory(3)); // Study
    bar.UpdateCommandStates();
    // qobject_cast yields null if the element's widget is not a QToolButton, which the next assert
    // catches.
    auto* start = qobject_cast<QToolButton*>(bar.ElementWidget(ID_BUTTON_START_SIMULATION));
    ASSERT_TRUE(start);
    ASSERT_TRUE(start->isVisible());
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_EQ(executed, QList<int>{ID_BUTTON_START_SIMULATION});

    // Greyed out at the next idle moment, without being asked directly.
    running = true;
    // Nothing calls UpdateCommandStates here. qWaitFor spins the event loop until the idle pass
    // has disabled the button.
    CCommandRouter::Instance().RequestIdleUpdate();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !start->isEnabled(); }, 60000));
    // The element object reports the disabled state as well, not only its widget.
    EXPECT_TRUE(bar.FindByID(ID_BUTTON_START_SIMULATION)->IsDisabled());
    // A click on the disabled button must not run the command, so executed still holds one entry.
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_EQ(executed.size(), 1);

    // Stop has no handler anywhere: disabled.
    EXPECT_FALSE(bar.ElementWidget(ID_BUTTON_STOP_SIMULATION)->isEnabled());

    // A check box shows what the update handler says, not its own toggling.
    auto* log = qobject_cast<QCheckBox*>(bar.ElementWidget(ID_CHECK_LOG_SIMULATION_RESULTS));
    ASSERT_TRUE(log);
    // First click: the command sets logging to 1, and the update handler then checks the box.
    QTest::mouseClick(log, Qt::LeftButton);
    EXPECT_EQ(logging, 1);
    EXPECT_TRUE(log->isChecked());
    EXPECT_TRUE(bar.FindByID(ID_CHECK_LOG_SIMULATION_RESULTS)->IsChecked());
    // Second click: logging goes back to 0 and the box follows the handler.
    QTest::mouseClick(log, Qt::LeftButton);
    EXPECT_FALSE(log->isChecked());

    // Drop-down items run their own command.
    bar.SetActiveCategory(bar.GetCategory(2));
    // ElementAction returns the QAction of a drop-down entry. Triggering it runs that entry's own
    // id, not its parent's.
    QAction* cubic = bar.ElementAction(ID_BUTTON_GEOMETRY_CUBIC);
    ASSERT_TRUE(cubic);
    cubic->trigger();
    EXPECT_EQ(executed.last(), ID_BUTTON_GEOMETRY_CUBIC);
}

TEST_F(RibbonTest, ComboBoxKeepsItemDataAndRunsItsCommandOnSelection)
{
    Handle(ID_COMBO_SELECT_EXPERIMENT);
    auto* model = dynamic_cast<CMFCRibbonComboBox*>(bar.FindByID(ID_COMBO_SELECT_EXPERIMENT));
    ASSERT_TRUE(model);
    // AddItem returns the new item's index. The item data is stored as given, here DWORD_PTR(-2).
    EXPECT_EQ(model->AddItem("Select the Simulation Experiment", DWORD_PTR(-2)), 0);
    EXPECT_EQ(model->AddItem("Polygon Crystal", 7), 1);
    // The existing index is returned and the data 9 is dropped, as the check that item 1 still
    // holds 7 shows.
    EXPECT_EQ(model->AddItem("Polygon Crystal", 9), 1); // same text: not added again
    EXPECT_EQ(model->GetCount(), 2);
    EXPECT_EQ(model->GetItemData(1), DWORD_PTR(7));

    bar.SetActiveCategory(bar.GetCategory(3));
    // Builds the combo widget's state from the model before it is inspected.
    bar.UpdateCommandStates();
    auto* combo = qobject_cast<QComboBox*>(bar.ElementWidget(ID_COMBO_SELECT_EXPERIMENT));
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->count(), 2);
    // Key presses reach the combo only while it has focus.
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down); // from no selection to the first item
    EXPECT_EQ(model->GetCurSel(), 0);
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(model->GetCurSel(), 1);
    EXPECT_EQ(model->GetEditText().toStdString(), "Polygon Crystal");
    // Each selection change runs the combo's command once, so two key presses give two entries.
    EXPECT_EQ(executed, (QList<int>{ID_COMBO_SELECT_EXPERIMENT, ID_COMBO_SELECT_EXPERIMENT}));

    // Clearing the model resets the selection to -1, empties the edit text and empties the widget.
    // SelectItem(0) then fails because no item exists.
    model->RemoveAllItems();
    EXPECT_EQ(model->GetCurSel(), -1);
    EXPECT_TRUE(model->GetEditText().isEmpty());
    EXPECT_EQ(combo->count(), 0);
    EXPECT_FALSE(model->SelectItem(0));
}

TEST_F(RibbonTest, ArraysReorderedOrRemovedShowAfterRecalcLayout)
{
    // Remove "Polygon Crystal Setup" by its position, as the frame does.
    ASSERT_TRUE(bar.RemoveCategory(bar.GetCategoryCount() - 3));
    EXPECT_EQ(bar.GetCategoryCount(), 4);
    // Ids that lived only in the removed category are no longer found.
    EXPECT_EQ(bar.FindByID(ID_BUTTON_POLYGON_CRYSTAL_MODE), nullptr);
    // Only indices 0 to 3 remain, so index 4 is refused.
    EXPECT_FALSE(bar.RemoveCategory(4));

    // Move Help before Basic Setup, and a panel to the front, directly in the arrays.
    bar.CategoriesArray().move(3, 1);
    CMFCRibbonCategory* study = bar.GetCategory(3);
    ASSERT_EQ(study->GetName(), "Study");
    study->PanelsArray().move(3, 0);
    // The arrays were edited behind the bar's back. RecalcLayout rebuilds the tab row from them,
    // and the tab texts below depend on it.
    bar.RecalcLayout();
    QStringList tabs;
    for (int i = 0; i < bar.TabBar()->count(); ++i)
        tabs << bar.TabBar()->tabText(i);
    EXPECT_EQ(tabs, (QStringList{"Home", "Help", "Basic Setup", "Study"}));

    // Hidden categories are skipped by FindByID unless asked otherwise.
    bar.ShowCategory(3, false);
    EXPECT_EQ(bar.TabBar()->count(), 3);
    EXPECT_EQ(bar.FindByID(ID_BUTTON_START_SIMULATION), nullptr);
    EXPECT_NE(bar.FindByID(ID_BUTTON_START_SIMULATION, false), nullptr);
    EXPECT_FALSE(bar.SetActiveCategory(bar.GetCategory(3)));

    // Added at run time: a category with a check box, drawn after RecalcLayout.
    CMFCRibbonPanel* panel = bar.AddCategory("Addin Tab")->AddPanel("Addin Group");
    panel->Add(new CMFCRibbonCheckBox(2024, "Addin Check"));
    Handle(2024);
    bar.RecalcLayout();
    ASSERT_TRUE(bar.SetActiveCategory(bar.GetCategory(bar.GetCategoryCount() - 1)));
    QWidget* check = bar.ElementWidget(2024);
    ASSERT_TRUE(check);
    // Polls until the check box is actually visible before clicking it, because a click on a
    // hidden widget would not reach it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return check->isVisible(); }, 60000));
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_EQ(executed, QList<int>{2024});
}

// Tabs added while the bar is hidden (start-up builds the add-ins' tabs before
// the window shows): once shown, the row is wide enough for every tab.
TEST_F(RibbonTest, TabsAddedWhileHiddenAllFitOnceTheBarShows)
{
    // Each pass adds one more tab while the bar is hidden, so the second width is checked with two
    // extra tabs. SCOPED_TRACE labels any failure with the width.
    for (int width : {1600, 2560}) {
        SCOPED_TRACE(width);
        bar.hide();
        bar.AddCategory(QStringLiteral("Addin Tab %1").arg(width))->AddPanel("Group")->Add(new CMFCRibbonButton(2024, "B"));
        bar.RecalcLayout();
        bar.resize(width, 140);
        bar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar, 60000));
        QTabBar* tabs = bar.TabBar();
        // The tab bar must grow to at least its size hint, which means room for every tab.
        ASSERT_TRUE(QTest::qWaitFor([&] { return tabs->width() >= tabs->sizeHint().width(); }, 60000))
            << tabs->width() << " < " << tabs->sizeHint().width();
        // The last tab must end inside the bar, and its centre must lie in the visible region, so
        // it is not clipped.
        const QRect last = tabs->tabRect(tabs->count() - 1);
        EXPECT_LE(last.right(), tabs->width());
        EXPECT_TRUE(tabs->visibleRegion().boundingRect().contains(last.center()));
    }
}

// The owner sees the bar's own events after the bar handled them: a press on
// the bar's background has been refused by then.
TEST_F(RibbonTest, EventObserverSeesEventsAfterTheBar)
{
    QList<std::pair<int, bool>> seen;
    // Records each event's type and accepted flag as they stand when the observer is called.
    bar.SetEventObserver([&](QEvent* e) { seen.append({int(e->type()), e->isAccepted()}); });
    // The press lands 3 px from the bar's right edge and 3 px from its top. sendEvent delivers it
    // synchronously, so seen is filled when the call returns.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(bar.width() - 3, 3), bar.mapToGlobal(QPointF(bar.width() - 3, 3)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&bar, &press);
    // Cleared so that later events cannot call a lambda that refers to seen after the test body
    // ends, since the bar outlives it.
    bar.SetEventObserver(nullptr);
    // contains is used because other events may be observed as well.
    EXPECT_TRUE(seen.contains(std::pair<int, bool>{int(QEvent::MouseButtonPress), false}));
}

// The owner hears which element's tip is about to show, for page elements and
// for menu entries alike.
TEST_F(RibbonTest, ToolTipShownHandlerHearsTheElementsId)
{
    QList<int> shown;
    bar.SetToolTipShownHandler([&](int id) { shown.append(id); });
    // Sends a synchronous ToolTip help event at a local point with the matching global position,
    // as a hover would.
    const auto help = [](QWidget* w, QPoint at) {
        QHelpEvent e(QEvent::ToolTip, at, w->mapToGlobal(at));
        QApplication::sendEvent(w, &e);
    };
    QWidget* start = bar.ElementWidget(ID_BUTTON_START_SIMULATION);
    ASSERT_TRUE(start);
    help(start, QPoint(2, 2));
    QMenu* menu = bar.ApplicationButton()->menu();
    // The menu entry is hit at the centre of the New action's geometry inside the application
    // menu.
    help(menu, menu->actionGeometry(bar.ElementAction(ID_FILE_NEW)).center());
    EXPECT_EQ(shown, (QList<int>{ID_BUTTON_START_SIMULATION, ID_FILE_NEW}));
}

TEST_F(RibbonTest, ApplicationMenuRunsItsEntriesAndExit)
{
    Handle(ID_FILE_NEW);
    Handle(ID_APP_EXIT);
    QMenu* menu = bar.ApplicationButton()->menu();
    ASSERT_TRUE(menu);
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts, (QStringList{"&New", "&Open...", "&Save", "Save &As...", "Print", "-", "Se&ttings", "-",
                                  "&Close", "-", "E&xit"}));
    // Emitting the signal alone is expected to refresh the entries' enabled state without showing
    // the menu.
    emit menu->aboutToShow();
    EXPECT_TRUE(bar.ElementAction(ID_FILE_NEW)->isEnabled());
    EXPECT_FALSE(bar.ElementAction(ID_FILE_SAVE)->isEnabled()); // nobody handles it here
    bar.ElementAction(ID_FILE_NEW)->trigger();
    bar.ElementAction(ID_APP_EXIT)->trigger();
    EXPECT_EQ(executed, (QList<int>{ID_FILE_NEW, ID_APP_EXIT}));
}

TEST_F(RibbonTest, PrintEntryRunsItsOwnCommandAndItsDropDownShowsItsWholeHeading)
{
    Handle(ID_FILE_PRINT);
    Handle(ID_FILE_PRINT_PREVIEW);
    QMenu* menu = bar.ApplicationButton()->menu();
    ASSERT_TRUE(menu);
    // Print is found by its text. The description shows only one entry with that text.
    QAction* print = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == "Print")
            print = a;
    ASSERT_TRUE(print && print->menu());
    QMenu* items = print->menu();

    // The heading over the drop-down's entries is wide enough for its text.
    bool headingShown = false;
    // The heading is the QWidgetAction among the drop-down's entries, and its label shows the id 0
    // sub-item's text.
    for (QAction* a : items->actions())
        if (auto* heading = qobject_cast<QWidgetAction*>(a)) {
            auto* label = qobject_cast<QLabel*>(heading->defaultWidget());
            ASSERT_TRUE(label);
            EXPECT_EQ(label->text(), "Preview and print the document");
            // The label's width is only settled once the menu is laid out, so it is popped up and
            // exposed before comparing with its size hint.
            items->popup(QPoint(200, 200));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(items, 60000));
            EXPECT_GE(label->width(), label->sizeHint().width());
            items->hide();
            headingShown = true;
        }
    EXPECT_TRUE(headingShown);

    // A click on the entry itself runs Print and closes the menu; an entry of
    // the drop-down runs its own command.
    menu->popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu, 60000));
    const QPoint onPrint = menu->actionGeometry(print).center();
    // Hovering first makes Print the menu's active entry before the click at the same point.
    QTest::mouseMove(menu, onPrint);
    QTest::mouseClick(menu, Qt::LeftButton, {}, onPrint);
    EXPECT_EQ(executed, (QList<int>{ID_FILE_PRINT}));
    // Polls until the menu has closed after the click.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }, 60000));
    bar.ElementAction(ID_FILE_PRINT_PREVIEW)->trigger();
    EXPECT_EQ(executed, (QList<int>{ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW}));
}

TEST_F(RibbonTest, MenuExtenderAddsFreshEntriesEachTimeTheDropDownOpens)
{
    int opened = 0;
    // The extender for the window manager button is called each time its drop-down opens.
    // RecalcLayout lets the button's menu pick it up.
    bar.SetMenuExtender(ID_WINDOW_MANAGER, [&](QMenu* menu) {
        ++opened;
        menu->addAction(QStringLiteral("extra %1").arg(opened));
    });
    bar.RecalcLayout();
    auto* windows = qobject_cast<QToolButton*>(bar.ElementWidget(ID_WINDOW_MANAGER));
    ASSERT_TRUE(windows && windows->menu());
    const auto texts = [&] {
        QStringList out;
        for (QAction* a : windows->menu()->actions())
            out << a->text();
        return out;
    };
    // Two openings leave only "extra 2" after the described entry, so each opening starts from the
    // described entries instead of piling up additions.
    emit windows->menu()->aboutToShow();
    emit windows->menu()->aboutToShow();
    EXPECT_EQ(texts(), (QStringList{"&New Window", "extra 2"}));
}

TEST(RibbonDescriptionTest, BrokenDescriptionsAreRefused)
{
    // A bare bar that is never shown; only the loader's refusals are checked.
    CMFCRibbonBar bar;
    QString error;
    // A file that cannot be read fails and leaves a non-empty error.
    EXPECT_FALSE(CRibbonDescription::Load(&bar, "/nonexistent/ribbon.xml", &error));
    EXPECT_FALSE(error.isEmpty());
    // A root element other than Ribbon is refused.
    EXPECT_FALSE(CRibbonDescription::LoadFromText(&bar, "<Menu/>", &error));
    // An unknown element kind is refused, and the error names it.
    EXPECT_FALSE(CRibbonDescription::LoadFromText(&bar, "<Ribbon><Category name='A'><Panel name='P'><Slider id='1'/>"
                                                        "</Panel></Category></Ribbon>", &error));
    EXPECT_TRUE(error.contains("Slider"));

    // 50000 nested Button tags that are never closed. The expected error is the depth limit, not
    // the unfinished document.
    QByteArray deep = "<Ribbon><Category name='A'><Panel name='P'>";
    for (int i = 0; i < 50000; ++i)
        deep += "<Button id='1' text='b'>";
    EXPECT_FALSE(CRibbonDescription::LoadFromText(&bar, deep, &error));
    EXPECT_TRUE(error.startsWith("elements nested more than 32 levels deep")) << error.toStdString();
}

} // namespace
