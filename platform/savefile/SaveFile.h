#pragma once
// CSaveFile replaces a file with new contents so that the old file stays as it was unless every
// byte of the new one reached the disk: the data go to a temporary copy beside the file
// (".<name>.save-XXXXXX"), which is written completely, synced and closed with every error
// checked before it is renamed over the file. A save that dies half-way leaves only its
// temporary copy; the next save of the same file removes such copies (those no live save holds).
//
//   CSaveFile file(path);
//   if (!file.Open()) ...            // the temporary copy could not be made
//   if (!file.Commit(bytes)) ...     // nothing replaced; file.ErrorString() tells why
//
// A path that is a symbolic link saves into the file the link points to. An existing file's
// permissions carry over to the new one.

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// The system calls a save makes once the temporary copy is open. Tests install their own to
// make a disk fill up, a write come back short or a sync fail.
class ISaveFileCalls {
public:
    virtual ~ISaveFileCalls() = default;
    virtual ssize_t Write(int fd, const void* data, size_t size);
    virtual int DataSync(int fd);
    virtual int Close(int fd);
    virtual int Rename(const char* from, const char* to);
};

// Installs calls (not owned); null restores the system's.
void SetSaveFileCalls(ISaveFileCalls* calls);

class CSaveFile {
public:
    explicit CSaveFile(const QString& path);
    ~CSaveFile(); // discards the temporary copy unless it was committed
    CSaveFile(const CSaveFile&) = delete;
    CSaveFile& operator=(const CSaveFile&) = delete;

    // Removes leftovers of earlier saves of the file and creates the temporary copy.
    bool Open();
    // Writes data, syncs and closes the copy, then renames it over the file.
    bool Commit(const QByteArray& data);
    // Drops the temporary copy; the file stays as it was.
    void Discard();

    QString ErrorString() const { return m_Error; }
    // The temporary copy's path while it is open (tests).
    QString TempPath() const { return m_TempPath; }

    // The name prefix of this file's temporary copies: ".<name>.save-".
    static QString TempPrefix(const QString& fileName);

private:
    bool Fail(const QString& what, int err);
    void RemoveLeftovers() const;

    QString m_Target;
    QString m_TempPath;
    int m_Fd = -1;
    int m_LockFd = -1;
    QString m_Error;
};
