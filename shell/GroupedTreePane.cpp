#include "shell/GroupedTreePane.h"

#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

CGroupedTreePane::CGroupedTreePane(QWidget* parent, const QString& treeName, const QString& title)
    : QWidget(parent), m_strTitle(title), m_pTree(new QTreeWidget(this))
{
    m_pTree->setObjectName(treeName);
    m_pTree->setHeaderHidden(true);
    m_pTree->setRootIsDecorated(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_pTree);
}

void CGroupedTreePane::ResetTree()
{
    m_pTree->clear();
    m_pRoot = new QTreeWidgetItem(m_pTree, QStringList{m_strTitle});
    QFont bold = m_pRoot->font(0);
    bold.setBold(true);
    m_pRoot->setFont(0, bold);
    m_pRoot->setIcon(0, style()->standardIcon(QStyle::SP_DirOpenIcon));
}

void CGroupedTreePane::SetTitle(const QString& title, bool updateRoot)
{
    m_strTitle = title;
    if (updateRoot && m_pRoot)
        m_pRoot->setText(0, title);
}

QTreeWidgetItem* CGroupedTreePane::AddGroupedItem(const QString& group, const QString& leaf)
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
    auto* item = new QTreeWidgetItem(groupItem, QStringList{leaf});
    item->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
    return item;
}
