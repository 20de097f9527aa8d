#include "shell/ExperimentListView.h"

#include <QStyle>

CExperimentListView::CExperimentListView(QWidget* parent)
    : CGroupedTreePane(parent, QStringLiteral("ExperimentTree"), QStringLiteral("Experiment List | Properties"), 2)
{
    // Group, experiment, selected experiment (also the root's image).
    Tree()->SetImageList({style()->standardIcon(QStyle::SP_DirIcon), style()->standardIcon(QStyle::SP_FileIcon),
                          style()->standardIcon(QStyle::SP_DirOpenIcon)});
    Tree()->m_nGroupImage = 0;
    Tree()->m_nChildImage = 1;
    Tree()->m_nChildSelectedImage = 2;
    ResetTree();
}
