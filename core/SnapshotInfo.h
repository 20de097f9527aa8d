#pragma once
// A named snapshot of a group: its own copy of the settings block and of the document's add-in
// settings at the time it was taken. A serial class.

#include "core/PluginData.h"
#include "core/SimulationManager.h"

#include <QString>

#include <memory>
#include <vector>

class CSnapshotInfo : public CObject {
    DECLARE_SERIAL(CSnapshotInfo)

public:
    CSnapshotInfo();
    ~CSnapshotInfo() override;

    // Record: string SnapshotName, the settings block, object array PluginDataList.
    void Serialize(CArchive& ar) override;

    QString SnapshotName;
    CSimulationManager SimulationSettings;
    std::vector<std::unique_ptr<CPluginData>> PluginDataList;
};
