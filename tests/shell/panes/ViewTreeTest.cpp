// The tree of the snapshot and experiment list panes: the search by text
// (depth first from the start item, the start item included, siblings of the
// start item left out), find-or-insert of groups, group-child insertion and
// the expand actions.
#include "shell/ViewTree.h"

#include <gtest/gtest.h>

namespace {

// root
//   A
//     a1
//     B        (a snapshot named like the later group)
//   B
//     b1
//   C
class ViewTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.m_nGroupImage = 2;
        tree.m_nChildImage = 5;
        root = tree.InsertItem(QStringLiteral("root"), 0, 0, nullptr);
        a = tree.InsertGroupChildItem(QStringLiteral("A"), QStringLiteral("a1"), root)->parent();
        snapshotB = tree.InsertGroupChildItem(QStringLiteral("A"), QStringLiteral("B"), root);
        groupB = tree.FindOrInsertItem(QStringLiteral("b-group"), root);
        groupB->setText(0, QStringLiteral("B"));
        b1 = tree.InsertItem(QStringLiteral("b1"), 5, -1, groupB);
        c = tree.FindOrInsertItem(QStringLiteral("C"), root);
    }

public:
    CViewTree tree;
    QTreeWidgetItem* root = nullptr;
    QTreeWidgetItem* a = nullptr;
    QTreeWidgetItem* snapshotB = nullptr;
    QTreeWidgetItem* groupB = nullptr;
    QTreeWidgetItem* b1 = nullptr;
    QTreeWidgetItem* c = nullptr;
};

TEST_F(ViewTreeTest, FindItemByTextSearchesDepthFirstFromTheStartItem)
{
    struct Case {
        const char* label;
        QTreeWidgetItem* ViewTreeTest::*start;
        QTreeWidgetItem* ViewTreeTest::*expected; // null member: nothing found
    };
    const Case cases[] = {
        {"root", &ViewTreeTest::root, &ViewTreeTest::root},      // the start item itself
        {"A", &ViewTreeTest::a, &ViewTreeTest::a},
        {"B", &ViewTreeTest::root, &ViewTreeTest::snapshotB},    // earlier in depth-first order
        {"B", &ViewTreeTest::groupB, &ViewTreeTest::groupB},
        {"b1", &ViewTreeTest::root, &ViewTreeTest::b1},
        {"C", &ViewTreeTest::a, nullptr},                        // a sibling of the start item
        {"root", &ViewTreeTest::a, nullptr},                     // nor its parent
        {"a", &ViewTreeTest::root, nullptr},                     // case counts
        {"a1 ", &ViewTreeTest::root, nullptr},                   // exact text
    };
    for (const Case& k : cases) {
        QTreeWidgetItem* expected = k.expected ? this->*k.expected : nullptr;
        EXPECT_EQ(tree.FindItemByText(QString::fromUtf8(k.label), this->*k.start), expected) << k.label;
    }
    EXPECT_EQ(tree.FindItemByText(QStringLiteral("root"), nullptr), nullptr);
}

TEST_F(ViewTreeTest, GroupsAreFoundOrAppendedAndChildrenAlwaysAppended)
{
    EXPECT_EQ(tree.FindOrInsertItem(QStringLiteral("A"), root), a);
    EXPECT_EQ(root->childCount(), 3);

    // The same child twice gives two items under the one group.
    QTreeWidgetItem* first = tree.InsertGroupChildItem(QStringLiteral("C"), QStringLiteral("x"), root);
    QTreeWidgetItem* second = tree.InsertGroupChildItem(QStringLiteral("C"), QStringLiteral("x"), root);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->parent(), c);
    EXPECT_EQ(c->childCount(), 2);
    EXPECT_EQ(c->child(1), second);

    QTreeWidgetItem* d = tree.InsertGroupChildItem(QStringLiteral("D"), QStringLiteral("d1"), root)->parent();
    EXPECT_EQ(root->child(root->childCount() - 1), d);
    EXPECT_EQ(d->text(0), QStringLiteral("D"));
}

TEST_F(ViewTreeTest, ExpandActions)
{
    a->setExpanded(false);
    CViewTree::Expand(a, CViewTree::TVE_EXPAND);
    EXPECT_TRUE(a->isExpanded());
    CViewTree::Expand(a, CViewTree::TVE_TOGGLE);
    EXPECT_FALSE(a->isExpanded());
    CViewTree::Expand(a, CViewTree::TVE_TOGGLE);
    EXPECT_TRUE(a->isExpanded());
    CViewTree::Expand(a, 7);
    EXPECT_TRUE(a->isExpanded());
    CViewTree::Expand(a, CViewTree::TVE_COLLAPSE);
    EXPECT_FALSE(a->isExpanded());
    CViewTree::Expand(nullptr, CViewTree::TVE_EXPAND);
}

} // namespace
