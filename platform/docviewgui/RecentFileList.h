#pragma once
// The recent-file list: the most recently opened or saved documents, newest
// first, kept in the application profile as section "Recent File List",
// values "File1" ... "FileN".

#include <QString>
#include <QStringList>

class CAppProfile;

class CRecentFileList {
public:
    explicit CRecentFileList(int nSize = 4, QString section = QStringLiteral("Recent File List"),
                             QString entryFormat = QStringLiteral("File%1"));

    int GetSize() const { return m_nSize; }
    // The entry at index (0 = newest), or empty.
    QString operator[](int index) const { return index < m_Files.size() ? m_Files.at(index) : QString(); }
    const QStringList& Files() const { return m_Files; }

    // Puts the path first (removing an earlier entry of the same file).
    void Add(const QString& path);
    void Remove(int index);

    void ReadList(const CAppProfile& profile);
    void WriteList(CAppProfile& profile) const;

private:
    int m_nSize;
    QString m_strSection;
    QString m_strEntryFormat;
    QStringList m_Files;
};
