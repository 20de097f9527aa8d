/*
 * Keeps the global experiment list under one mutex. Add stores each entry in m_Owned as well as in
 * the visible list and returns its new index. RemoveAll clears only the visible list, so removed
 * entries stay in m_Owned.
 */
#include "core/ExperimentInfo.h"

CExperimentList g_ExperimentList;

int CExperimentList::Add(CExperimentInfo* entry)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Owned.emplace_back(entry);
    m_Entries.push_back(entry);
    return static_cast<int>(m_Entries.size()) - 1;
}

CExperimentInfo* CExperimentList::Add(const QString& name, int32_t sessionId)
{
    auto* entry = new CExperimentInfo;
    entry->ExperimentName = name;
    entry->SessionID = sessionId;
    Add(entry);
    return entry;
}

void CExperimentList::RemoveAll()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Entries.clear();
}

int CExperimentList::GetSize() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return static_cast<int>(m_Entries.size());
}

CExperimentInfo* CExperimentList::GetAt(int index) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // An index out of range returns null.
    if (index < 0 || index >= static_cast<int>(m_Entries.size()))
        return nullptr;
    return m_Entries[static_cast<size_t>(index)];
}

std::vector<CExperimentInfo*> CExperimentList::Entries() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // The copy is taken under the lock, so callers can walk it without holding the lock.
    return m_Entries;
}
