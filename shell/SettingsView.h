#pragma once
// The "File Settings View" pane: the tree of the active document's snapshot
// groups and snapshots under one root item. The snapshot commands come with
// the snapshot pane's own work; the pane here keeps the tree, its title and
// the document it shows.

#include "shell/GroupedTreePane.h"

class CTarvelinDoc;

class CSettingsView : public CGroupedTreePane {
    Q_OBJECT
public:
    explicit CSettingsView(QWidget* parent = nullptr);

    // Refills the tree from the document (none: only the root).
    void LoadFromDocument(CTarvelinDoc* doc);
    // The document whose snapshots the tree shows (not owned).
    CTarvelinDoc* Document() const { return m_pDocument; }
    void ForgetDocument() { m_pDocument = nullptr; }
    // Under the root, finds or inserts the group, then appends the snapshot.
    QTreeWidgetItem* AddSnapshotItem(const QString& group, const QString& snapshot)
    {
        return AddGroupedItem(group, snapshot);
    }
    // The item with that label, searched from the root down, gets the tree's
    // expand action (1 collapse, 2 expand, 3 toggle); nothing when none has it.
    void ExpandItem(const QString& label, int action) { CViewTree::Expand(Tree()->FindItemByText(label, RootItem()), action); }

private:
    CTarvelinDoc* m_pDocument = nullptr;
};
