/*
 * Keeps a capped list of absolute file paths, newest at index 0, and moves it to and from the
 * application profile, one numbered entry per slot. Add and Remove change only the list in memory;
 * ReadList replaces it from the profile and WriteList stores it back.
 */
#include "platform/docviewgui/RecentFileList.h"

#include "platform/registry/AppProfile.h"

#include <QFileInfo>

CRecentFileList::CRecentFileList(int nSize, QString section, QString entryFormat)
    : m_nSize(nSize), m_strSection(std::move(section)), m_strEntryFormat(std::move(entryFormat))
{
}

void CRecentFileList::Add(const QString& path)
{
    if (path.isEmpty())
        return;
    // Making the path absolute first lets two spellings of the same file become one entry; with
    // size 4, adding a path that is already third moves it to the front and the list keeps 4.
    const QString full = QFileInfo(path).absoluteFilePath();
    m_Files.removeAll(full);
    m_Files.prepend(full);
    while (m_Files.size() > m_nSize)
        m_Files.removeLast();
}

void CRecentFileList::Remove(int index)
{
    if (index >= 0 && index < m_Files.size())
        m_Files.removeAt(index);
}

void CRecentFileList::ReadList(const CAppProfile& profile)
{
    m_Files.clear();
    for (int i = 0; i < m_nSize; ++i) {
        // Entry names are the format filled with the 1-based slot number, so with "File%1" slot 0
        // reads "File1"; empty entries are skipped, so a gap in the profile closes up.
        const QString entry = profile.GetProfileString(m_strSection, m_strEntryFormat.arg(i + 1));
        if (!entry.isEmpty())
            m_Files.append(entry);
    }
}

void CRecentFileList::WriteList(CAppProfile& profile) const
{
    for (int i = 0; i < m_nSize; ++i) {
        const QString entry = m_strEntryFormat.arg(i + 1);
        // Slots past the list's end are deleted, so a list that shrank leaves no older entries
        // behind in the profile.
        if (i < m_Files.size())
            profile.WriteProfileString(m_strSection, entry, m_Files.at(i));
        else
            profile.DeleteProfileEntry(m_strSection, entry);
    }
}
