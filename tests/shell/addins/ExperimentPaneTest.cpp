// The experiment list pane driven through the experiment tree object, as an
// add-in drives it, and by the user (clicks, context menu).
#include "tests/shell/addins/AddinAppFixture.h"

#include "core/ExperimentInfo.h"
#include "platform/com/ComRuntime.h"
#include "shell/ExperimentListView.h"

#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QTimer>

namespace {

// Starts two add-ins with behaviour 0, selects an experiment owned by add-in 0 in the ribbon, and
// holds both the experiment tree object that add-ins call and the pane it fills.
class ExperimentPaneTest : public AddinAppFixture {
protected:
    void SetUp() override
    {
        StartWith({0, 0});
        // Add-in 0 owns the experiment picked in the ribbon.
        g_ExperimentList.Add(QStringLiteral("Pane Experiment"), 0);
        // The combo is refilled so that the experiment just added becomes one of its entries.
        m_Frame->FillExperimentCombo();
        CMFCRibbonComboBox* combo = ExperimentCombo();
        ASSERT_NE(combo, nullptr);
        // Picks the combo's last entry; the index is GetCount() - 1.
        combo->SelectItem(combo->GetCount() - 1);
        // The test holds the reference it gets here and releases it in TearDown.
        ASSERT_EQ(CoCreateInstance(CLSID_ExperimentTreeView, nullptr, CLSCTX_ALL, IID_IExperimentTreeView,
                                   reinterpret_cast<void**>(&m_Tree)),
                  S_OK);
        m_Pane = m_Frame->GetExperimentListPane();
    }
    void TearDown() override
    {
        // Null when SetUp stopped at an assertion before the object was created.
        if (m_Tree)
            m_Tree->Release();
        // Released before the base TearDown, because that call stops the app.
        AddinAppFixture::TearDown();
    }

    QStringList Items() const
    {
        // Flattens the pane into the root text, then one "group:child,child" string per group,
        // e.g. {"Sample Root", "A:e1,e2"}.
        QStringList out;
        QTreeWidgetItem* root = m_Pane->RootItem();
        out << root->text(0);
        for (int g = 0; g < root->childCount(); ++g) {
            QStringList children;
            for (int e = 0; e < root->child(g)->childCount(); ++e)
                children << root->child(g)->child(e)->text(0);
            out << root->child(g)->text(0) + u':' + children.join(u',');
        }
        return out;
    }

    // Right-clicks the item; returns the menu's texts (empty: no menu) and
    // picks the entry with the text choose, if any.
    QStringList RightClick(QTreeWidgetItem* item, const QString& choose = QString())
    {
        QStringList texts;
        bool looked = false;
        // The timer is armed before the event is sent so that it can run while a menu opened by
        // that event is still up. It sets looked even when no popup exists, which lets qWaitFor
        // end with texts empty.
        QTimer::singleShot(100, [&] {
            looked = true;
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                QAction* pick = nullptr;
                for (QAction* a : menu->actions()) {
                    // Separators are recorded as "-", so the Reload menu reads {"Activate", "-",
                    // "Reload"}.
                    texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
                    if (a->text() == choose)
                        pick = a;
                }
                if (pick)
                    pick->trigger();
                // The menu is closed whether or not an entry was picked, which lets the
                // right-click return.
                menu->close();
            }
        });
        QTreeWidget* tree = m_Pane->Tree();
        const QPoint at = tree->visualItemRect(item).center();
        // The viewport gets local coordinates, and the global position is derived from the same
        // point.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &event);
        EXPECT_TRUE(QTest::qWaitFor([&] { return looked; }, 60000));
        return texts;
    }

    IExperimentTreeView* m_Tree = nullptr;
    CExperimentListView* m_Pane = nullptr;
};

TEST_F(ExperimentPaneTest, TreeObjectKeepsTheGroupsAndRefillsThePane)
{
    const CComBSTR a(QStringLiteral("A")), b(QStringLiteral("B"));
    const CComBSTR e1(QStringLiteral("e1")), e2(QStringLiteral("e2")), f(QStringLiteral("f"));
    EXPECT_EQ(m_Tree->AddExperiment(0, a, e1), S_OK);
    EXPECT_EQ(m_Tree->AddExperiment(0, a, e2), S_OK);
    EXPECT_EQ(m_Tree->AddExperiment(0, b, f), S_OK);
    // Adding a name that already exists in the group is kept as a second entry: the pane later
    // shows "A:e1,e2,e2".
    EXPECT_EQ(m_Tree->AddExperiment(0, a, e2), S_OK);
    EXPECT_EQ(m_Tree->AddExperiment(7, a, e1), S_OK); // no such add-in: nothing, still S_OK
    // Deletes B's only experiment, which leaves the group empty.
    EXPECT_EQ(m_Tree->DeleteExperiment(0, b, f), S_OK);
    EXPECT_EQ(m_Tree->DeleteExperiment(0, a, CComBSTR(QStringLiteral("zz"))), E_FAIL);
    EXPECT_EQ(m_Tree->DeleteAllExperiments(-1), E_FAIL);
    EXPECT_EQ(m_Tree->DeleteExperimentGroup(0, nullptr), E_FAIL);
    // Session 1 has no group B, so this fails even though session 0 has one.
    EXPECT_EQ(m_Tree->DeleteExperimentGroup(1, b), E_FAIL);

    // The pane changes only at Refresh; the new root text only from then on.
    EXPECT_EQ(m_Tree->SetRootNodeName(CComBSTR(QStringLiteral("Sample Root")), 0), S_OK);
    // Before any Refresh the pane still shows its default root text and no groups.
    EXPECT_EQ(Items(), QStringList{QStringLiteral("Experiment List | Properties")});
    EXPECT_EQ(m_Tree->Refresh(), S_OK);
    // After Refresh the pane is set to session 0, whose experiments it now lists.
    EXPECT_EQ(m_Pane->SessionID(), 0);
    EXPECT_EQ(Items(), (QStringList{"Sample Root", "A:e1,e2,e2"})); // the emptied group "B" shows nothing
    // With 1 as the second argument the root item takes the new name at once, without a Refresh.
    EXPECT_EQ(m_Tree->SetRootNodeName(CComBSTR(QStringLiteral("Now")), 1), S_OK);
    EXPECT_EQ(m_Pane->RootItem()->text(0), QStringLiteral("Now"));

    // State 1 collapses the group and the root alike.
    EXPECT_EQ(m_Tree->SetTreeGroupState(a, 1), S_OK);
    EXPECT_FALSE(m_Pane->RootItem()->child(0)->isExpanded());
    EXPECT_FALSE(m_Pane->RootItem()->isExpanded());
    // State 2 expands the group again.
    EXPECT_EQ(m_Tree->SetTreeGroupState(a, 2), S_OK);
    EXPECT_TRUE(m_Pane->RootItem()->child(0)->isExpanded());

    QDockWidget* dock = m_Frame->PaneDock(133);
    // Show(0) hides the pane's dock and Show(1) shows it again.
    EXPECT_EQ(m_Tree->Show(0), S_OK);
    EXPECT_FALSE(dock->isVisible());
    EXPECT_EQ(m_Tree->Show(1), S_OK);
    EXPECT_TRUE(dock->isVisible());

    // Empties session 0; after the Refresh only the root, still named "Now", remains.
    EXPECT_EQ(m_Tree->DeleteAllExperiments(0), S_OK);
    EXPECT_EQ(m_Tree->Refresh(), S_OK);
    EXPECT_EQ(Items(), QStringList{"Now"});
}

TEST_F(ExperimentPaneTest, SelectionMenuAndDoubleClickReachTheAddins)
{
    const CComBSTR a(QStringLiteral("A"));
    m_Tree->AddExperiment(0, a, CComBSTR(QStringLiteral("e1")));
    m_Tree->AddExperiment(0, a, CComBSTR(QStringLiteral("e2")));
    m_Tree->AddExperiment(0, a, CComBSTR(QStringLiteral("e2")));
    m_Tree->Refresh();
    // The group is expanded so that its experiments have on-screen rectangles to click.
    m_Tree->SetTreeGroupState(a, 2);
    QTreeWidgetItem* group = m_Pane->RootItem()->child(0);
    const QString root = m_Pane->RootItem()->text(0);

    // Another add-in's ID selects nothing; a name standing twice selects the first.
    m_Tree->SelectActiveExperiment(1, a, CComBSTR(QStringLiteral("e2")));
    // An ID that owns no experiments selects nothing and notifies no add-in.
    EXPECT_TRUE(tvtest::TestAddinEvents().isEmpty());
    m_Tree->SelectActiveExperiment(0, a, CComBSTR(QStringLiteral("e2")));
    // child(1) is the first of the two "e2" entries, not child(2).
    EXPECT_EQ(m_Pane->Tree()->currentItem(), group->child(1));
    const QString select = QStringLiteral(":OnTreeNodeSelect 0|%1|A|e2").arg(root);
    // Each of the two add-ins (journal prefixes "0" and "1") is told the session, root text, group
    // and experiment.
    EXPECT_EQ(tvtest::TestAddinEvents(), (QStringList{"0" + select, "1" + select}));

    // The context menu comes over experiments only; a group is selected without one.
    tvtest::ClearTestAddinJournal();
    // A right-click on a group opens no menu but still makes the group the current item.
    EXPECT_TRUE(RightClick(group).isEmpty());
    EXPECT_EQ(m_Pane->Tree()->currentItem(), group);
    // Activating while a group, not an experiment, is current sends nothing.
    m_Pane->OnActivateExperiment();
    EXPECT_TRUE(tvtest::TestAddinEvents().isEmpty());
    // Picking Reload on the "e1" item reaches add-in 0 as OnReloadExperiment.
    EXPECT_EQ(RightClick(group->child(0), QStringLiteral("Reload")), (QStringList{"Activate", "-", "Reload"}));
    const QString reload = QStringLiteral(":OnReloadExperiment 0|%1|A|e1").arg(root);
    // The check only asks that the Reload event was journalled.
    EXPECT_TRUE(tvtest::TestAddinEvents().contains("0" + reload)) << tvtest::TestAddinEvents().join(u'|').toStdString();

    tvtest::ClearTestAddinJournal();
    QTreeWidget* tree = m_Pane->Tree();
    // child(2) is the second "e2" entry; the double-click's event names "e2" with session 0.
    const QPoint at = tree->visualItemRect(group->child(2)).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    const QString dbl = QStringLiteral(":OnTreeNodeDblClick 0|%1|A|e2").arg(root);
    EXPECT_TRUE(tvtest::TestAddinEvents().contains("1" + dbl)) << tvtest::TestAddinEvents().join(u'|').toStdString();
}

} // namespace
