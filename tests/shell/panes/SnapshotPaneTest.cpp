// The snapshot pane in the running program, driven with clicks and keys: the
// menu's enable rules, the create-rename-activate-delete round trip saved and
// reopened, the add-in events, every failure message, the toolbar, and the
// automation object that drives the pane.
#include "automation/FileSettingsTreeView.h"
#include "core/FerroElectroFluidProperty.h"
#include "platform/docking/DockingManager.h"
#include "platform/propertygrid/MFCPropertyGridCtrl.h"
#include "platform/ribbon/CommandIds.h"
#include "platform/ribbon/CommandRouter.h"
#include "shell/PropertiesWnd.h"
#include "shell/SettingsView.h"

#include "AppFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>

#include <clocale>

namespace {

using tvtest::AppFixture;

// Short names for the menu command ids, compared against each menu action's data().
constexpr int kCreateGroup = CSettingsView::ID_SNAPSHOT_CREATE_GROUP;
constexpr int kDeleteGroup = CSettingsView::ID_SNAPSHOT_DELETE_GROUP;
constexpr int kCreateSnapshot = CSettingsView::ID_SNAPSHOT_CREATE_SNAPSHOT;
constexpr int kActivate = CSettingsView::ID_SNAPSHOT_ACTIVATE;
constexpr int kDeleteSnapshot = CSettingsView::ID_SNAPSHOT_DELETE_SNAPSHOT;
constexpr int kDeleteAll = CSettingsView::ID_SNAPSHOT_DELETE_ALL;
constexpr int kRename = CSettingsView::ID_SNAPSHOT_RENAME;
constexpr int kRefresh = CSettingsView::ID_SNAPSHOT_REFRESH;

// Monday 14 December 2026, 13:05:09 local time.
std::time_t FixedTime()
{
    // tm_year counts from 1900 and tm_mon from 0, so 11 is the twelfth month. tm_isdst set to -1
    // lets mktime decide whether daylight saving applies, so the result is that local wall-clock
    // time.
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 14;
    t.tm_hour = 13;
    t.tm_min = 5;
    t.tm_sec = 9;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

class SnapshotPaneTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // The C locale for LC_TIME gives fixed English day and month names from any
        // locale-dependent time formatting, matching the generated labels the tests expect.
        std::setlocale(LC_TIME, "C");
        // A fixed clock makes the generated group and snapshot names predictable. TearDown removes
        // it again.
        CSettingsView::SetClock(FixedTime);
        m_Pane = m_Frame->GetSettingsPane();
        ASSERT_NE(m_Pane, nullptr);
        // Brings the snapshot pane to the front so clicks land on its tree.
        RaisePane(ID_VIEW_FILESETTINGSWND);
    }
    void TearDown() override
    {
        CSettingsView::SetClock(nullptr);
        AppFixture::TearDown();
    }

    CViewTree* Tree() const { return m_Pane->Tree(); }
    // The first case in the menu tests looks up the root by its own label, so the search by text
    // includes the root item.
    QTreeWidgetItem* Item(const QString& text) const { return Tree()->FindItemByText(text, m_Pane->RootItem()); }

    // A saved document with the group "G" holding the snapshots given.
    CTarvelinDoc* DocumentWithGroup(const QStringList& snapshots)
    {
        // The document is created under the test folder, so it has a path. The snapshots go into
        // group "G", and the pane is then reloaded so the tree shows them.
        CTarvelinDoc* doc = NewDocument(m_Dir + QStringLiteral("/exp.tvl"));
        for (const QString& name : snapshots)
            doc->AddSnapshot(QStringLiteral("G"), name);
        m_Pane->LoadFromDocument(doc);
        return doc;
    }

    // Right-clicks the item and picks the command from the menu that opens.
    void ContextCommand(QTreeWidgetItem* item, int id)
    {
        // The menu opens asynchronously, so the helper waits for the popup before choosing the
        // command.
        RightClick(Tree(), item);
        QMenu* menu = WaitForPopup();
        ASSERT_NE(menu, nullptr);
        ClickMenuCommand(menu, id);
    }

    // The in-place label editor is the tree's only QLineEdit child while an edit is open.
    QLineEdit* OpenEditor() const { return Tree()->findChild<QLineEdit*>(); }

    // Replaces the text of the open label editor and presses Enter.
    void TypeLabel(const QString& text)
    {
        QLineEdit* editor = OpenEditor();
        ASSERT_NE(editor, nullptr);
        // Selecting all first makes the typed text replace the label instead of being appended to
        // it.
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    }

    static QStringList Messages() { return tvtest::MessageBoxes().Texts(); }

    CSettingsView* m_Pane = nullptr;
};

TEST_F(SnapshotPaneTest, MenuItemsFollowTheKindOfItemRightClickedLast)
{
    DocumentWithGroup({QStringLiteral("S1")});
    struct Case {
        const char* item;
        QList<int> enabled;
    };
    const Case cases[] = {
        {"Experiment|Simulation File Snapshots", {kCreateGroup, kDeleteAll, kRefresh}},
        {"G", {kDeleteGroup, kCreateSnapshot, kDeleteAll, kRename, kRefresh}},
        {"S1", {kActivate, kDeleteSnapshot, kRename, kRefresh}},
    };
    for (const Case& c : cases) {
        QTreeWidgetItem* item = Item(QString::fromUtf8(c.item));
        RightClick(Tree(), item);
        QMenu* menu = WaitForPopup();
        ASSERT_NE(menu, nullptr) << c.item;
        // A right-click also makes the clicked item current.
        EXPECT_EQ(Tree()->currentItem(), item);
        QList<int> enabled;
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->isEnabled())
                enabled << action->data().toInt();
        EXPECT_EQ(enabled, c.enabled) << c.item;
        // Each popup is closed before the next right-click.
        CloseOpenPopup();
    }

    // The toolbar's menu button opens the same menu, enabled for the item
    // right-clicked last (the snapshot).
    auto* button = m_Pane->GetToolBar()->findChild<QToolButton*>(QStringLiteral("SnapshotMenuButton"));
    ASSERT_NE(button, nullptr);
    // The button's menu runs its own event loop: it is looked at from inside.
    QList<int> enabled;
    QMenu* shown = nullptr;
    // A zero-delay timer runs inside the button menu's own loop, after the menu is shown. It
    // records the enabled actions and closes the menu so mouseClick can return.
    QTimer::singleShot(0, [&] {
        shown = WaitForPopup();
        if (shown)
            for (QAction* action : shown->actions())
                if (!action->isSeparator() && action->isEnabled())
                    enabled << action->data().toInt();
        CloseOpenPopup();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    // The toolbar button shows the pane's own snapshot menu.
    EXPECT_EQ(shown, m_Pane->SnapshotMenu());
    EXPECT_EQ(enabled, (QList<int>{kActivate, kDeleteSnapshot, kRename, kRefresh}));

    // A menu asked for from the keyboard clears the flags and shows nothing.
    QContextMenuEvent keyboard(QContextMenuEvent::Keyboard, QPoint(5, 5), Tree()->viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(Tree()->viewport(), &keyboard);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_FALSE(m_Pane->IsRootClicked() || m_Pane->IsGroupClicked() || m_Pane->IsSnapshotClicked());
}

TEST_F(SnapshotPaneTest, CreateRenameActivateAndDeleteSurviveSaveAndReopen)
{
    const QString path = m_Dir + QStringLiteral("/exp.tvl");
    CTarvelinDoc* doc = NewDocument();
    ASSERT_NE(doc, nullptr);

    // A document that was never saved gets no group.
    ContextCommand(m_Pane->RootItem(), kCreateGroup);
    // Without a saved path, group creation stops with a message and adds no child under the root.
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Please Save the File Before Creating the Sanpshot..")});
    EXPECT_EQ(m_Pane->RootItem()->childCount(), 0);
    tvtest::MessageBoxes().Clear();

    m_SavePath = path;
    ASSERT_TRUE(Docs().DoFileSave(doc));
    ContextCommand(m_Pane->RootItem(), kCreateGroup);
    // The generated name comes from the fixed clock. The label editor opens at once, and TypeLabel
    // renames the group to "Runs".
    ASSERT_NE(Item(QStringLiteral("New Group_Mon_December_14_2026_13_05_09")), nullptr);
    ASSERT_NE(doc->FindSnapshotGroup(QStringLiteral("New Group_Mon_December_14_2026_13_05_09")), nullptr);
    EXPECT_TRUE(doc->IsModified());
    TypeLabel(QStringLiteral("Runs"));
    EXPECT_NE(doc->FindSnapshotGroup(QStringLiteral("Runs")), nullptr);
    EXPECT_EQ(m_Pane->RootItem()->child(0)->text(0), QStringLiteral("Runs"));

    // Create Snapshot saves first, so the file holds the group already.
    ContextCommand(Item(QStringLiteral("Runs")), kCreateSnapshot);
    const QString generated = QStringLiteral("New Snapshot_December_14_2026_13_05_09");
    // The add-in event has the form kind, path, group and snapshot, joined by '|'.
    EXPECT_EQ(m_Events.Events, QStringList{QStringLiteral("add|%1|Runs|%2").arg(path, generated)});
    ASSERT_NE(doc->FindSnapshot(QStringLiteral("Runs"), generated), nullptr);
    // A successful snapshot rename saves the document with the new name.
    TypeLabel(QStringLiteral("Base"));
    EXPECT_NE(doc->FindSnapshot(QStringLiteral("Runs"), QStringLiteral("Base")), nullptr);
    // A successful snapshot rename saves, so the document is no longer modified.
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();

    // Activation brings the snapshot's settings back (double-click).
    const int32_t before = doc->SimulationSettings.VisualizationMode3D;
    // Flips the value away from what the snapshot holds (1 and 2 swap, and any other value becomes
    // 1), so restoring "before" proves activation applied the snapshot.
    doc->SimulationSettings.VisualizationMode3D = before == 1 ? 2 : 1;
    QTreeWidgetItem* base = Item(QStringLiteral("Base"));
    DoubleClick(Tree(), base);
    EXPECT_EQ(doc->SimulationSettings.VisualizationMode3D, before);
    EXPECT_EQ(m_Events.Events.last(), QStringLiteral("activate|%1|Runs|Base").arg(path));
    EXPECT_EQ(m_Frame->StatusPane(1)->text(), QStringLiteral("Activated Snapshot 'Base' in Group 'Runs'"));
    EXPECT_TRUE(doc->IsModified());

    // Closed without saving the activation, reopened from the file.
    tvtest::MessageBoxes().SetAnswer(IDNO);
    // Kept only for the pointer comparison below. It is never dereferenced after the close.
    const CTarvelinDoc* closed = doc;
    ASSERT_TRUE(Docs().CloseDocument(doc));
    QApplication::processEvents();
    // The start-up's untitled document is shown again.
    EXPECT_NE(m_Pane->Document(), closed);
    EXPECT_EQ(m_Pane->RootItem()->childCount(), 0);
    // Reopening from the file shows that the group rename and the snapshot rename were both saved.
    doc = dynamic_cast<CTarvelinDoc*>(Docs().OpenDocumentFile(path));
    ASSERT_NE(doc, nullptr);
    QApplication::processEvents();
    ASSERT_NE(Item(QStringLiteral("Base")), nullptr);
    EXPECT_EQ(Item(QStringLiteral("Base"))->parent()->text(0), QStringLiteral("Runs"));
    RightClick(Tree(), Item(QStringLiteral("Base")));
    Shot(QStringLiteral("snapshot-pane"));
    CloseOpenPopup();

    m_Events.Events.clear();
    // Deleting a snapshot sends one delete event and marks the document modified again.
    ContextCommand(Item(QStringLiteral("Base")), kDeleteSnapshot);
    EXPECT_EQ(m_Events.Events, QStringList{QStringLiteral("delete|%1|Runs|Base").arg(path)});
    EXPECT_EQ(Item(QStringLiteral("Base")), nullptr);
    EXPECT_EQ(doc->FindSnapshot(QStringLiteral("Runs"), QStringLiteral("Base")), nullptr);
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(SnapshotPaneTest, ActivationShowsTheActivatedValuesInThePropertyPane)
{
    CTarvelinDoc* doc = DocumentWithGroup({});
    ASSERT_NE(doc, nullptr);
    CFerroElectroFluidProperty* material = doc->SimulationSettings.FluidMaterial();
    ASSERT_NE(material, nullptr);
    // The snapshot "Cold" captures Temperature 300. The live value is then set to 410, so the pane
    // first shows 410.
    material->Temperature = 300.0;
    ASSERT_TRUE(doc->AddSnapshot(QStringLiteral("G"), QStringLiteral("Cold")));
    m_Pane->LoadFromDocument(doc);
    material = doc->SimulationSettings.FluidMaterial();
    material->Temperature = 410.0;
    CCommandRouter::Instance().Execute(ID_BUTTON_CRYSTAL_MODE_PROPERTIES);
    CMFCPropertyGridCtrlEx& grid = m_Frame->GetPropertiesPane()->GetPropList();
    // Scans every group for the first item named Temperature. It returns an empty QVariant, which
    // reads as 0, when no such item exists.
    auto shown = [&grid]() -> QVariant {
        for (int i = 0; i < grid.GetPropertyCount(); ++i)
            for (int j = 0; j < grid.GetProperty(i)->GetSubItemsCount(); ++j)
                if (grid.GetProperty(i)->GetSubItem(j)->GetName() == QStringLiteral("Temperature"))
                    return grid.GetProperty(i)->GetSubItem(j)->GetValue();
        return QVariant();
    };
    ASSERT_EQ(shown().toDouble(), 410.0);
    // Activation must restore the record and also refresh the property grid, since both 300s are
    // checked.
    DoubleClick(Tree(), Item(QStringLiteral("Cold")));
    ASSERT_EQ(doc->SimulationSettings.FluidMaterial()->Temperature, 300.0);
    EXPECT_EQ(shown().toDouble(), 300.0);
}

TEST_F(SnapshotPaneTest, DeleteGroupAndDeleteAllTellTheAddinsOfEachSnapshot)
{
    CTarvelinDoc* doc = DocumentWithGroup({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // Group "H" exists so that Delete All has more than one group to remove.
    doc->AddSnapshot(QStringLiteral("H"), QStringLiteral("h1"));
    m_Pane->LoadFromDocument(doc);
    const QString path = doc->GetPathName();

    ContextCommand(Item(QStringLiteral("G")), kDeleteGroup);
    // Deleting a group sends one delete event per snapshot, in the group's order. Delete All sends
    // a single delete-all event.
    EXPECT_EQ(m_Events.Events, (QStringList{QStringLiteral("delete|%1|G|a").arg(path), QStringLiteral("delete|%1|G|b").arg(path),
                                            QStringLiteral("delete|%1|G|c").arg(path)}));
    EXPECT_EQ(Item(QStringLiteral("G")), nullptr);
    EXPECT_EQ(doc->FindSnapshotGroup(QStringLiteral("G")), nullptr);

    m_Events.Events.clear();
    ContextCommand(m_Pane->RootItem(), kDeleteAll);
    EXPECT_EQ(m_Events.Events, QStringList{QStringLiteral("delete-all|%1").arg(path)});
    EXPECT_EQ(m_Pane->RootItem()->childCount(), 0);
    EXPECT_TRUE(doc->SnapshotGroups.empty());
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
}

TEST_F(SnapshotPaneTest, EveryFailureShowsItsMessageAndLeavesTreeAndDocument)
{
    // The tree of a document the pane has since forgotten (as after a close).
    CTarvelinDoc* doc = DocumentWithGroup({QStringLiteral("S1")});
    // With the document forgotten, every command below must fail with its message, leave the tree
    // and document unchanged, and send no events.
    m_Pane->ForgetDocument();
    struct Case {
        const char* item;
        int command;
        const char* typed; // a label typed into the editor the command opens
        QStringList messages;
    };
    const Case cases[] = {
        {"Experiment|Simulation File Snapshots", kCreateGroup, nullptr, {"Failed to Add Snapshot Group..."}},
        {"G", kDeleteGroup, nullptr, {"Failed to Delete Some of the Snapshots... ", "Failed to Delete Snapshot Group"}},
        {"G", kCreateSnapshot, nullptr, {"Failed to Create Snapshot "}},
        {"S1", kActivate, nullptr, {"No Snapshot Selected to Activate.."}},
        {"S1", kDeleteSnapshot, nullptr, {"Failed to Delete Snapshot "}},
        {"Experiment|Simulation File Snapshots", kDeleteAll, nullptr, {"Failed to Delete All the Snapshots... "}},
        {"G", kDeleteAll, nullptr, {"Failed to Delete Some of the Snapshots... "}},
        {"G", kRename, "G2", {"Failed to Rename the Group.. A Group with the Same Name Might Already Exists.."}},
        {"S1", kRename, "S2", {"Failed to Rename the Snapshot.. A Snapshot with the Same Name Might Already Exists.."}},
    };
    for (const Case& c : cases) {
        tvtest::MessageBoxes().Clear();
        ContextCommand(Item(QString::fromUtf8(c.item)), c.command);
        if (c.typed)
            TypeLabel(QString::fromUtf8(c.typed));
        EXPECT_EQ(Messages(), c.messages) << c.item << " " << c.command;
        EXPECT_NE(Item(QStringLiteral("S1")), nullptr) << c.command;
        EXPECT_NE(Item(QStringLiteral("G")), nullptr) << c.command;
    }
    EXPECT_TRUE(m_Events.Events.isEmpty());
    EXPECT_NE(doc->FindSnapshot(QStringLiteral("G"), QStringLiteral("S1")), nullptr);

    // With the document back: a group can only be made on the root, two in
    // one second collide, and an edit the pane didn't start renames nothing.
    m_Pane->LoadFromDocument(doc);
    tvtest::MessageBoxes().Clear();
    // The toolbar's create command checks the current item, and a group is not accepted.
    Tree()->setCurrentItem(Item(QStringLiteral("G")));
    m_Pane->OnCommand(CSettingsView::ID_TOOLBAR_CREATE_GROUP);
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("The Selected Item is Not Root Item")});

    // The first group keeps its generated name, so a second create within the same fixed second
    // collides. That leaves G plus the first new group.
    ContextCommand(m_Pane->RootItem(), kCreateGroup);
    TypeLabel(QStringLiteral("New Group_Mon_December_14_2026_13_05_09"));
    tvtest::MessageBoxes().Clear();
    ContextCommand(m_Pane->RootItem(), kCreateGroup);
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Failed to Add Snapshot Group...")});
    EXPECT_EQ(m_Pane->RootItem()->childCount(), 2);

    tvtest::MessageBoxes().Clear();
    QTreeWidgetItem* s1 = Item(QStringLiteral("S1"));
    Tree()->setCurrentItem(s1);
    Tree()->setFocus();
    // F2 opens an edit that the rename command did not start, so committing it is rejected with a
    // message.
    QTest::keyClick(Tree(), Qt::Key_F2);
    TypeLabel(QStringLiteral("Other"));
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Failed to Rename .. Please try again using Rename Menu..")});
    EXPECT_EQ(s1->text(0), QStringLiteral("S1"));
    EXPECT_NE(doc->FindSnapshot(QStringLiteral("G"), QStringLiteral("S1")), nullptr);

    // Escape ends an edit the pane started without renaming.
    tvtest::MessageBoxes().Clear();
    // Escape cancels an edit opened by the rename command, without renaming and without a message.
    ContextCommand(s1, kRename);
    ASSERT_NE(OpenEditor(), nullptr);
    QTest::keyClicks(OpenEditor(), QStringLiteral("zzz"));
    QTest::keyClick(OpenEditor(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(s1->text(0), QStringLiteral("S1"));
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(SnapshotPaneTest, ToolbarButtonCreatesAGroupOnTheSelectedRoot)
{
    CTarvelinDoc* doc = DocumentWithGroup({});
    // The root is made current so the toolbar create command is accepted.
    Tree()->setCurrentItem(m_Pane->RootItem());
    QToolBar* bar = m_Pane->GetToolBar();
    QAction* create = nullptr;
    for (QAction* action : bar->actions())
        if (action->data().toInt() == CSettingsView::ID_TOOLBAR_CREATE_GROUP)
            create = action;
    ASSERT_NE(create, nullptr);
    QTest::mouseClick(bar->widgetForAction(create), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_NE(doc->FindSnapshotGroup(QStringLiteral("New Group_Mon_December_14_2026_13_05_09")), nullptr);
    // The new group's label editor is open straight after creation.
    EXPECT_NE(OpenEditor(), nullptr);
}

TEST_F(SnapshotPaneTest, AutomationObjectExpandsRenamesRootAndShowsThePane)
{
    CTarvelinDoc* doc = DocumentWithGroup({QStringLiteral("S1")});
    CComPtr<IFileSettingsTreeView> tree;
    // The automation object acts on the program's snapshot pane.
    ASSERT_EQ(CFileSettingsTreeView::CreateInstance(&tree), S_OK);

    QTreeWidgetItem* group = Item(QStringLiteral("G"));
    ASSERT_TRUE(group->isExpanded());
    CComBSTR name(u"G");
    // State 1 collapses the group and 3 expands it. A name that matches no group still returns
    // S_OK.
    EXPECT_EQ(tree->SetTreeGroupState(name, 1), S_OK);
    EXPECT_FALSE(group->isExpanded());
    EXPECT_EQ(tree->SetTreeGroupState(name, 3), S_OK);
    EXPECT_TRUE(group->isExpanded());
    EXPECT_EQ(tree->SetTreeGroupState(CComBSTR(u"missing"), 1), S_OK);

    // Flag 0 stores the name, which only takes effect at the next ResetTree. Flag 1 applies it
    // immediately.
    EXPECT_EQ(tree->SetRootNodeName(CComBSTR(u"Later"), 0), S_OK);
    EXPECT_EQ(m_Pane->RootItem()->text(0), QStringLiteral("Experiment|Simulation File Snapshots"));
    m_Pane->ResetTree();
    EXPECT_EQ(m_Pane->RootItem()->text(0), QStringLiteral("Later"));
    EXPECT_EQ(tree->SetRootNodeName(CComBSTR(u"Now"), 1), S_OK);
    EXPECT_EQ(m_Pane->RootItem()->text(0), QStringLiteral("Now"));

    QDockWidget* dock = m_Frame->PaneDock(ID_VIEW_FILESETTINGSWND);
    // Show(0) hides the pane's dock and Show(1) shows it again.
    EXPECT_EQ(tree->Show(0), S_OK);
    EXPECT_TRUE(dock->isHidden());
    EXPECT_EQ(tree->Show(1), S_OK);
    EXPECT_FALSE(dock->isHidden());
    // A pane on an auto-hide side bar goes from it, and comes back, too.
    if (m_Frame->DockingManager() && m_Frame->DockingManager()->SetAutoHide(dock, true)) {
        EXPECT_EQ(tree->Show(0), S_OK);
        EXPECT_FALSE(m_Frame->IsPaneVisible(ID_VIEW_FILESETTINGSWND));
        EXPECT_EQ(tree->Show(1), S_OK);
        EXPECT_TRUE(m_Frame->IsPaneVisible(ID_VIEW_FILESETTINGSWND));
    } else {
        ADD_FAILURE() << "the pane could not be unpinned";
    }
    // The snapshot members change nothing.
    m_Pane->LoadFromDocument(doc);
    // The call reports S_OK, yet the tree and the document keep their snapshot and group.
    EXPECT_EQ(tree->DeleteAllSnapshots(CComBSTR(doc->GetPathName().toStdU16String().c_str())), S_OK);
    EXPECT_NE(Item(QStringLiteral("S1")), nullptr);
    EXPECT_EQ(doc->SnapshotGroups.size(), 1u);
}

} // namespace
