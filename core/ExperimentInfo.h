#pragma once
// The experiment list: one global array of entries from which the ribbon's
// experiment combo box is filled and through which a run learns who owns the
// selected experiment. Built at start-up (CSimulationManager::BuildExperimentList)
// and extended by add-ins.

#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class CExperimentInfo {
public:
    QString ExperimentName;
    // -2 the placeholder entry, -1 a built-in experiment, 0 and above the owning add-in.
    int32_t SessionID = -1;
    // 0 for the experiments of an add-in whose ribbon controls are not loaded.
    int32_t Listed = 1;
};

// The entries live for the whole process: emptying the list only empties the
// array, so pointers handed out (combo-box item data) stay valid.
class CExperimentList {
public:
    CExperimentList() = default;
    CExperimentList(const CExperimentList&) = delete;
    CExperimentList& operator=(const CExperimentList&) = delete;

    // Takes ownership and appends; returns the index.
    int Add(CExperimentInfo* entry);
    // Makes and appends an entry; returns it.
    CExperimentInfo* Add(const QString& name, int32_t sessionId);
    void RemoveAll();

    int GetSize() const;
    int GetCount() const { return GetSize(); }
    // Null outside 0 .. size - 1.
    CExperimentInfo* GetAt(int index) const;
    CExperimentInfo* operator[](int index) const { return GetAt(index); }
    // A copy of the array, for callers that walk it while add-ins may append.
    std::vector<CExperimentInfo*> Entries() const;

private:
    mutable std::mutex m_Lock;
    std::vector<CExperimentInfo*> m_Entries;
    std::vector<std::unique_ptr<CExperimentInfo>> m_Owned;
};

extern CExperimentList g_ExperimentList;
