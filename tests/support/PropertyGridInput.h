#pragma once
// A property grid driven as a user drives it: finding an item by its name and
// typing a new value into it.

#include "platform/propertygrid/MFCPropertyGridCtrl.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace tvtest {

// The first item called name in the grid's groups (only in the groups called
// group, where one is given); null when there is none.
inline CMFCPropertyGridProperty* FindGridItem(CMFCPropertyGridCtrl& grid, const QString& name,
                                              const QString& group = QString())
{
    for (int i = 0; i < grid.GetPropertyCount(); ++i) {
        CMFCPropertyGridProperty* g = grid.GetProperty(i);
        if (!group.isEmpty() && g->GetName() != group)
            continue;
        for (int j = 0; j < g->GetSubItemsCount(); ++j)
            if (g->GetSubItem(j)->GetName() == name)
                return g->GetSubItem(j);
    }
    return nullptr;
}

// Clicks into the item's value cell, types the text over what it holds and
// presses Enter.
inline void TypeIntoGridItem(CMFCPropertyGridCtrl& grid, CMFCPropertyGridProperty* item, const QString& text)
{
    ASSERT_NE(item, nullptr);
    QTreeWidget* tree = grid.GetTree();
    tree->scrollToItem(grid.FindTreeItem(item));
    QApplication::processEvents();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, grid.GetValueRect(item).center());
    QLineEdit* edit = nullptr;
    for (QLineEdit* e : tree->findChildren<QLineEdit*>())
        if (e->isVisible())
            edit = e;
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
}

} // namespace tvtest
