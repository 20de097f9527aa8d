/*
 * Stores or loads a group's name followed by its snapshot array, and finds a snapshot in the group
 * by its first exact name match.
 */
#include "core/SnapshotGroupInfo.h"

IMPLEMENT_SERIAL(CSnapshotGroupInfo, CObject, 1)

CSnapshotGroupInfo::CSnapshotGroupInfo() = default;

CSnapshotGroupInfo::~CSnapshotGroupInfo() = default;

void CSnapshotGroupInfo::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << GroupName;
    else
        ar >> GroupName;
    // Snapshot records follow in vector order, so loading gives back the creation order.
    SerializeObjectArray(ar, Snapshots);
}

CSnapshotInfo* CSnapshotGroupInfo::FindSnapshot(const QString& snapshotName) const
{
    for (const auto& snapshot : Snapshots)
        if (snapshot->SnapshotName == snapshotName)
            return snapshot.get();
    return nullptr;
}
