#pragma once
// The "Experiment View" pane: a tree with a root item and the experiment
// groups and experiments of the add-in that owns the selected experiment.
// The add-in side (filling, events) comes with the experiment tree object;
// the pane here keeps the tree and its title.

#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;

class CExperimentListView : public QWidget {
    Q_OBJECT
public:
    explicit CExperimentListView(QWidget* parent = nullptr);

    // Deletes every item and inserts the root item anew from the title.
    void ResetTree();
    // With redraw the root item shows the new title at once.
    void SetTitle(const QString& title, bool redraw);
    QString GetTitle() const { return m_strTitle; }
    // Under the root, finds the group item or inserts it, then appends the experiment.
    void AddExperimentItem(const QString& group, const QString& experiment);

    QTreeWidget* Tree() const { return m_pTree; }
    QTreeWidgetItem* RootItem() const { return m_pRoot; }
    int32_t SessionID() const { return m_nSessionID; }
    void SetSessionID(int32_t id) { m_nSessionID = id; }

private:
    QTreeWidgetItem* m_pRoot = nullptr;
    QString m_strTitle = QStringLiteral("Experiment List | Properties");
    int32_t m_nSessionID = -1;
    QTreeWidget* m_pTree;
};
