#pragma once
// CRecoveryStore: the recovery folder of the user ($XDG_STATE_HOME/tarvelin/recovery, mode 0700),
// where a running program keeps the automatic copies of its modified documents until they are
// saved or closed. Each program has a session of its own in the folder:
//
//   <session>.lock       locked (flock) for as long as the program runs
//   <session>.index      what to restore: per document its copy, its path and its title, and
//                        the documents to reopen from their own files (written atomically)
//   <session>-<n>.tvl    the automatic copy of one document, in the ordinary document format
//   damaged/             copies that could not be read back, set aside for the user
//
// A session whose lock nobody holds belongs to a program that ended without removing it (a crash,
// a kill, a power loss, or the end of the desktop session): the next program claims it by taking
// its lock, offers its documents and then removes it. A live program's session is never claimed.
//
// Not thread-safe: one thread at a time (the writer thread while the program runs).

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

struct CRecoveryEntry {
    QString CopyName;  // file name in the folder; empty for a document reopened from its file
    QString PathName;  // the user's file; empty for an untitled document
    QString Title;     // the window title the document had

    bool operator==(const CRecoveryEntry&) const = default;
};

// A session left by a program that no longer runs, claimed by this one.
struct CRecoverySession {
    QString Id;
    QList<CRecoveryEntry> Entries;
};

class CRecoveryStore {
public:
    // $XDG_STATE_HOME (default ~/.local/state) + "/tarvelin/recovery".
    static QString DefaultFolder();

    explicit CRecoveryStore(const QString& folder = DefaultFolder());
    // Lets go of every lock; the files stay.
    ~CRecoveryStore();
    CRecoveryStore(const CRecoveryStore&) = delete;
    CRecoveryStore& operator=(const CRecoveryStore&) = delete;

    // Makes the folder (0700) and this program's locked session; false with a reason when not.
    bool Open(QString* error = nullptr);
    bool IsOpen() const { return m_LockFd >= 0; }
    const QString& Folder() const { return m_Folder; }
    const QString& SessionId() const { return m_Session; }
    QString FilePath(const QString& name) const;
    // The copy's file name for a document of this program.
    QString CopyNameFor(int documentKey) const;

    // This program's files. A failed write leaves the earlier file as it was.
    bool WriteCopy(const QString& copyName, const QByteArray& bytes, QString* error = nullptr);
    void RemoveCopy(const QString& copyName);
    // An empty list removes the index.
    bool WriteIndex(const QList<CRecoveryEntry>& entries, QString* error = nullptr);
    // Copies, index and lock: nothing of this program stays.
    void RemoveOwnFiles();

    // Claims the sessions of programs that no longer run and that left something to restore,
    // in the order they were written; their locks stay held until they are removed or released.
    // Sessions left with nothing to restore are removed on the way.
    QList<CRecoverySession> ClaimAbandoned();
    // Moves a copy of a claimed session that can't be read into the folder's "damaged" folder,
    // where no program looks for copies to offer; the user may still salvage it from there. A
    // copy that can't be moved stays and goes with its session.
    void SetAside(const QString& copyName) const;
    QString DamagedFolder() const;

    // Reads a file of the folder whole, without waiting and without following a link: only a
    // regular file of at most limit bytes. False (and bytes empty) for anything else.
    static bool ReadRegularFile(const QString& path, qint64 limit, QByteArray* bytes);

    // Removes a claimed session's files and lets go of it.
    void RemoveSession(const QString& id);

    // The entries of an index file's contents (invalid entries are dropped).
    static QList<CRecoveryEntry> ParseIndex(const QByteArray& data, const QString& sessionId);
    static QByteArray FormatIndex(const QList<CRecoveryEntry>& entries);

private:
    bool MakeFolder(QString* error);
    void RemoveSessionFiles(const QString& id) const;

    QString m_Folder;
    QString m_Session;
    int m_LockFd = -1;
    QHash<QString, int> m_Claimed; // session id -> descriptor holding its lock
};
