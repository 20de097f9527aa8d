#include "shell/RecoveryStore.h"

#include "platform/savefile/SaveFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kLockSuffix = QStringLiteral(".lock");
const QString kIndexSuffix = QStringLiteral(".index");
const QString kCopySuffix = QStringLiteral(".tvl");
const QString kDamagedFolder = QStringLiteral("damaged");
// An index lists a few documents; anything larger was not written by this program.
constexpr qint64 kMaxIndexBytes = 1 << 20;

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

bool IsSessionId(QStringView id)
{
    if (id.size() < 2 || id.size() > 64 || id.front() != u's')
        return false;
    return std::all_of(id.begin(), id.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
    });
}

// "<session>-<n>.tvl" of that session.
bool IsCopyNameOf(const QString& name, const QString& sessionId)
{
    if (!name.startsWith(sessionId + QLatin1Char('-')) || !name.endsWith(kCopySuffix))
        return false;
    const QStringView number = QStringView(name).mid(sessionId.size() + 1,
                                                     name.size() - sessionId.size() - 1 - kCopySuffix.size());
    return !number.isEmpty() && number.size() <= 9
        && std::all_of(number.begin(), number.end(), [](QChar c) { return c.isDigit(); });
}

// The session a file of the folder belongs to; empty for other files.
QString SessionOf(const QString& name)
{
    QString id;
    if (name.endsWith(kLockSuffix))
        id = name.chopped(kLockSuffix.size());
    else if (name.endsWith(kIndexSuffix))
        id = name.chopped(kIndexSuffix.size());
    else if (name.endsWith(kCopySuffix) && name.lastIndexOf(QLatin1Char('-')) > 0)
        id = name.left(name.lastIndexOf(QLatin1Char('-')));
    return IsSessionId(id) ? id : QString();
}

QString Reason(const QString& what, int err)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err));
}

} // namespace

QString CRecoveryStore::DefaultFolder()
{
    QString state = QString::fromLocal8Bit(qgetenv("XDG_STATE_HOME"));
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/tarvelin/recovery");
}

CRecoveryStore::CRecoveryStore(const QString& folder) : m_Folder(QDir::cleanPath(folder)) {}

CRecoveryStore::~CRecoveryStore()
{
    for (int fd : std::as_const(m_Claimed))
        ::close(fd);
    if (m_LockFd >= 0)
        ::close(m_LockFd);
}

QString CRecoveryStore::FilePath(const QString& name) const { return m_Folder + QLatin1Char('/') + name; }

QString CRecoveryStore::CopyNameFor(int documentKey) const
{
    return m_Session + QLatin1Char('-') + QString::number(documentKey) + kCopySuffix;
}

bool CRecoveryStore::MakeFolder(QString* error)
{
    const QFileInfo info(m_Folder);
    QDir().mkpath(info.absolutePath());
    const QByteArray path = Native(m_Folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = Reason(QStringLiteral("cannot create %1").arg(m_Folder), errno);
        return false;
    }
    // Only a folder of our own, never a link to somewhere else, and only we can look into it.
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        if (error)
            *error = QStringLiteral("%1 is not a folder of this user").arg(m_Folder);
        return false;
    }
    if ((st.st_mode & 07777) != 0700)
        ::chmod(path.constData(), 0700);
    return true;
}

bool CRecoveryStore::Open(QString* error)
{
    if (IsOpen())
        return true;
    if (!MakeFolder(error))
        return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString id = QStringLiteral("s%1_%2")
                               .arg(::getpid())
                               .arg(QRandomGenerator::global()->generate() & 0xffffff, 6, 16, QLatin1Char('0'));
        const QString lock = FilePath(id + kLockSuffix);
        if (QFileInfo::exists(lock))
            continue;
        // The lock file comes into place already locked, so a starting program never sees a
        // live session's lock free.
        const QString temp = FilePath(QLatin1Char('.') + id + QStringLiteral(".lock-new"));
        const int fd = ::open(Native(temp).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            if (error)
                *error = Reason(QStringLiteral("cannot create %1").arg(temp), errno);
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::link(Native(temp).constData(), Native(lock).constData()) != 0) {
            const int err = errno;
            ::unlink(Native(temp).constData());
            ::close(fd);
            if (err == EEXIST)
                continue;
            if (error)
                *error = Reason(QStringLiteral("cannot create %1").arg(lock), err);
            return false;
        }
        ::unlink(Native(temp).constData());
        m_LockFd = fd;
        m_Session = id;
        return true;
    }
    if (error)
        *error = QStringLiteral("cannot create a session in %1").arg(m_Folder);
    return false;
}

bool CRecoveryStore::WriteCopy(const QString& copyName, const QByteArray& bytes, QString* error)
{
    CSaveFile file(FilePath(copyName));
    if (!file.Open() || !file.Commit(bytes)) {
        if (error)
            *error = file.ErrorString();
        return false;
    }
    return true;
}

void CRecoveryStore::RemoveCopy(const QString& copyName)
{
    if (IsCopyNameOf(copyName, m_Session))
        QFile::remove(FilePath(copyName));
}

QByteArray CRecoveryStore::FormatIndex(const QList<CRecoveryEntry>& entries)
{
    QJsonArray list;
    for (const CRecoveryEntry& e : entries) {
        QJsonObject o;
        if (!e.CopyName.isEmpty())
            o.insert(QStringLiteral("copy"), e.CopyName);
        o.insert(QStringLiteral("path"), e.PathName);
        o.insert(QStringLiteral("title"), e.Title);
        list.append(o);
    }
    QJsonObject root;
    root.insert(QStringLiteral("documents"), list);
    return QJsonDocument(root).toJson();
}

QList<CRecoveryEntry> CRecoveryStore::ParseIndex(const QByteArray& data, const QString& sessionId)
{
    QList<CRecoveryEntry> entries;
    const QJsonArray list = QJsonDocument::fromJson(data).object().value(QStringLiteral("documents")).toArray();
    for (const QJsonValue& v : list) {
        const QJsonObject o = v.toObject();
        CRecoveryEntry e;
        e.CopyName = o.value(QStringLiteral("copy")).toString();
        e.PathName = o.value(QStringLiteral("path")).toString();
        e.Title = o.value(QStringLiteral("title")).toString();
        // A copy outside this session's names, or a document with neither a copy nor a file, is
        // not one this program wrote.
        if (!e.CopyName.isEmpty() && !IsCopyNameOf(e.CopyName, sessionId))
            continue;
        if (e.CopyName.isEmpty() && e.PathName.isEmpty())
            continue;
        if (!e.PathName.isEmpty() && !QDir::isAbsolutePath(e.PathName))
            continue;
        entries.append(e);
    }
    return entries;
}

bool CRecoveryStore::WriteIndex(const QList<CRecoveryEntry>& entries, QString* error)
{
    const QString path = FilePath(m_Session + kIndexSuffix);
    if (entries.isEmpty()) {
        QFile::remove(path);
        return true;
    }
    CSaveFile file(path);
    if (!file.Open() || !file.Commit(FormatIndex(entries))) {
        if (error)
            *error = file.ErrorString();
        return false;
    }
    return true;
}

void CRecoveryStore::RemoveSessionFiles(const QString& id) const
{
    const QDir dir(m_Folder);
    // Its index first: a copy without an index is never offered.
    QFile::remove(FilePath(id + kIndexSuffix));
    const QString hiddenCopy = QLatin1Char('.') + id + QLatin1Char('-');
    const QString hiddenIndex = QLatin1Char('.') + id + kIndexSuffix + QLatin1Char('.');
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        // Its copies, and what its interrupted saves left beside them.
        if (IsCopyNameOf(name, id) || name.startsWith(hiddenIndex)
            || (name.startsWith(hiddenCopy) && name.contains(kCopySuffix + QStringLiteral(".save-"))))
            QFile::remove(dir.filePath(name));
    }
    QFile::remove(FilePath(id + kLockSuffix));
}

void CRecoveryStore::RemoveOwnFiles()
{
    if (!IsOpen())
        return;
    RemoveSessionFiles(m_Session);
    ::close(m_LockFd);
    m_LockFd = -1;
}

QList<CRecoverySession> CRecoveryStore::ClaimAbandoned()
{
    QList<CRecoverySession> sessions;
    const QDir dir(m_Folder);
    QStringList ids;
    for (const QString& name : dir.entryList(QDir::Files)) {
        const QString id = SessionOf(name);
        if (!id.isEmpty() && id != m_Session && !ids.contains(id) && !m_Claimed.contains(id))
            ids.append(id);
    }
    QList<QPair<QDateTime, CRecoverySession>> found;
    for (const QString& id : std::as_const(ids)) {
        const QByteArray lock = Native(FilePath(id + kLockSuffix));
        const int fd = ::open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            continue;
        struct stat held {}, now {};
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0 || ::lstat(lock.constData(), &now) != 0
            || held.st_ino != now.st_ino || held.st_dev != now.st_dev) {
            // A program that still runs, or one that removed its session just now.
            ::close(fd);
            continue;
        }
        m_Claimed.insert(id, fd);
        CRecoverySession session{id, {}};
        const QString index = FilePath(id + kIndexSuffix);
        QByteArray data;
        if (ReadRegularFile(index, kMaxIndexBytes, &data))
            session.Entries = ParseIndex(data, id);
        if (session.Entries.isEmpty()) {
            RemoveSession(id);
            continue;
        }
        found.append({QFileInfo(index).lastModified(), session});
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& f : std::as_const(found))
        sessions.append(f.second);
    return sessions;
}

bool CRecoveryStore::ReadRegularFile(const QString& path, qint64 limit, QByteArray* bytes)
{
    bytes->clear();
    // Non-blocking: a FIFO would otherwise hold the caller in open() until a writer comes.
    const int fd = ::open(Native(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 && st.st_size <= limit;
    if (ok) {
        bytes->resize(qsizetype(st.st_size));
        qsizetype done = 0;
        while (done < bytes->size()) {
            const ssize_t n = ::read(fd, bytes->data() + done, size_t(bytes->size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        // A file cut short meanwhile is read as far as it goes; one that grew, to its old size.
        bytes->truncate(done);
        ok = done == qsizetype(st.st_size);
    }
    ::close(fd);
    if (!ok)
        bytes->clear();
    return ok;
}

QString CRecoveryStore::DamagedFolder() const { return FilePath(kDamagedFolder); }

void CRecoveryStore::SetAside(const QString& copyName) const
{
    const QString id = SessionOf(copyName);
    if (id.isEmpty() || !m_Claimed.contains(id) || !IsCopyNameOf(copyName, id))
        return;
    const QByteArray folder = Native(DamagedFolder());
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return;
    struct stat st {};
    if (::lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return;
    // rename() moves the entry itself: a link stays a link, a FIFO is never opened.
    ::rename(Native(FilePath(copyName)).constData(), Native(DamagedFolder() + QLatin1Char('/') + copyName).constData());
}

void CRecoveryStore::RemoveSession(const QString& id)
{
    if (!m_Claimed.contains(id))
        return;
    RemoveSessionFiles(id);
    ::close(m_Claimed.take(id));
}
