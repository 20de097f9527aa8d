/*
 * Serializes a snapshot as its name, then its settings block, then its add-in data, read back in
 * that same order.
 */
#include "core/SnapshotInfo.h"

IMPLEMENT_SERIAL(CSnapshotInfo, CObject, 1)

CSnapshotInfo::CSnapshotInfo() = default;

CSnapshotInfo::~CSnapshotInfo() = default;

void CSnapshotInfo::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << SnapshotName;
    else
        ar >> SnapshotName;
    SimulationSettings.Serialize(ar);
    SerializeObjectArray(ar, PluginDataList);
}
