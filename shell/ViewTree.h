#pragma once
// The tree control of the snapshot and experiment list panes. Items carry no
// data of their own: groups and leaves are found by their texts, compared
// exactly (case-sensitive). Images come from the owner's image list by index;
// -1 means no image.

#include <QIcon>
#include <QList>
#include <QTreeWidget>

class CViewTree : public QTreeWidget {
    Q_OBJECT
public:
    // The tree control's expand actions.
    enum ExpandAction { TVE_COLLAPSE = 1, TVE_EXPAND = 2, TVE_TOGGLE = 3 };

    explicit CViewTree(QWidget* parent = nullptr);

    void SetImageList(const QList<QIcon>& images) { m_Images = images; }
    // The image at index, a null icon for -1 or an index past the list.
    QIcon Image(int index) const;

    int m_nGroupImage = -1;
    int m_nChildImage = -1;
    int m_nChildSelectedImage = -1;
    // Whether the user may edit the labels of the items inserted from now on.
    bool m_bEditLabels = false;

    // Appends an item with the label as the last child of parent (a top-level
    // item when parent is null).
    QTreeWidgetItem* InsertItem(const QString& label, int image, int selectedImage, QTreeWidgetItem* parent);
    // The start item when its text equals the label, else its descendants in
    // depth-first order; siblings of the start item are not searched. Null
    // when nothing matches or start is null.
    QTreeWidgetItem* FindItemByText(const QString& label, QTreeWidgetItem* start) const;
    // FindItemByText(label, parent), or a new group item appended to parent.
    QTreeWidgetItem* FindOrInsertItem(const QString& label, QTreeWidgetItem* parent);
    // The group item found or added as by FindOrInsertItem, then a new child
    // item always appended under it.
    QTreeWidgetItem* InsertGroupChildItem(const QString& group, const QString& child, QTreeWidgetItem* parent);
    // Applies an expand action to the item; other codes do nothing.
    static void Expand(QTreeWidgetItem* item, int action);

private:
    QList<QIcon> m_Images;
};
