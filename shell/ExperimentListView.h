#pragma once
// The "Experiment View" pane: a tree with a root item and the experiment
// groups and experiments of the add-in that owns the selected experiment.
// The add-in side (filling, events) comes with the experiment tree object;
// the pane here keeps the tree and its title.

#include "shell/GroupedTreePane.h"

class CExperimentListView : public CGroupedTreePane {
    Q_OBJECT
public:
    explicit CExperimentListView(QWidget* parent = nullptr);

    // Under the root, finds the group item or inserts it, then appends the experiment.
    void AddExperimentItem(const QString& group, const QString& experiment) { AddGroupedItem(group, experiment); }

    int32_t SessionID() const { return m_nSessionID; }
    void SetSessionID(int32_t id) { m_nSessionID = id; }

private:
    int32_t m_nSessionID = -1;
};
