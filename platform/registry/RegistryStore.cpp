/*
 * Keeps each of the three hives as an in-memory tree of Nodes loaded from a text file, and writes
 * the whole tree back after changes. WithHive is the single entry point: it locks the hive's
 * mutex, reloads the file when its path or stat stamp changed, and runs the caller's function on
 * the root. For writes it also holds an flock on a sibling .lock file while saving. While any
 * batch is open, writes only mark hives dirty and keep their file locks, and the last EndBatch
 * saves them.
 */
#include "platform/registry/RegistryStore.h"

#include "platform/savefile/RegularFile.h"
#include "platform/savefile/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <utility>

namespace tvreg {

// ---- nodes ------------------------------------------------------------------------

Node::~Node()
{
    // Destroys the subtree without recursion. Children are moved into a work list, and each popped
    // node hands its own children over before it is freed, so a very deep tree uses heap, not
    // stack.
    std::vector<std::unique_ptr<Node>> doomed;
    for (auto& [key, child] : children)
        doomed.push_back(std::move(child));
    children.clear();
    while (!doomed.empty()) {
        std::unique_ptr<Node> n = std::move(doomed.back());
        doomed.pop_back();
        for (auto& [key, child] : n->children)
            doomed.push_back(std::move(child));
        n->children.clear();
    }
}

Node* Node::Child(const QString& n) const
{
    // Children are keyed by the upper-cased name, which makes lookup case-insensitive: "software"
    // and "SOFTWARE" find the same node.
    auto it = children.find(n.toUpper());
    return it == children.end() ? nullptr : it->second.get();
}

Node* Node::AddChild(const QString& n)
{
    // An existing child is returned unchanged and keeps its first name's case, so AddChild("Foo")
    // then AddChild("FOO") yields one node named "Foo".
    auto& slot = children[n.toUpper()];
    if (!slot) {
        slot = std::make_unique<Node>();
        slot->name = n;
    }
    return slot.get();
}

int Node::ValueIndex(const QString& n) const
{
    // A linear case-insensitive scan in insertion order; -1 when the name is absent.
    for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i].first.compare(n, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

KeyPath Resolve(HiveId hive, const QStringList& base, const QString& subKey)
{
    KeyPath p;
    p.hive = hive;
    p.segments = base;
    // Empty segments from doubled or trailing separators are dropped.
    for (const QString& s : subKey.split(u'\\', Qt::SkipEmptyParts))
        p.segments.append(s);
    // Software\Classes as the first two segments of the full path, base included, moves the path
    // into the classes hive. Resolve(User, {}, "Software\Classes\.txt") gives hive Classes with
    // segments {".txt"}. Later occurrences, and paths already in Classes, are left alone.
    if (hive != HiveId::Classes && p.segments.size() >= 2
        && p.segments[0].compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0
        && p.segments[1].compare(QLatin1String("Classes"), Qt::CaseInsensitive) == 0) {
        p.hive = HiveId::Classes;
        p.segments.erase(p.segments.begin(), p.segments.begin() + 2);
    }
    return p;
}

// ---- file format --------------------------------------------------------------------
//
//   TVREG 1
//   K<TAB>path                       a key (path below the root, "\"-separated)
//   V<TAB>name<TAB>type<TAB>data     a value of the last key ("" name = default)
//   E                                end of data
// Texts are UTF-8 with '%', tab, line breaks and other control characters
// written as %XX, and unpaired surrogates as %uXXXX.

namespace {
const QByteArray kHeader = "TVREG 1";

QByteArray Encode(const QString& s)
{
    QByteArray out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        // Escaping '%' keeps decoding unambiguous, and escaping control characters keeps tab and
        // newline from breaking fields or lines. "a%b" becomes "a%25b", and a tab becomes "%09".
        if (c == u'%' || c < 0x20 || c == 0x7F) {
            out += '%';
            out += QByteArray::number(c, 16).rightJustified(2, '0').toUpper();
        } else if (QChar::isHighSurrogate(c) && i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode())) {
            out += QString(s.mid(i, 2)).toUtf8();
            ++i;
        } else if (QChar::isSurrogate(c)) {
            out += "%u";
            out += QByteArray::number(c, 16).rightJustified(4, '0').toUpper();
        } else {
            out += QString(QChar(c)).toUtf8();
        }
    }
    return out;
}

bool Decode(const QByteArray& in, QString& out)
{
    QString s;
    QByteArray run;
    // Plain bytes collect in run and are decoded as UTF-8 together, so a multi-byte character is
    // never split. An escape flushes the run first to keep the text in order.
    auto flush = [&] {
        if (!run.isEmpty()) {
            s += QString::fromUtf8(run);
            run.clear();
        }
    };
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c != '%') {
            run += c;
            continue;
        }
        flush();
        // "%uXXXX" holds one UTF-16 unit, "%XX" one character below 256.
        const bool wide = i + 1 < in.size() && in[i + 1] == 'u';
        const qsizetype start = i + (wide ? 2 : 1);
        const qsizetype digits = wide ? 4 : 2;
        // A truncated or non-hex escape fails the whole field, and Parse then counts the line as
        // damaged.
        if (start + digits > in.size())
            return false;
        bool ok = false;
        const uint v = in.mid(start, digits).toUInt(&ok, 16);
        if (!ok)
            return false;
        s += QChar(static_cast<char16_t>(v));
        i = start + digits - 1;
    }
    flush();
    out = s;
    return true;
}

const char* TypeName(DWORD type)
{
    switch (type) {
    case REG_SZ:
        return "sz";
    case REG_EXPAND_SZ:
        return "expand";
    case REG_BINARY:
        return "binary";
    case REG_DWORD:
        return "dword";
    case REG_MULTI_SZ:
        return "multi";
    case REG_QWORD:
        return "qword";
    default:
        // Unknown types are written as "none", so after a reload they come back as REG_NONE with
        // their bytes.
        return "none";
    }
}

// Writes one line per value, with fields split by tab. Numbers are decimal, binary and REG_NONE
// data are hex, and a multi-string takes one field per string.
void WriteValues(const Node& node, QByteArray& out)
{
    for (const auto& [name, v] : node.values) {
        out += "V\t" + Encode(name) + '\t' + TypeName(v.type) + '\t';
        switch (v.type) {
        case REG_SZ:
        case REG_EXPAND_SZ:
            out += Encode(v.text);
            break;
        case REG_DWORD:
        case REG_QWORD:
            out += QByteArray::number(v.number);
            break;
        case REG_MULTI_SZ: {
            QList<QByteArray> parts;
            for (const QString& t : v.texts)
                parts.append(Encode(t));
            out += parts.join('\t');
            break;
        }
        default:
            out += v.bytes.toHex();
            break;
        }
        out += '\n';
    }
}

// Keys in depth-first name order, each followed by its values; an explicit stack, since a tree
// made through the API may be deeper than the call stack allows.
void WriteTree(const Node& root, QByteArray& out)
{
    struct Pending {
        const Node* node;
        QByteArray path; // encoded
    };
    // Starts with the root, written as a K line with an empty path.
    std::vector<Pending> stack{{&root, QByteArray()}};
    while (!stack.empty()) {
        Pending p = std::move(stack.back());
        stack.pop_back();
        out += "K\t" + p.path + '\n';
        WriteValues(*p.node, out);
        // Children are pushed in reverse so the smallest name is popped first, giving depth-first
        // order by upper-cased name. Each child's path is its parent's encoded path plus "\" and
        // its encoded name.
        for (auto it = p.node->children.rbegin(); it != p.node->children.rend(); ++it) {
            const QByteArray name = Encode(it->second->name);
            stack.push_back({it->second.get(), p.path.isEmpty() ? name : p.path + '\\' + name});
        }
    }
}

bool ParseValue(const QList<QByteArray>& f, QString& name, RegValue& v)
{
    // f[1] is the name, f[2] the type word, and f[3] onward the data. Every type except "multi"
    // needs exactly four fields.
    if (f.size() < 4 || !Decode(f[1], name))
        return false;
    const QByteArray& t = f[2];
    bool ok = true;
    if (t == "sz" || t == "expand") {
        v.type = t == "sz" ? REG_SZ : REG_EXPAND_SZ;
        ok = f.size() == 4 && Decode(f[3], v.text);
    } else if (t == "dword") {
        v.type = REG_DWORD;
        v.number = f[3].toULongLong(&ok);
        // A dword above 0xFFFFFFFF is refused, so a loaded REG_DWORD's number fits 32 bits.
        ok = ok && f.size() == 4 && v.number <= 0xFFFFFFFFull;
    } else if (t == "qword") {
        v.type = REG_QWORD;
        v.number = f[3].toULongLong(&ok);
        ok = ok && f.size() == 4;
    } else if (t == "multi") {
        v.type = REG_MULTI_SZ;
        for (qsizetype i = 3; i < f.size() && ok; ++i) {
            QString s;
            ok = Decode(f[i], s);
            v.texts.append(s);
        }
        // A single empty field stands for an empty list, matching what WriteValues writes for one.
        if (f.size() == 4 && f[3].isEmpty())
            v.texts.clear();
    } else if (t == "binary" || t == "none") {
        v.type = t == "binary" ? REG_BINARY : REG_NONE;
        // Odd length and non-hex characters are checked here because QByteArray::fromHex would
        // otherwise skip them without error.
        if (f.size() != 4 || f[3].size() % 2)
            return false;
        for (char c : f[3])
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return false;
        v.bytes = QByteArray::fromHex(f[3]);
    } else {
        return false;
    }
    return ok;
}
} // namespace

QByteArray Serialize(const Node& root)
{
    QByteArray out = kHeader + '\n';
    WriteTree(root, out);
    out += "E\n";
    return out;
}

bool Parse(const QByteArray& data, Node& root)
{
    // The header must be the first line; whitespace around it is tolerated.
    const QList<QByteArray> lines = data.split('\n');
    if (lines.isEmpty() || lines[0].trimmed() != kHeader)
        return false;
    // A damaged line is skipped and the rest still read, so that one bad
    // line costs no more than itself; the values of a damaged key line have
    // no key to go to and are skipped with it. Keys and values beyond the
    // size limits are damage too.
    bool whole = true;
    // The key that the following V lines belong to. It is null after a damaged K line, so that
    // key's values count as damage instead of being attached to another key.
    Node* current = nullptr;
    // Value names of the keys read so far (case-folded), so that finding a repeated name costs
    // the same for the last value of a key as for the first.
    QHash<const Node*, QHash<QString, int>> valueIndex;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QByteArray& line = lines[n];
        // Anything after the end marker is ignored. The result is true only if no line before it
        // was damaged.
        if (line == "E")
            return whole;
        const QList<QByteArray> f = line.split('\t');
        if (f[0] == "K") {
            QString path;
            current = nullptr;
            if (f.size() != 2 || !Decode(f[1], path)) {
                whole = false;
                continue;
            }
            const QStringList segments = path.split(u'\\', Qt::SkipEmptyParts);
            bool sane = segments.size() <= kMaxKeyDepth;
            for (qsizetype i = 0; sane && i < segments.size(); ++i)
                sane = segments[i].size() <= kMaxKeyName;
            if (!sane) {
                whole = false;
                continue;
            }
            current = &root;
            // AddChild reuses existing keys, so a repeated K line for the same path adds its
            // values to the same node.
            for (const QString& seg : segments)
                current = current->AddChild(seg);
        } else if (f[0] == "V" && current) {
            QString name;
            RegValue v;
            if (!ParseValue(f, name, v) || name.size() > kMaxValueName) {
                whole = false;
                continue;
            }
            // A node's index is built on first use from the values it already holds, then kept up
            // to date as values are added.
            auto known = valueIndex.find(current);
            if (known == valueIndex.end()) {
                known = valueIndex.insert(current, {});
                for (std::size_t i = 0; i < current->values.size(); ++i)
                    known->insert(current->values[i].first.toCaseFolded(), int(i));
            }
            const QString folded = name.toCaseFolded();
            const auto it = known->constFind(folded);
            // A repeated name replaces the earlier value in place, keeping its position and its
            // first name.
            if (it != known->constEnd()) {
                current->values[static_cast<std::size_t>(*it)].second = v;
            } else if (current->values.size() >= std::size_t(kMaxValuesPerKey)) {
                whole = false;
            } else {
                known->insert(folded, int(current->values.size()));
                current->values.emplace_back(name, v);
            }
        } else {
            // Empty lines, unknown tags, and V lines with no current key all mark the file as
            // damaged.
            whole = false;
        }
    }
    return false; // no end marker: cut short
}

// ---- hives ---------------------------------------------------------------------------

namespace {

// What stat reports about a hive file. A new inode after a rename, or a changed size or time,
// means the file changed on disk. Two missing files compare equal, so a file that is still missing
// isn't reloaded.
struct Stamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long long mtimeNs = 0;
    long long ctimeNs = 0;
    bool operator==(const Stamp&) const = default;
};

Stamp StampOf(const QString& path)
{
    Stamp s;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        s.exists = true;
        s.dev = st.st_dev;
        s.ino = st.st_ino;
        s.size = st.st_size;
        s.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
        s.ctimeNs = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
    }
    return s;
}

QString BaseDir(const char* var, const char* fallback)
{
    const QByteArray v = qgetenv(var);
    // An empty or relative XDG variable is ignored and the home fallback is used, as the XDG base
    // directory rules require.
    if (!v.isEmpty() && QDir::isAbsolutePath(QFile::decodeName(v)))
        return QFile::decodeName(v);
    return QDir::homePath() + QLatin1Char('/') + QLatin1String(fallback);
}

struct Hive {
    // Recursive, so a callback run by WithHive may call into the same hive again on the same
    // thread.
    std::recursive_mutex mutex;
    QString loadedPath;
    Stamp stamp;
    bool loaded = false;
    Node root;
    // The flock descriptor of the hive's .lock file; -1 when no lock is held.
    int lockFd = -1;
    bool batchLock = false;  // the file lock is held until the batch ends
    bool dirty = false;
    bool unreadable = false;  // the file exists but can't be read: never write over it
    QString damagedCopy;      // where a damaged file was kept, until it is taken
};

// One per HiveId, indexed by its integer value.
Hive g_hives[3];
thread_local int t_batchDepth = 0;
std::mutex g_batchMutex;
int g_batchDepth = 0;  // batches of all threads

// Keeps the bytes of a damaged file beside it before anything may overwrite
// it, unless an identical copy is already there. The copy's path; empty when
// none could be kept.
QString KeepDamagedCopy(const QString& path, const QByteArray& data)
{
    for (int i = 0; i < 100; ++i) {
        const QString copy = path + QStringLiteral(".damaged") + (i ? QStringLiteral(".%1").arg(i) : QString());
        QFile f(copy);
        if (f.exists()) {
            if (f.open(QIODevice::ReadOnly) && f.readAll() == data)
                return copy;
            continue;
        }
        // A partly written copy is removed so it can't later pass for a complete one.
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.flush()) {
            f.close();
            f.remove();
            qWarning("Registry file %s is damaged; no copy of it could be kept", qPrintable(path));
            return QString();
        }
        f.close();
        qWarning("Registry file %s is damaged; kept a copy as %s", qPrintable(path), qPrintable(copy));
        return copy;
    }
    return QString();
}

void Load(Hive& h, const QString& path)
{
    // State is reset before reading, so a missing or refused file yields an empty tree. A missing
    // file is not marked unreadable, so the first write creates it.
    h.root = Node();
    h.loadedPath = path;
    h.loaded = true;
    h.unreadable = false;
    h.stamp = StampOf(path);
    if (!h.stamp.exists)
        return;
    // Only a regular file within the bound: a FIFO, a device or a kernel file in its place
    // would hold the program or take its memory. Such a file is never written over.
    QByteArray data;
    switch (ReadRegularFile(path, kMaxHiveBytes, &data)) {
    case RegularFileResult::Read:
        break;
    case RegularFileResult::Missing:
        return;
    case RegularFileResult::Refused:
        qWarning("Registry file %s is not a regular file of at most %lld bytes; it is not used",
                 qPrintable(path), static_cast<long long>(kMaxHiveBytes));
        h.unreadable = true;
        return;
    case RegularFileResult::Unreadable:
        qWarning("Registry file %s can't be read", qPrintable(path));
        h.unreadable = true;
        return;
    }
    // Even a damaged file leaves in root every line Parse could read. damagedCopy is replaced only
    // when a copy was kept.
    if (!Parse(data, h.root)) {
        const QString copy = KeepDamagedCopy(path, data);
        if (!copy.isEmpty())
            h.damagedCopy = copy;
    }
}

void Refresh(Hive& h, const QString& path)
{
    // Reloads on first use, when the path changed along with the environment, and when stat shows
    // the file changed.
    if (!h.loaded || h.loadedPath != path || StampOf(path) != h.stamp)
        Load(h, path);
}

bool TakeFileLock(Hive& h, const QString& path)
{
    if (h.lockFd >= 0)
        return true;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The lock lives on a separate file because the hive file is replaced by rename, which would
    // leave a lock on it stuck on the old inode. O_CLOEXEC keeps child processes from inheriting
    // the descriptor.
    const int fd = ::open(QFile::encodeName(path + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Blocks until other processes release the lock. An interrupting signal makes it retry; any
    // other error gives up.
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd);
            return false;
        }
    }
    h.lockFd = fd;
    return true;
}

void DropFileLock(Hive& h)
{
    if (h.lockFd >= 0) {
        ::flock(h.lockFd, LOCK_UN);
        ::close(h.lockFd);
        h.lockFd = -1;
    }
}

bool Save(Hive& h)
{
    QDir().mkpath(QFileInfo(h.loadedPath).absolutePath());
    // Every byte is checked on its way to the disk: a full disk fails the save and keeps the
    // old file, never leaves it cut short.
    CSaveFile f(h.loadedPath);
    // On failure dirty stays set, and the caller marks the hive for reloading.
    if (!f.Open() || !f.Commit(Serialize(h.root)))
        return false;
    // The new stamp keeps the next Refresh from rereading this process's own write.
    h.stamp = StampOf(h.loadedPath);
    h.dirty = false;
    return true;
}

} // namespace

QString HiveFile(HiveId hive)
{
    switch (hive) {
    case HiveId::User:
        // Evaluated on every call, so changing the XDG variables switches files at the next
        // access.
        return BaseDir("XDG_CONFIG_HOME", ".config") + QStringLiteral("/tarvelin/registry/user.reg");
    case HiveId::Classes:
        return BaseDir("XDG_DATA_HOME", ".local/share") + QStringLiteral("/tarvelin/registry/classes.reg");
    case HiveId::Machine:
        return BaseDir("XDG_DATA_HOME", ".local/share") + QStringLiteral("/tarvelin/registry/machine.reg");
    }
    return QString();
}

LONG WithHive(HiveId id, bool write, const std::function<LONG(Node& root)>& fn)
{
    Hive& h = g_hives[static_cast<int>(id)];
    std::lock_guard<std::recursive_mutex> lock(h.mutex);
    const QString path = HiveFile(id);
    // Reads take no file lock. While a batch holds this hive the tree is ahead of the file, so it
    // isn't reloaded.
    if (!write) {
        if (!h.batchLock)
            Refresh(h, path);
        return fn(h.root);
    }
    // A batch may already hold the lock; only a lock taken here is released here.
    const bool ownLock = h.lockFd < 0;
    if (ownLock && !TakeFileLock(h, path))
        return ERROR_CANTWRITE;
    // Refreshing while holding the file lock applies the change to the latest file contents, so
    // writers in other processes don't lose each other's changes.
    if (!h.batchLock || h.loadedPath != path)
        Refresh(h, path);
    // A refused or unreadable file is never written over.
    if (h.unreadable) {
        if (ownLock)
            DropFileLock(h);
        return ERROR_ACCESS_DENIED;
    }
    const LONG result = fn(h.root);
    // Only success marks the hive dirty. A create that found every key returns its internal code
    // and so causes no save.
    if (result == ERROR_SUCCESS)
        h.dirty = true;
    {
        std::lock_guard<std::mutex> b(g_batchMutex);
        // A batch open in any thread defers the save. The hive stays dirty and locked until the
        // last EndBatch.
        if (g_batchDepth > 0) {
            // Kept until the last batch ends, with the file lock held meanwhile.
            h.batchLock = true;
            return result;
        }
    }
    LONG saved = result;
    if (h.dirty && !Save(h)) {
        qWarning("Registry file %s can't be written", qPrintable(h.loadedPath));
        h.loaded = false;  // read the file again: memory no longer matches it
        saved = ERROR_CANTWRITE;
    }
    if (ownLock)
        DropFileLock(h);
    return saved;
}

bool IsRefused(HiveId id)
{
    Hive& h = g_hives[static_cast<int>(id)];
    std::lock_guard<std::recursive_mutex> lock(h.mutex);
    const QString path = HiveFile(id);
    if (!h.batchLock)
        Refresh(h, path);
    return h.unreadable;
}

QString TakeDamagedCopy(HiveId id)
{
    Hive& h = g_hives[static_cast<int>(id)];
    std::lock_guard<std::recursive_mutex> lock(h.mutex);
    if (!h.batchLock)
        Refresh(h, HiveFile(id));
    // Handed out once: the stored path is cleared as it is returned.
    return std::exchange(h.damagedCopy, QString());
}

void BeginBatch()
{
    // The per-thread count needs no mutex.
    ++t_batchDepth;
    std::lock_guard<std::mutex> b(g_batchMutex);
    ++g_batchDepth;
}

void EndBatch()
{
    // An EndBatch with no matching BeginBatch on this thread is ignored, so it can't end other
    // threads' batches.
    if (t_batchDepth == 0)
        return;
    --t_batchDepth;
    {
        std::lock_guard<std::mutex> b(g_batchMutex);
        // Only the last batch across all threads saves.
        if (--g_batchDepth > 0)
            return;
    }
    // Only hives written during the batch have batchLock set. Each is saved if changed, and its
    // file lock is released.
    for (Hive& h : g_hives) {
        std::lock_guard<std::recursive_mutex> lock(h.mutex);
        if (!h.batchLock)
            continue;
        if (h.dirty && !Save(h)) {
            qWarning("Registry file %s can't be written", qPrintable(h.loadedPath));
            h.loaded = false;
        }
        h.batchLock = false;
        DropFileLock(h);
    }
}

void ResetCache()
{
    for (Hive& h : g_hives) {
        std::lock_guard<std::recursive_mutex> lock(h.mutex);
        // A hive held by a batch keeps its unsaved tree and its lock.
        if (h.batchLock)
            continue;
        h.loaded = false;
        h.root = Node();
        h.loadedPath.clear();
        h.damagedCopy.clear();
    }
}

} // namespace tvreg
