#pragma once
// A docking pane that shows one tree: a bold root item carrying the pane's
// title, group items under it and leaf items under the groups.

#include <QString>
#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;

class CGroupedTreePane : public QWidget {
    Q_OBJECT
public:
    // Deletes every item and inserts the bold root item with the title.
    void ResetTree();
    // With updateRoot the root item shows the new title at once.
    void SetTitle(const QString& title, bool updateRoot);
    QString GetTitle() const { return m_strTitle; }

    QTreeWidget* Tree() const { return m_pTree; }
    QTreeWidgetItem* RootItem() const { return m_pRoot; }

protected:
    CGroupedTreePane(QWidget* parent, const QString& treeName, const QString& title);

    // Under the root (made first when missing), finds the group item or
    // inserts it, then appends the leaf item.
    QTreeWidgetItem* AddGroupedItem(const QString& group, const QString& leaf);

private:
    QString m_strTitle;
    QTreeWidgetItem* m_pRoot = nullptr;
    QTreeWidget* m_pTree;
};
