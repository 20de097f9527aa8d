#pragma once
// The "File Settings View" pane: the tree of the active document's snapshot
// groups and snapshots under one root item. The snapshot commands come with
// the snapshot pane's own work; the pane here keeps the tree, its title and
// the document it shows.

#include <QWidget>

class CTarvelinDoc;
class QTreeWidget;
class QTreeWidgetItem;

class CSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit CSettingsView(QWidget* parent = nullptr);

    // Deletes every item and inserts the bold root item with the title.
    void ResetTree();
    // Refills the tree from the document (none: only the root).
    void LoadFromDocument(CTarvelinDoc* doc);
    // The document whose snapshots the tree shows (not owned).
    CTarvelinDoc* Document() const { return m_pDocument; }
    void ForgetDocument() { m_pDocument = nullptr; }
    void SetTitle(const QString& title, bool updateRoot);
    // Under the root, finds or inserts the group, then appends the snapshot.
    QTreeWidgetItem* AddSnapshotItem(const QString& group, const QString& snapshot);

    QTreeWidget* Tree() const { return m_pTree; }
    QTreeWidgetItem* RootItem() const { return m_pRoot; }

private:
    CTarvelinDoc* m_pDocument = nullptr;
    QString m_strTitle = QStringLiteral("Experiment|Simulation File Snapshots");
    QTreeWidgetItem* m_pRoot = nullptr;
    QTreeWidget* m_pTree;
};
