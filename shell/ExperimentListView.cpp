#include "shell/ExperimentListView.h"

CExperimentListView::CExperimentListView(QWidget* parent)
    : CGroupedTreePane(parent, QStringLiteral("ExperimentTree"), QStringLiteral("Experiment List | Properties"))
{
    ResetTree();
}
