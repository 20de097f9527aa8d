#include "shell/SettingsView.h"

#include "core/SnapshotGroupInfo.h"
#include "core/SnapshotInfo.h"
#include "core/TarvelinDoc.h"

#include <QTreeWidgetItem>

CSettingsView::CSettingsView(QWidget* parent)
    : CGroupedTreePane(parent, QStringLiteral("SnapshotTree"), QStringLiteral("Experiment|Simulation File Snapshots"), 0)
{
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
    RootItem()->setExpanded(true);
}
