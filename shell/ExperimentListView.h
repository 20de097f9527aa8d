#pragma once
// The "Experiment View" pane: a tree with a root item and the experiment
// groups and experiments of the add-in that owns the experiment selected in
// the ribbon, refilled when the experiment tree object asks. Selecting,
// double-clicking, Activate and Reload on an experiment item are reported to
// the add-ins with the pane's session ID.

#include "shell/GroupedTreePane.h"

class QAction;
class QToolBar;

class CExperimentListView : public CGroupedTreePane {
    Q_OBJECT
public:
    explicit CExperimentListView(QWidget* parent = nullptr);

    // Under the root, finds the group item or inserts it, then appends the experiment.
    void AddExperimentItem(const QString& group, const QString& experiment) { AddGroupedItem(group, experiment); }

    // The add-in whose experiments are shown (-1: none yet).
    int32_t SessionID() const { return m_nSessionID; }

    // Refills the tree from the add-in that owns the ribbon's selected experiment.
    void ReloadExperimentList();
    // The item with the text (searched from the root down) and the root get
    // the expand action (1 collapse, 2 expand, 3 toggle).
    void ExpandItem(const QString& group, int action);
    // Selects the experiment under its group when the pane shows that add-in.
    void SelectExperiment(int32_t sessionId, const QString& group, const QString& experiment);

    // Commands 32840 and 32841 of menu 174.
    void OnActivateExperiment();
    void OnReload();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class TreeEvent { Select, DoubleClick, Reload };
    void RaiseExperimentEvent(TreeEvent which);
    void OnContextMenu(const QPoint& viewportPos, bool byMouse, const QPoint& globalPos);

    int32_t m_nSessionID = -1;
    QToolBar* m_pToolBar = nullptr;
};
