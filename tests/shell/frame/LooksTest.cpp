// Every look read as the user sees it: pictures of the whole screen while the program runs, with
// the selected rows of lists, the add-in dialog and the disabled ribbon box in them; and the
// graphs' axis titles whole at the screen's size. TV_LOOK_SHOTS=<folder> keeps the pictures.
#include "automation/AddinSettingsDlg.h"
#include "platform/chartkit/ChartCtrl.h"
#include "platform/docviewgui/DocManager.h"
#include "platform/propertygrid/MFCPropertyGridCtrl.h"
#include "platform/ribbon/CommandIds.h"
#include "platform/ribbon/CommandRouter.h"
#include "shell/OutputWnd.h"
#include "shell/PropertiesWnd.h"
#include "shell/SettingsView.h"
#include "shell/ViewTree.h"
#include "tests/support/AppProfileReset.h"
#include "tests/support/ImageColours.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UserApp.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QChart>
#include <QComboBox>
#include <QDockWidget>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QValueAxis>

#include <cstdio>
#include <map>
#include <vector>

namespace {

// Starts the application as a user would, switches it through every look in kLooks with the
// command router, and checks that text stays readable on real grabs of the whole screen. The
// fixture gives each test a new app over an emptied profile and waits until its frame is the
// active window. Screen flushes pending events before it grabs, and OnScreen moves a widget-local
// rectangle onto that grab. SelectedRow narrows a selected row to its text before measuring it.
// Measure files each contrast ratio under its item and look in m_Figures, so the first test can
// print a table after its loop, and every ratio must reach 4.5. The other tests check mixed
// sequences of looks, whole graph axis titles, and the frame's popup menu with a document open.
const std::pair<int, const char*> kLooks[] = {
    {ID_VIEW_APPLOOK_WIN_2000, "Windows 2000"},     {ID_VIEW_APPLOOK_OFF_XP, "Office XP"},
    {ID_VIEW_APPLOOK_WIN_XP, "Windows XP"},         {ID_VIEW_APPLOOK_OFF_2003, "Office 2003"},
    {ID_VIEW_APPLOOK_VS_2005, "Visual Studio 2005"}, {ID_VIEW_APPLOOK_VS_2008, "Visual Studio 2008"},
    {ID_VIEW_APPLOOK_OFF_2007_BLUE, "Blue"},        {ID_VIEW_APPLOOK_OFF_2007_BLACK, "Black"},
    {ID_VIEW_APPLOOK_OFF_2007_SILVER, "Silver"},    {ID_VIEW_APPLOOK_OFF_2007_AQUA, "Aqua"},
    {ID_VIEW_APPLOOK_WINDOWS_7, "Windows 7"}};

class LooksTest : public ::testing::Test {
protected:
    // Runs before every test, so each one gets its own app over a profile that holds only the
    // value written here.
    void SetUp() override
    {
        tvtest::MessageBoxes().Clear();
        // The value is written before the app exists, so the app reads it when it starts. The
        // first test later requires the experiment box to hold at least two entries.
        tvtest::EmptyAppProfile().WriteProfileInt(QStringLiteral("DefaultSettings"),
                                                  QStringLiteral("LoadBuiltinExperiments"), 1);
        m_App = std::make_unique<CTarvelinApp>();
        m_Frame = tvtest::StartAsUser(*m_App);
        ASSERT_NE(m_Frame, nullptr);
        m_Frame->activateWindow();
        // Keyboard clicks and focus checks later in the tests need an active window, so a frame
        // that never becomes active within 60 s ends the test here.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_Frame, 60000));
    }
    // ExitInstance runs while the app object still exists, and only after that is the object
    // destroyed.
    void TearDown() override
    {
        if (m_App)
            m_App->ExitInstance();
        m_App.reset();
    }

    // The whole screen as it stands, after everything pending was drawn.
    static QImage Screen()
    {
        // Drawn and sent to the X server; the grab's round trip comes after it.
        for (int i = 0; i < 5; ++i) {
            // Five rounds, because handling one batch can post another (a layout can post a
            // repaint), and one round could leave the last drawing undone.
            QCoreApplication::sendPostedEvents();
            QApplication::processEvents();
        }
        // Window id 0 grabs the whole screen. Converting to RGB32 gives every grab the same pixel
        // format.
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    }
    // The widget's rectangle on the screen picture.
    static QRect OnScreen(const QWidget* widget, const QRect& rect)
    {
        // Only the corner is mapped. Width and height are reused unchanged from the widget's own
        // coordinates.
        return QRect(widget->mapToGlobal(rect.topLeft()), rect.size());
    }
    // The text of the selected row of a list or tree (the icon left out) against its highlight.
    static double SelectedRow(const QAbstractItemView* view, const QModelIndex& index)
    {
        // visualRect is in viewport coordinates. Clipping it to the viewport measures a row that
        // is partly scrolled away only where it is shown.
        QRect rect = view->visualRect(index).intersected(view->viewport()->rect());
        // A row with an icon skips the icon and a 6 px gap, so only the text counts. With a 20 px
        // icon the left edge moves 26 px; with a 12 px icon the 16 px minimum applies and it moves
        // 22 px.
        if (!view->model()->data(index, Qt::DecorationRole).isNull())
            rect.setLeft(rect.left() + std::max(16, view->iconSize().width()) + 6);
        const QImage screen = Screen();
        // Trimming one pixel on each side keeps the row's edge out of the measured area.
        const QRect area = OnScreen(view->viewport(), rect.adjusted(1, 1, -1, -1));
        if (qEnvironmentVariableIsSet("TV_LOOK_SHOTS")) {
            // The counter is static, so pictures from every call in the process get distinct
            // numbers and none overwrites another.
            static int n = 0;
            // The crop adds 40 px on each side and 30 px above and below, then scales by three. A
            // 100×20 area becomes a 180×80 crop and a 540×240 picture, which is
            // (3·100+240)×(3·20+180).
            screen.copy(area.adjusted(-40, -30, 40, 30)).scaled(area.width() * 3 + 240, area.height() * 3 + 180)
                .save(qEnvironmentVariable("TV_LOOK_SHOTS") + QStringLiteral("/row-%1.png").arg(++n));
        }
        // Only the trimmed text area is measured, not the enlarged crop that was saved.
        return tvtest::GlyphContrast(screen.copy(area));
    }

    // The ratio is stored even when it fails, so the printed table shows failing looks too. A
    // repeated item and look pair overwrites the earlier value. EXPECT rather than ASSERT lets the
    // remaining looks still be measured.
    void Measure(const char* look, const char* what, double ratio)
    {
        m_Figures[what][look] = ratio;
        EXPECT_GE(ratio, 4.5) << look << ": " << what;
    }

    std::unique_ptr<CTarvelinApp> m_App;
    CMainFrame* m_Frame = nullptr;
    // Keyed by item, then by look. std::map sorts both keys, so the table comes out in
    // alphabetical order, not in kLooks order.
    std::map<std::string, std::map<std::string, double>> m_Figures;
};

TEST_F(LooksTest, SelectedRowsTheAddinLabelAndTheDisabledBoxReadInEveryLook)
{
    CCommandRouter& router = CCommandRouter::Instance();
    for (const auto& [id, look] : kLooks) {
        SCOPED_TRACE(look);
        // A look command the router cannot run stops the whole test, because every later figure
        // would belong to the wrong look.
        ASSERT_TRUE(router.Execute(id));
        // Each pass ends by closing all documents, so from the second look on a new document is
        // opened here before the experiment box is used.
        if (!m_App->DocManager().GetActiveDocument())
            m_App->DocManager().OnFileNew();
        // Command states are refreshed after the document change, so the ribbon elements match it
        // before they are clicked.
        router.UpdateNow();

        // The experiment box's list, its second row picked with the keyboard.
        tvtest::ClickRibbonTab(m_Frame->GetRibbonBar(), QStringLiteral("Study"));
        // The ribbon element may be the combo box itself or a widget that holds one, so a child
        // search is the fallback.
        QWidget* element = m_Frame->GetRibbonBar()->ElementWidget(ID_COMBO_SELECT_EXPERIMENT);
        auto* combo = qobject_cast<QComboBox*>(element);
        if (!combo && element)
            combo = element->findChild<QComboBox*>();
        ASSERT_TRUE(combo);
        ASSERT_GE(combo->count(), 2);
        QTest::mouseClick(combo, Qt::LeftButton);
        QAbstractItemView* list = combo->view();
        ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }));
        // Row 0 is made current first, so the Down key always lands on the second row, whatever
        // the popup opened on.
        list->setCurrentIndex(list->model()->index(0, 0));
        QTest::keyClick(list, Qt::Key_Down);
        Measure(look, "combo-box list, selected row", SelectedRow(list, list->currentIndex()));
        // The wait for the list to hide keeps the popup out of the screen grabs taken later in
        // this pass.
        QTest::keyClick(list, Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([list] { return !list->isVisible(); }));

        // The property grid with a row clicked.
        router.Execute(ID_BUTTON_CRYSTAL_MODE_PROPERTIES);
        QDockWidget* propertiesDock = m_Frame->PaneDock(ID_VIEW_PROPERTIESWND);
        propertiesDock->show();
        propertiesDock->raise();
        QTreeWidget* grid = m_Frame->GetPropertiesPane()->GetPropList().GetTree();
        ASSERT_TRUE(grid->topLevelItemCount() > 0 && grid->topLevelItem(0)->childCount() > 0);
        QTreeWidgetItem* row = grid->topLevelItem(0)->child(0);
        // The click lands 30 px right and 4 px down from the row's top-left corner, inside the row
        // near its left edge.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(row).topLeft() + QPoint(30, 4));
        ASSERT_TRUE(row->isSelected());
        // siblingAtColumn(0) measures the first column, whichever column the click made current.
        Measure(look, "property grid, selected row", SelectedRow(grid, grid->currentIndex().siblingAtColumn(0)));

        // The snapshot tree with its root clicked.
        QDockWidget* snapshotsDock = m_Frame->PaneDock(ID_VIEW_FILESETTINGSWND);
        snapshotsDock->show();
        snapshotsDock->raise();
        QTreeWidget* tree = m_Frame->GetSettingsPane()->Tree();
        QTreeWidgetItem* root = m_Frame->GetSettingsPane()->RootItem();
        ASSERT_TRUE(root);
        // Pending layout from show and raise is handled before visualItemRect is read, so the
        // click hits the root where it is actually drawn.
        QApplication::processEvents();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(root).center());
        ASSERT_TRUE(root->isSelected());
        Measure(look, "snapshot tree, selected row", SelectedRow(tree, tree->currentIndex()));

        // The add-in settings dialog's red label, over its group's fill.
        {
            // The dialog lives only in this block. It is destroyed before the disabled box is
            // grabbed, so it cannot cover that box.
            CAddinSettingsDlg dialog(m_Frame);
            dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 60000));
            auto* label = dialog.findChild<QLabel*>(QStringLiteral("label1008"));
            ASSERT_TRUE(label);
            // The rectangle starts at the label's top-left corner and is as wide as the text plus
            // 2 px, so the empty rest of the label is left out.
            const QRect text(QPoint(0, 0), QSize(label->fontMetrics().horizontalAdvance(label->text()) + 2, label->height()));
            Measure(look, "add-in settings, red label", tvtest::GlyphContrast(Screen().copy(OnScreen(label, text))));
        }

        // The experiment box, disabled with no document.
        m_App->DocManager().CloseAllDocuments();
        router.UpdateNow();
        ASSERT_FALSE(combo->isEnabled());
        // The face is inset 3 px and a further 22 px on the right, leaving out the drop-down
        // arrow. A 150×24 box gives a 125×18 area at (3,3).
        const QRect face = combo->rect().adjusted(3, 3, -22, -3);
        Measure(look, "experiment box, disabled", tvtest::GlyphContrast(Screen().copy(OnScreen(combo, face))));
        if (qEnvironmentVariableIsSet("TV_LOOK_SHOTS"))
            Screen().save(qEnvironmentVariable("TV_LOOK_SHOTS") + QStringLiteral("/look-%1.png").arg(id));
    }
    // One line per item, with each look and its ratio to two decimals. A failed ASSERT ends the
    // test before this point, so the table appears only when every look ran.
    for (const auto& [what, looks] : m_Figures) {
        std::printf("%-30s", what.c_str());
        for (const auto& [look, ratio] : looks)
            std::printf(" %s %.2f;", look.c_str(), ratio);
        std::printf("\n");
    }
}

// A look chosen after others reads as it does at a fresh start of it: no
// caption, tab or label keeps a colour of an earlier look. Measured on the
// screen with the focus in a pane, so that captions show both states.
TEST_F(LooksTest, CaptionsTabsAndLabelsReadAfterAnySequenceOfLooks)
{
    // Each sequence ends on the look being checked. The looks before it are the ones whose colours
    // must not linger. The last sequence passes through Black twice before it ends on Windows
    // 2000.
    const std::vector<std::vector<int>> sequences = {
        {ID_VIEW_APPLOOK_OFF_2007_BLACK, ID_VIEW_APPLOOK_OFF_2007_BLUE},
        {ID_VIEW_APPLOOK_OFF_2007_BLACK, ID_VIEW_APPLOOK_OFF_2007_SILVER, ID_VIEW_APPLOOK_OFF_2007_AQUA},
        {ID_VIEW_APPLOOK_WINDOWS_7, ID_VIEW_APPLOOK_OFF_2007_SILVER, ID_VIEW_APPLOOK_OFF_2007_BLACK},
        {ID_VIEW_APPLOOK_OFF_2007_BLACK, ID_VIEW_APPLOOK_VS_2005, ID_VIEW_APPLOOK_OFF_2007_BLACK,
         ID_VIEW_APPLOOK_WIN_2000},
    };
    CCommandRouter& router = CCommandRouter::Instance();
    // The text part of a widget's rectangle, on the screen picture.
    const auto contrast = [](const QImage& screen, const QWidget* widget, const QRect& rect) {
        return tvtest::GlyphContrast(screen.copy(OnScreen(widget, rect.adjusted(1, 1, -1, -1))));
    };
    for (const std::vector<int>& sequence : sequences) {
        QStringList names;
        // Sequences run one after another without a restart, so each starts from the look the
        // previous sequence ended on.
        for (int id : sequence) {
            ASSERT_TRUE(router.Execute(id));
            // Names come from kLooks only for the trace; an id missing from it would add no name.
            for (const auto& [look, name] : kLooks)
                if (look == id)
                    names << QString::fromLatin1(name);
        }
        SCOPED_TRACE(names.join(QStringLiteral(" > ")).toStdString());
        QDockWidget* properties = m_Frame->PaneDock(ID_VIEW_PROPERTIESWND);
        properties->show();
        properties->raise();
        QTreeWidget* grid = m_Frame->GetPropertiesPane()->GetPropList().GetTree();
        // Clicking at (10,10) in the grid gives the properties pane the focus, so its caption
        // shows the active state while the others show the inactive one.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
        ASSERT_TRUE(QTest::qWaitFor([grid] { return grid->hasFocus(); }));
        // One grab serves every check of this sequence, so all of them see the same moment.
        const QImage screen = Screen();

        int captions = 0;
        for (QLabel* title : m_Frame->findChildren<QLabel*>(QStringLiteral("CaptionTitle"))) {
            // The captions on screen: not those of panes behind another tab.
            QWidget* caption = title->parentWidget();
            const QPoint middle = title->mapToGlobal(title->rect().center());
            // A title counts only when widgetAt at its middle finds its own caption. A title of a
            // pane behind another tab, or one that is covered, finds some other widget and is
            // skipped.
            if (!title->isVisible() || title->text().isEmpty() || QApplication::widgetAt(middle) != caption)
                continue;
            ++captions;
            const QRect text(0, 0, title->fontMetrics().horizontalAdvance(title->text()) + 2, title->height());
            EXPECT_GE(contrast(screen, title, text), 4.5) << "caption " << title->text().toStdString();
        }
        // A lower bound, so the check cannot pass by finding no captions at all.
        EXPECT_GE(captions, 3);
        int tabs = 0;
        for (QTabBar* bar : m_Frame->findChildren<QTabBar*>()) {
            if (!bar->isVisible())
                continue;
            for (int i = 0; i < bar->count(); ++i) {
                // Inset 4 px across and 3 px down. A tab with a 16 px icon starting at x 0 has its
                // text begin at 4+16+4 = 24. A close button cuts the area off 2 px before the
                // button.
                QRect text = bar->tabRect(i).adjusted(4, 3, -4, -3);
                if (!bar->tabIcon(i).isNull())
                    text.setLeft(text.left() + bar->iconSize().width() + 4);
                if (QWidget* button = bar->tabButton(i, QTabBar::RightSide))
                    text.setRight(std::min(text.right(), button->geometry().left() - 2));
                ++tabs;
                EXPECT_GE(contrast(screen, bar, text), 4.5) << "tab " << bar->tabText(i).toStdString();
            }
        }
        // At least six tabs must be checked, so a look that hides the tab bars does not pass by
        // default.
        EXPECT_GE(tabs, 6);
        for (QLabel* label : m_Frame->findChildren<QLabel*>(QStringLiteral("RibbonPanelLabel")))
            if (label->isVisible()) {
                const int width = label->fontMetrics().horizontalAdvance(label->text()) + 2;
                // Panel labels are centred. A 100 px label with 60 px of text gives a 62 px area
                // starting at x 19.
                const QRect text((label->width() - width) / 2, 0, width, label->height());
                EXPECT_GE(contrast(screen, label, text), 4.5) << "panel label " << label->text().toStdString();
            }
        if (qEnvironmentVariableIsSet("TV_LOOK_SHOTS"))
            screen.save(qEnvironmentVariable("TV_LOOK_SHOTS") + QStringLiteral("/sequence-%1.png").arg(sequence.back()));
    }
}

TEST_F(LooksTest, GraphAxisTitlesAreWholeAtTheScreensSize)
{
    COutputWnd* output = m_Frame->GetOutputPane();
    // Four graphs are made. The second argument is passed as 0.
    ASSERT_TRUE(output->CreateGraphs(4, 0));
    const QStringList titles{"Refractive Index", "Permeability", "XY Angle", "XYPlane Z Angle"};
    // Each graph gets titles[i], the text looked for later among the chart's scene items.
    for (int i = 0; i < 4; ++i)
        output->SetupGraph(i, QString(), QStringLiteral("Distance(mm)"), titles[i], true);
    output->LayoutGraphs();
    output->show();
    output->GetTabControl()->setCurrentWidget(output->GetGraphHostPage());
    // The graphs laid out at their size (posted layouts done) before their titles are read.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (int i = 0; i < 4; ++i)
            if (QWidget* graph = output->GetGraph(i); !graph || !graph->isVisible())
                return false;
        return true;
    }));
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    for (int i = 0; i < 4; ++i) {
        QWidget* graph = output->GetGraph(i);
        ASSERT_TRUE(graph);
        // The graph widget may be the chart control or hold one.
        auto* chart = qobject_cast<CChartCtrl*>(graph);
        if (!chart)
            chart = graph->findChild<CChartCtrl*>();
        ASSERT_TRUE(chart);
        QStringList shown;
        // simplified() folds line breaks and runs of spaces, so a title drawn on two lines still
        // matches. A title cut short or elided would not be found.
        for (QGraphicsItem* item : chart->GetQChart()->scene()->items())
            if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->isVisible())
                shown << text->toPlainText().simplified();
        EXPECT_TRUE(shown.contains(titles[i])) << titles[i].toStdString() << " shown as: "
                                                << shown.join(QStringLiteral(" | ")).toStdString();
    }
    if (qEnvironmentVariableIsSet("TV_LOOK_SHOTS"))
        Screen().save(qEnvironmentVariable("TV_LOOK_SHOTS") + QStringLiteral("/graphs.png"));
}

} // namespace

namespace {

TEST_F(LooksTest, FrameMenuWithADocumentOffersTheViewsWithTheirPrompts)
{
    // The popup menu is checked with a document already open; 130 is the menu id this test expects
    // in that state.
    ASSERT_TRUE(m_App->DocManager().GetActiveDocument());
    EXPECT_EQ(m_Frame->CurrentMenuId(), 130);
    std::unique_ptr<QMenu> menu(m_Frame->createPopupMenu());
    // Slot 0 is the 2D view and slot 1 the 3D view. Both stay null unless found by exact text.
    QAction* views[2] = {};
    for (QAction* a : menu->actions()) {
        if (a->text() == "2 Dimensional View")
            views[0] = a;
        if (a->text() == "3 Dimensional View")
            views[1] = a;
    }
    ASSERT_TRUE(views[0] && views[1]);
    EXPECT_EQ(views[0]->statusTip(), "2 Dimensional View");
    EXPECT_EQ(views[1]->statusTip(), "3 Dimensional View");
    EXPECT_TRUE(views[0]->isEnabled());

    // Pointing at an item shows its prompt in the status bar; a click runs it in the view.
    menu->popup(m_Frame->mapToGlobal(QPoint(300, 300)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.get(), 60000));
    // Hovering an item puts its status tip in the frame's status bar.
    QTest::mouseMove(menu.get(), menu->actionGeometry(views[0]).center());
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_Frame->statusBar()->currentMessage() == "2 Dimensional View"; }));
    QTest::mouseClick(menu.get(), Qt::LeftButton, {}, menu->actionGeometry(views[0]).center());
    // The state is read from a new menu, so the checked mark must come from the frame and not from
    // the menu that was clicked.
    std::unique_ptr<QMenu> again(m_Frame->createPopupMenu());
    for (QAction* a : again->actions())
        if (a->text().endsWith("Dimensional View")) {
            EXPECT_EQ(a->isChecked(), a->text() == "2 Dimensional View");
        }
}

} // namespace
