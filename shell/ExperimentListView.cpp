#include "shell/ExperimentListView.h"

#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

CExperimentListView::CExperimentListView(QWidget* parent) : QWidget(parent), m_pTree(new QTreeWidget(this))
{
    m_pTree->setObjectName(QStringLiteral("ExperimentTree"));
    m_pTree->setHeaderHidden(true);
    m_pTree->setRootIsDecorated(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_pTree);
    ResetTree();
}

void CExperimentListView::ResetTree()
{
    m_pTree->clear();
    m_pRoot = new QTreeWidgetItem(m_pTree, QStringList{m_strTitle});
    QFont bold = m_pRoot->font(0);
    bold.setBold(true);
    m_pRoot->setFont(0, bold);
    m_pRoot->setIcon(0, style()->standardIcon(QStyle::SP_DirOpenIcon));
}

void CExperimentListView::SetTitle(const QString& title, bool redraw)
{
    m_strTitle = title;
    if (redraw && m_pRoot)
        m_pRoot->setText(0, title);
}

void CExperimentListView::AddExperimentItem(const QString& group, const QString& experiment)
{
    if (!m_pRoot)
        ResetTree();
    QTreeWidgetItem* groupItem = nullptr;
    for (int i = 0; i < m_pRoot->childCount() && !groupItem; ++i)
        if (m_pRoot->child(i)->text(0) == group)
            groupItem = m_pRoot->child(i);
    if (!groupItem) {
        groupItem = new QTreeWidgetItem(m_pRoot, QStringList{group});
        groupItem->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    }
    auto* item = new QTreeWidgetItem(groupItem, QStringList{experiment});
    item->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
}
