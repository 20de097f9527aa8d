/*
 * Replaces a file by writing a randomly named hidden copy in the target's own directory, syncing
 * and closing it, and only then renaming it over the target, so a failure at any step leaves the
 * target as it was. Open first removes abandoned copies of earlier saves and then creates the
 * copy; Commit writes it and renames it; Discard and Fail release whatever part of that the object
 * holds. Each live copy is kept under an exclusive flock on a second descriptor, which is how
 * RemoveLeftovers tells a running save's copy from a dead one. Write, sync, close and rename go
 * through one process-wide ISaveFileCalls object that can be swapped.
 */
#include "platform/savefile/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Six characters from a 62-letter alphabet give 62^6, about 5.7e10, names per target; IsTempSuffix
// accepts exactly this shape and RandomSuffix produces it.
constexpr int kSuffixLength = 6;

// The default calls object is built on first use; its methods forward straight to the system
// calls.
ISaveFileCalls& SystemCalls()
{
    static ISaveFileCalls calls;
    return calls;
}

// Set by SetSaveFileCalls and not owned; null selects the system calls. Commit reads it once at
// its start, so calls installed during a commit affect only later commits.
ISaveFileCalls* g_calls = nullptr;

ISaveFileCalls& Calls() { return g_calls ? *g_calls : SystemCalls(); }

// Example: for target "a" the prefix is ".a.save-"; ".a.save-x9Qb2k" matches, while
// ".a.save-old.txt" is rejected because its rest has 7 characters including a dot. This keeps
// other files that merely share the prefix out of RemoveLeftovers.
bool IsTempSuffix(QStringView s)
{
    if (s.size() != kSuffixLength)
        return false;
    for (QChar c : s)
        if (!(c.isDigit() || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    return true;
}

QString RandomSuffix()
{
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString s;
    for (int i = 0; i < kSuffixLength; ++i)
        s += QLatin1Char(kChars[QRandomGenerator::global()->bounded(int(sizeof(kChars) - 1))]);
    return s;
}

} // namespace

ssize_t ISaveFileCalls::Write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
int ISaveFileCalls::DataSync(int fd) { return ::fdatasync(fd); }
int ISaveFileCalls::Close(int fd) { return ::close(fd); }
int ISaveFileCalls::Rename(const char* from, const char* to) { return ::rename(from, to); }

void SetSaveFileCalls(ISaveFileCalls* calls) { g_calls = calls; }

CSaveFile::CSaveFile(const QString& path)
{
    // Saving through a link replaces the file it points to, not the link.
    const QFileInfo info(path);
    // Made absolute once, so later directory lookups don't depend on the working directory at save
    // time.
    m_Target = info.absoluteFilePath();
    if (info.isSymLink()) {
        const QString canonical = info.canonicalFilePath();
        // canonicalFilePath follows every link in a chain but is empty when the final file doesn't
        // exist; symLinkTarget then gives the path the link names, so the save creates that file.
        m_Target = canonical.isEmpty() ? info.symLinkTarget() : canonical;
    }
}

CSaveFile::~CSaveFile() { Discard(); }

QString CSaveFile::TempPrefix(const QString& fileName)
{
    // Example: "notes.txt" gives ".notes.txt.save-", and a copy then is named like
    // ".notes.txt.save-k3Zq9A".
    return QLatin1Char('.') + fileName + QStringLiteral(".save-");
}

void CSaveFile::RemoveLeftovers() const
{
    const QFileInfo target(m_Target);
    const QString prefix = TempPrefix(target.fileName());
    const QDir dir = target.absoluteDir();
    // Hidden is required because every copy's name starts with a dot.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.startsWith(prefix) || !IsTempSuffix(QStringView(name).mid(prefix.size())))
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        // O_NOFOLLOW refuses a link placed under a copy's name, and O_NONBLOCK keeps the open from
        // waiting on a FIFO.
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A save in progress holds its copy locked; an unlocked copy belongs to a save that died.
        struct stat open {}, now {};
        // A copy is unlinked only if it is a regular file of the effective user, nobody holds its
        // flock, and lstat after locking still shows the same device and inode at that name; a
        // file that replaced the name after the open is left alone.
        if (::fstat(fd, &open) == 0 && S_ISREG(open.st_mode) && open.st_uid == ::geteuid()
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.constData(), &now) == 0
            && now.st_dev == open.st_dev && now.st_ino == open.st_ino)
            ::unlink(path.constData());
        ::close(fd);
    }
}

bool CSaveFile::Open()
{
    // An earlier copy made by this object is dropped first, so calling Open twice never leaves two
    // copies behind.
    Discard();
    m_Error.clear();
    RemoveLeftovers();
    const QFileInfo target(m_Target);
    const QString base = target.absoluteDir().filePath(TempPrefix(target.fileName()));
    // Up to 100 random names are tried: EEXIST just means the name is taken, and any other open
    // error ends Open at once. O_EXCL makes creation fail instead of reusing an existing file;
    // mode 0666 is reduced by the umask.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString temp = base + RandomSuffix();
        const QByteArray native = QFile::encodeName(temp);
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            const int err = errno;
            if (err == EEXIST)
                continue;
            return Fail(QStringLiteral("cannot create %1").arg(temp), err);
        }
        // The lock marks the copy as in use for the whole save (see RemoveLeftovers); it is
        // taken on a descriptor of its own so that it outlasts the close before the rename.
        const int lockFd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        // A failed lock means another process holds the file, and an st_nlink of 0 means the name
        // was unlinked after our create; either way this inode is no longer the copy under that
        // name.
        if (lockFd < 0 || ::flock(lockFd, LOCK_EX | LOCK_NB) != 0 || ::fstat(lockFd, &st) != 0 || st.st_nlink == 0) {
            // Another save's clean-up took it between our create and our lock: make another.
            if (lockFd >= 0)
                ::close(lockFd);
            ::close(fd);
            continue;
        }
        // From here until Commit or Discard, m_Fd, m_LockFd and m_TempPath are all set together.
        m_Fd = fd;
        m_LockFd = lockFd;
        m_TempPath = temp;
        struct stat old {};
        // Copies the target's permission bits, set-id and sticky bits included, onto the copy; a
        // new target keeps the mode open gave it.
        if (::stat(QFile::encodeName(m_Target).constData(), &old) == 0)
            ::fchmod(fd, old.st_mode & 07777);
        return true;
    }
    return Fail(QStringLiteral("cannot create a temporary file beside %1").arg(m_Target), EEXIST);
}

bool CSaveFile::Commit(const QByteArray& data)
{
    // Commit needs a successful Open first; the error names the target and reports EBADF.
    if (m_Fd < 0)
        return Fail(QStringLiteral("%1 is not open").arg(m_Target), EBADF);
    ISaveFileCalls& calls = Calls();
    const char* p = data.constData();
    size_t left = size_t(data.size());
    // Loops over short writes: a 4096-byte request that returns 1000 advances p by 1000 and
    // retries with 3096 left. EINTR retries the same request, and a zero return is reported as
    // ENOSPC so the loop cannot spin.
    while (left > 0) {
        const ssize_t n = calls.Write(m_Fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            return Fail(QStringLiteral("cannot write %1").arg(m_TempPath), err);
        }
        if (n == 0)
            return Fail(QStringLiteral("cannot write %1").arg(m_TempPath), ENOSPC);
        p += n;
        left -= size_t(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the target renamed to
    // an incomplete file.
    if (calls.DataSync(m_Fd) != 0) {
        const int err = errno;
        return Fail(QStringLiteral("cannot sync %1").arg(m_TempPath), err);
    }
    const int fd = m_Fd;
    // Cleared before closing so that Fail's Discard cannot close this number again after another
    // open may have reused it.
    m_Fd = -1;
    // The descriptor is gone whatever close answers; an error means data may be lost.
    if (calls.Close(fd) != 0) {
        const int err = errno;
        return Fail(QStringLiteral("cannot close %1").arg(m_TempPath), err);
    }
    const QByteArray from = QFile::encodeName(m_TempPath);
    const QByteArray to = QFile::encodeName(m_Target);
    // The lock descriptor is still held here, so another save's RemoveLeftovers can't take the
    // copy between the close above and the rename.
    if (calls.Rename(from.constData(), to.constData()) != 0) {
        const int err = errno;
        return Fail(QStringLiteral("cannot replace %1").arg(m_Target), err);
    }
    // Cleared before the lock is released, so a later Discard or the destructor doesn't unlink
    // that name, which no longer holds the copy.
    m_TempPath.clear();
    ::close(m_LockFd);
    m_LockFd = -1;
    return true;
}

void CSaveFile::Discard()
{
    // Each resource is reset right after its release, so repeated calls, and the destructor after
    // a Commit, do nothing.
    if (m_Fd >= 0) {
        ::close(m_Fd);
        m_Fd = -1;
    }
    if (!m_TempPath.isEmpty()) {
        ::unlink(QFile::encodeName(m_TempPath).constData());
        m_TempPath.clear();
    }
    if (m_LockFd >= 0) {
        ::close(m_LockFd);
        m_LockFd = -1;
    }
}

bool CSaveFile::Fail(const QString& what, int err)
{
    // Example: ENOSPC during a write gives "cannot write /d/.f.save-ab12CD: No space left on
    // device". Always returns false so callers can return its result directly.
    m_Error = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err));
    Discard();
    return false;
}
