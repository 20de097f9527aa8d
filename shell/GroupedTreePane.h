#pragma once
// A docking pane that shows one CViewTree: a bold root item carrying the
// pane's title, group items under it and leaf items under the groups.

#include "shell/ViewTree.h"

#include <QString>
#include <QWidget>

class CGroupedTreePane : public QWidget {
    Q_OBJECT
public:
    // Deletes every item and inserts the bold root item with the title.
    void ResetTree();
    // With updateRoot the root item shows the new title at once.
    void SetTitle(const QString& title, bool updateRoot);
    QString GetTitle() const { return m_strTitle; }

    CViewTree* Tree() const { return m_pTree; }
    QTreeWidgetItem* RootItem() const { return m_pRoot; }

    // The toolbar across the top at the height it asks for, the tree below
    // it inset by one pixel on every side.
    void AdjustLayout();

protected:
    // rootImage: the root item's image (normal and selected) in the tree's list.
    CGroupedTreePane(QWidget* parent, const QString& treeName, const QString& title, int rootImage);

    // Under the root (made first when missing), finds the group item or
    // inserts it, then appends the leaf item.
    QTreeWidgetItem* AddGroupedItem(const QString& group, const QString& leaf);
    // The pane's toolbar (a child of the pane), laid out above the tree.
    void SetToolBar(QWidget* toolBar);

    void resizeEvent(QResizeEvent* event) override;
    // A one-pixel frame round the tree in the button-shadow colour.
    void paintEvent(QPaintEvent* event) override;
    // The focus goes on to the tree.
    void focusInEvent(QFocusEvent* event) override;

private:
    QString m_strTitle;
    int m_nRootImage;
    QTreeWidgetItem* m_pRoot = nullptr;
    CViewTree* m_pTree;
    QWidget* m_pToolBar = nullptr;
};
