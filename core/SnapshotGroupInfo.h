#pragma once
// A named group of snapshots, kept in the document in creation order. A serial class.

#include "core/SnapshotInfo.h"

#include <QString>

#include <memory>
#include <vector>

class CSnapshotGroupInfo : public CObject {
    DECLARE_SERIAL(CSnapshotGroupInfo)

public:
    CSnapshotGroupInfo();
    ~CSnapshotGroupInfo() override;

    // Record: string GroupName, object array Snapshots.
    void Serialize(CArchive& ar) override;

    // The first snapshot of exactly this name, or null.
    CSnapshotInfo* FindSnapshot(const QString& snapshotName) const;

    QString GroupName;
    std::vector<std::unique_ptr<CSnapshotInfo>> Snapshots;
};
