/*
 * A one-column tree with a hidden header whose items are built from a label plus icons taken from
 * an image list by index. Group items are located by searching for their text, so adding several
 * children under the same group text reuses one group item. Each child is always appended as a new
 * item.
 */
#include "shell/ViewTree.h"

#include <QStack>

CViewTree::CViewTree(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setColumnCount(1);
}

QIcon CViewTree::Image(int index) const
{
    // Any index outside the list, including -1, yields a null icon.
    return index >= 0 && index < m_Images.size() ? m_Images[index] : QIcon();
}

QTreeWidgetItem* CViewTree::InsertItem(const QString& label, int image, int selectedImage, QTreeWidgetItem* parent)
{
    // Without a parent the item is appended as a top-level item of this tree.
    auto* item = parent ? new QTreeWidgetItem(parent, QStringList{label}) : new QTreeWidgetItem(this, QStringList{label});
    QIcon icon = Image(image);
    // A selected image of its own joins the normal one as the icon's selected mode.
    const QIcon selected = Image(selectedImage);
    // It is skipped when the selected index equals the normal one or names no image; each of its
    // sizes is added in Selected mode.
    if (!selected.isNull() && selectedImage != image) {
        for (const QSize& size : selected.availableSizes())
            icon.addPixmap(selected.pixmap(size), QIcon::Selected);
    }
    item->setIcon(0, icon);
    // The flag is read at insertion, so changing it later leaves existing items as they are.
    if (m_bEditLabels)
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    return item;
}

QTreeWidgetItem* CViewTree::FindItemByText(const QString& label, QTreeWidgetItem* start) const
{
    if (!start)
        return nullptr;
    // Depth first, children in order; iterative so that no tree depth can
    // exhaust the stack.
    QStack<QTreeWidgetItem*> pending;
    pending.push(start);
    while (!pending.isEmpty()) {
        QTreeWidgetItem* item = pending.pop();
        if (item->text(0) == label)
            return item;
        // Children are pushed in reverse so that the first child is popped next: with children A
        // and B, B is pushed first and A is examined before B's subtree.
        for (int i = item->childCount() - 1; i >= 0; --i)
            pending.push(item->child(i));
    }
    return nullptr;
}

QTreeWidgetItem* CViewTree::FindOrInsertItem(const QString& label, QTreeWidgetItem* parent)
{
    // The search includes the parent itself and all of its descendants, not only its direct
    // children.
    if (QTreeWidgetItem* found = FindItemByText(label, parent))
        return found;
    // A new group uses the group image for both the normal and the selected state.
    return InsertItem(label, m_nGroupImage, m_nGroupImage, parent);
}

QTreeWidgetItem* CViewTree::InsertGroupChildItem(const QString& group, const QString& child, QTreeWidgetItem* parent)
{
    QTreeWidgetItem* groupItem = FindOrInsertItem(group, parent);
    // No search is made for the child text, so repeated calls add duplicate children under the one
    // group.
    return InsertItem(child, m_nChildImage, m_nChildSelectedImage, groupItem);
}

void CViewTree::Expand(QTreeWidgetItem* item, int action)
{
    if (!item)
        return;
    switch (action) {
    case TVE_COLLAPSE:
        item->setExpanded(false);
        break;
    case TVE_EXPAND:
        item->setExpanded(true);
        break;
    case TVE_TOGGLE:
        item->setExpanded(!item->isExpanded());
        break;
    default:
        break;
    }
}
