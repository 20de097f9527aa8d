#include "shell/SettingsView.h"

#include "core/SnapshotGroupInfo.h"
#include "core/SnapshotInfo.h"
#include "core/TarvelinDoc.h"

#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

CSettingsView::CSettingsView(QWidget* parent) : QWidget(parent), m_pTree(new QTreeWidget(this))
{
    m_pTree->setObjectName(QStringLiteral("SnapshotTree"));
    m_pTree->setHeaderHidden(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_pTree);
}

void CSettingsView::ResetTree()
{
    m_pTree->clear();
    m_pRoot = new QTreeWidgetItem(m_pTree, QStringList{m_strTitle});
    QFont bold = m_pRoot->font(0);
    bold.setBold(true);
    m_pRoot->setFont(0, bold);
    m_pRoot->setIcon(0, style()->standardIcon(QStyle::SP_DirOpenIcon));
}

void CSettingsView::SetTitle(const QString& title, bool updateRoot)
{
    m_strTitle = title;
    if (updateRoot && m_pRoot)
        m_pRoot->setText(0, title);
}

QTreeWidgetItem* CSettingsView::AddSnapshotItem(const QString& group, const QString& snapshot)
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
    auto* item = new QTreeWidgetItem(groupItem, QStringList{snapshot});
    item->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
    return item;
}

void CSettingsView::LoadFromDocument(CTarvelinDoc* doc)
{
    ResetTree();
    m_pDocument = doc;
    if (!doc)
        return;
    for (const auto& group : doc->SnapshotGroups)
        for (const auto& snapshot : group->Snapshots)
            AddSnapshotItem(group->GroupName, snapshot->SnapshotName)->parent()->setExpanded(true);
    m_pRoot->setExpanded(true);
}
