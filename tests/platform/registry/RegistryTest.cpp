// Registry hives: keys and values, persistence, damaged files, changes made by
// another writer, batches.
#include "platform/registry/RegKey.h"
#include "platform/registry/RegistryStore.h"
#include "platform/savefile/SaveFile.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <random>

namespace {

// Exercises the emulated registry through CRegKey, the tvreg parser and the helper functions.
// Values of each type are saved to a text file per hive and read back after RegistryResetCache
// drops what is in memory. Damaged or oversized files are read as far as they are sound and copied
// aside once, and a hive path that is not a regular file within the size bound is neither read nor
// written. Another process's replacement of the file is picked up and kept by later writes. SetUp
// points XDG_CONFIG_HOME and XDG_DATA_HOME at new temporary folders and resets the cache, and
// ReadFile and WriteFile let a test look at the hive file or replace it directly.
class Registry : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("XDG_CONFIG_HOME", tvtest::NewTempDir(QStringLiteral("config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", tvtest::NewTempDir(QStringLiteral("data")).toLocal8Bit());
        RegistryResetCache();
    }

    static QByteArray ReadFile(const QString& path)
    {
        QFile f(path);
        // A file that cannot be opened yields an empty array rather than a failure, so callers
        // compare it with expected bytes directly.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void WriteFile(const QString& path, const QByteArray& data)
    {
        // The parent folders are made first so a hive file can be planted before the registry has
        // made its folder.
        QDir().mkpath(QFileInfo(path).absolutePath());
        // QSaveFile writes a temporary file and renames it over the target on commit, so the hive
        // is replaced in one step, the way another writer would replace it.
        QSaveFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        ASSERT_TRUE(f.commit());
    }
};

TEST_F(Registry, KeysAndValuesPersistAcrossReads)
{
    {
        CRegKey key;
        DWORD disposition = 0;
        ASSERT_EQ(key.Create(HKEY_CURRENT_USER, QStringLiteral("Software\\Halvory\\Tarvelin\\Workspace"), KEY_ALL_ACCESS,
                             &disposition),
                  ERROR_SUCCESS);
        // The first Create makes the key; the second Create of the same path, below, must report
        // that it opened the existing key instead.
        EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
        EXPECT_EQ(key.SetDWORDValue(QStringLiteral("ApplicationLook"), 216), ERROR_SUCCESS);
        // The empty name is the key's default value; its text holds a tab, a newline, '%' and a
        // non-ASCII letter, and all of them must come back unchanged from the file.
        EXPECT_EQ(key.SetStringValue(QString(), QStringLiteral("default\ttext\nwith % and \u00e9")), ERROR_SUCCESS);
        EXPECT_EQ(key.SetQWORDValue(QStringLiteral("Big"), 0x123456789ULL), ERROR_SUCCESS);
        EXPECT_EQ(key.SetBinaryValue(QStringLiteral("Blob"), QByteArray("\x00\x01\xff", 3)), ERROR_SUCCESS);
        // The empty middle element must come back as an element of its own, not end the list.
        EXPECT_EQ(key.SetMultiStringValue(QStringLiteral("List"), {QStringLiteral("a"), QString(), QStringLiteral("c")}),
                  ERROR_SUCCESS);
        CRegKey again;
        ASSERT_EQ(again.Create(HKEY_CURRENT_USER, QStringLiteral("software\\HALVORY\\Tarvelin\\Workspace"), KEY_ALL_ACCESS,
                               &disposition),
                  ERROR_SUCCESS);
        EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY)) << "names compare without regard to case";
    }
    RegistryResetCache(); // everything below comes from the file

    CRegKey key;
    // The trailing backslash here and the lower-case value name below are both accepted: a final
    // separator is ignored and names ignore case.
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, QStringLiteral("Software\\Halvory\\Tarvelin\\Workspace\\")), ERROR_SUCCESS);
    DWORD look = 0;
    EXPECT_EQ(key.QueryDWORDValue(QStringLiteral("applicationlook"), look), ERROR_SUCCESS);
    EXPECT_EQ(look, 216u);
    QString text;
    EXPECT_EQ(key.QueryStringValue(QString(), text), ERROR_SUCCESS);
    EXPECT_EQ(text, QStringLiteral("default\ttext\nwith % and \u00e9"));
    ULONGLONG big = 0;
    EXPECT_EQ(key.QueryQWORDValue(QStringLiteral("Big"), big), ERROR_SUCCESS);
    EXPECT_EQ(big, 0x123456789ULL);
    QByteArray blob;
    EXPECT_EQ(key.QueryBinaryValue(QStringLiteral("Blob"), blob), ERROR_SUCCESS);
    EXPECT_EQ(blob, QByteArray("\x00\x01\xff", 3));
    QStringList list;
    EXPECT_EQ(key.QueryMultiStringValue(QStringLiteral("List"), list), ERROR_SUCCESS);
    EXPECT_EQ(list, (QStringList{QStringLiteral("a"), QString(), QStringLiteral("c")}));
    // Reading the DWORD as a string fails with ERROR_INVALID_DATA instead of converting it, which
    // shows the value's type also came back from the file.
    EXPECT_EQ(key.QueryStringValue(QStringLiteral("ApplicationLook"), text), ERROR_INVALID_DATA) << "type is kept";
    EXPECT_EQ(key.QueryDWORDValue(QStringLiteral("Missing"), look), ERROR_FILE_NOT_FOUND);
    // The names come in creation order, not name order, so the default value (empty name) is
    // second because it was set second.
    EXPECT_EQ(key.ValueNames(),
              (QStringList{QStringLiteral("ApplicationLook"), QString(), QStringLiteral("Big"), QStringLiteral("Blob"),
                           QStringLiteral("List")}))
        << "values in creation order";

    CRegKey missing;
    EXPECT_EQ(missing.Open(HKEY_CURRENT_USER, QStringLiteral("Software\\Nobody")), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(QFileInfo::exists(RegistryHiveFile(HKEY_CLASSES_ROOT))) << "reading never creates a hive file";
}

TEST_F(Registry, EscapedTextsSurviveTheFile)
{
    // Control characters and '%' go to the file as %XX, an unpaired surrogate as %uXXXX.
    const QString texts[] = {QStringLiteral("100%\x01\x7f"), QChar(0xD800) + QStringLiteral("x"),
                             QStringLiteral("y") + QChar(0xDC00)};
    {
        CRegKey key;
        ASSERT_EQ(key.Create(HKEY_CURRENT_USER, QStringLiteral("Software\\Escapes")), ERROR_SUCCESS);
        // Value names "0" to "2" index the texts, so the index in a failure message points to the
        // text that broke.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(key.SetStringValue(QString::number(i), texts[i]), ERROR_SUCCESS);
    }
    // After the reset, the reads below decode the file instead of returning the strings held in
    // memory.
    RegistryResetCache();
    CRegKey key;
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, QStringLiteral("Software\\Escapes")), ERROR_SUCCESS);
    for (int i = 0; i < 3; ++i) {
        QString text;
        EXPECT_EQ(key.QueryStringValue(QString::number(i), text), ERROR_SUCCESS);
        EXPECT_EQ(text, texts[i]) << i;
    }
}

TEST_F(Registry, SubkeysEnumerateInNameOrderAndDelete)
{
    CRegKey root;
    ASSERT_EQ(root.Create(HKEY_CURRENT_USER, QStringLiteral("Software\\Halvory\\Tarvelin\\Settings\\Addin Manager")),
              ERROR_SUCCESS);
    // Each call creates the named subkey and gives it a LoadAddin value holding an empty string.
    for (const char* name : {"zeta", "Alpha", "beta", "A_b", "AB"})
        root.SetKeyValue(QString::fromLatin1(name), QString(), QStringLiteral("LoadAddin"));
    QStringList names;
    QString name;
    for (DWORD i = 0; root.EnumKey(i, name) == ERROR_SUCCESS; ++i)
        names << name;
    // Names are ordered by their upper-case forms: "AB" < "ALPHA" < "A_B" because 'B' (0x42) < 'L'
    // (0x4C) < '_' (0x5F), and "BETA" < "ZETA" after them.
    EXPECT_EQ(names, (QStringList{QStringLiteral("AB"), QStringLiteral("Alpha"), QStringLiteral("A_b"),
                                  QStringLiteral("beta"), QStringLiteral("zeta")}))
        << "upper-case name order ('L' before '_'), with the case the keys were made with";
    // The CRegKey is passed straight to RegEnumKeyW as its HKEY; index 5 is one past the last of
    // the five subkeys.
    EXPECT_EQ(RegEnumKeyW(root, 5, &name), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(RegEnumKeyW(root, 1, &name, 5), ERROR_MORE_DATA) << "\"Alpha\" needs 6 characters";

    CRegKey tree;
    // Create makes every missing key on the path; tree holds the deepest one, two levels below
    // beta.
    tree.Create(root, QStringLiteral("beta\\child\\grandchild"));
    EXPECT_EQ(root.DeleteSubKey(QStringLiteral("beta")), ERROR_ACCESS_DENIED) << "only a key without subkeys";
    // The write through tree still works before the recursive delete, so the ERROR_KEY_DELETED
    // below comes from the delete alone.
    EXPECT_EQ(tree.SetDWORDValue(QStringLiteral("x"), 1), ERROR_SUCCESS);
    EXPECT_EQ(root.RecurseDeleteKey(QStringLiteral("beta")), ERROR_SUCCESS);
    EXPECT_EQ(tree.SetDWORDValue(QStringLiteral("x"), 2), ERROR_KEY_DELETED) << "a handle to a deleted key fails";
    EXPECT_EQ(root.DeleteSubKey(QStringLiteral("zeta")), ERROR_SUCCESS);
    EXPECT_EQ(root.SubKeyNames(), (QStringList{QStringLiteral("AB"), QStringLiteral("Alpha"), QStringLiteral("A_b")}));
    // A second delete of the same subkey finds nothing to delete.
    EXPECT_EQ(root.DeleteSubKey(QStringLiteral("zeta")), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, MachineAndUserClassesAreTheClassesHive)
{
    CRegKey k;
    // The loop opens this key through both roots' SOFTWARE\Classes paths, in other letter case and
    // with a trailing backslash, and also passes KEY_WOW64_64KEY, which must not stop the open.
    ASSERT_EQ(k.Create(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\{1}\\InprocServer32")), ERROR_SUCCESS);
    k.SetStringValue(QString(), QStringLiteral("/opt/addin.so"));
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        CRegKey m;
        ASSERT_EQ(m.Open(root, QStringLiteral("SOFTWARE\\Classes\\CLSID\\{1}\\InprocServer32\\"), KEY_READ | KEY_WOW64_64KEY),
                  ERROR_SUCCESS);
        QString v;
        m.QueryStringValue(QString(), v);
        EXPECT_EQ(v, QStringLiteral("/opt/addin.so"));
    }
    CRegKey machine;
    // Outside Classes the machine root has a hive of its own: writing there makes its file, and
    // the user root does not see the key.
    machine.Create(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Other"));
    machine.SetDWORDValue(QStringLiteral("v"), 3);
    EXPECT_TRUE(QFileInfo::exists(RegistryHiveFile(HKEY_LOCAL_MACHINE)));
    CRegKey user;
    EXPECT_EQ(user.Open(HKEY_CURRENT_USER, QStringLiteral("Software\\Other")), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, DamagedFileIsReadAsFarAsItGoesAndKeptAside)
{
    const QString file = RegistryHiveFile(HKEY_CURRENT_USER);
    // firstValueSurvives says whether Software\A and its value "one", which come before every
    // damage, are read.
    struct Case {
        const char* label;
        QByteArray data;
        bool firstValueSurvives;
        bool lastValueSurvives;  // "three" of Software\C, after the damage
    };
    // In the cut-short file Software\C never occurs, so its lastValueSurvives is false; the
    // garbage line, the bad number and the bad key name each lose only that line (and, for the
    // key, the value under it); a file without the header yields nothing.
    const Case cases[] = {
        {"cut short", QByteArray("TVREG 1\nK\tSoftware\\A\nV\tone\tdword\t1\nK\tSoftware\\B\nV\ttwo\tsz\tab"), true,
         false},
        {"garbage line",
         QByteArray("TVREG 1\nK\tSoftware\\A\nV\tone\tdword\t1\n\x01\x02garbage\nK\tSoftware\\C\nV\tthree\tdword\t3\nE\n"),
         true, true},
        {"bad number",
         QByteArray("TVREG 1\nK\tSoftware\\A\nV\tone\tdword\t1\nV\tx\tdword\tnope\nK\tSoftware\\C\nV\tthree\tdword\t3\nE\n"),
         true, true},
        {"damaged key line",
         QByteArray("TVREG 1\nK\tSoftware\\A\nV\tone\tdword\t1\nK\tbad%Zkey\nV\tlost\tdword\t2\nK\tSoftware\\C\nV\tthree\tdword\t3\nE\n"),
         true, true},
        {"no header", QByteArray("\x89PNG\r\n\x1a\n binary junk"), false, false},
        {"empty file", QByteArray(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The whole hive folder goes between cases, so a .damaged copy left by the previous case
        // cannot satisfy this case's checks.
        QDir(QFileInfo(file).absolutePath()).removeRecursively();
        WriteFile(file, c.data);
        // The next Open then reads the file just planted instead of the previous case's keys.
        RegistryResetCache();

        CRegKey a;
        const LONG open = a.Open(HKEY_CURRENT_USER, QStringLiteral("Software\\A"));
        EXPECT_EQ(open == ERROR_SUCCESS, c.firstValueSurvives);
        if (c.firstValueSurvives) {
            DWORD one = 0;
            EXPECT_EQ(a.QueryDWORDValue(QStringLiteral("one"), one), ERROR_SUCCESS);
            EXPECT_EQ(one, 1u);
            EXPECT_FALSE(a.HasValue(QStringLiteral("lost"))) << "values of a damaged key line go nowhere";
        }
        CRegKey after;
        EXPECT_EQ(after.Open(HKEY_CURRENT_USER, QStringLiteral("Software\\C")) == ERROR_SUCCESS, c.lastValueSurvives)
            << "reading goes on past a damaged line";
        EXPECT_EQ(ReadFile(file + QStringLiteral(".damaged")), c.data) << "the damaged bytes are kept before any write";
        // The copy's name is the hive file's name with ".damaged" appended.
        EXPECT_EQ(RegistryTakeDamagedCopy(HKEY_CURRENT_USER), file + QStringLiteral(".damaged"));
        EXPECT_EQ(RegistryTakeDamagedCopy(HKEY_CURRENT_USER), QString()) << "told once";

        CRegKey n;
        // This write makes the hive rewrite its file from what was read, and the checks after it
        // look at the result.
        ASSERT_EQ(n.Create(HKEY_CURRENT_USER, QStringLiteral("Software\\New")), ERROR_SUCCESS);
        n.SetDWORDValue(QStringLiteral("v"), 5);
        EXPECT_EQ(ReadFile(file + QStringLiteral(".damaged")), c.data) << "the copy is not overwritten";
        EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".damaged.1"))) << "one copy of the same damage";

        RegistryResetCache();
        CRegKey check;
        EXPECT_EQ(check.Open(HKEY_CURRENT_USER, QStringLiteral("Software\\New")), ERROR_SUCCESS);
        EXPECT_EQ(check.Open(HKEY_CURRENT_USER, QStringLiteral("Software\\A")) == ERROR_SUCCESS, c.firstValueSurvives)
            << "what was read survives the next write";
        // Parse returns false for damage (DamagedDataNeverCrashTheReader checks every cut), so a
        // true result means the rewritten file is complete.
        tvreg::Node parsed;
        EXPECT_TRUE(tvreg::Parse(ReadFile(file), parsed)) << "the rewritten file is whole";
        EXPECT_EQ(RegistryTakeDamagedCopy(HKEY_CURRENT_USER), QString()) << "nothing to tell of a whole file";
    }
}

// What the child of UnreadableFileIsNeverOverwritten reports.
enum class UnreadableHiveChild { Refused, Written, NoUnprivilegedUser, FolderClosed, FileReadable };

// Tries to write a key into a hive whose file its user may not read. Root passes any file
// permission, so as root the attempt is made as nobody, with the hive's folders (up to the
// test's temporary folder) handed to nobody, so that only the file's permission stops it.
UnreadableHiveChild TryToWriteIntoUnreadableHive(const QString& file)
{
    const QByteArray native = QFile::encodeName(file);
    if (geteuid() == 0) {
        constexpr uid_t kNobody = 65534;
        // top is the parent of the config folder; the loop hands the file and each folder above it
        // to nobody while the path still starts with top, top itself included, and stops there.
        const QString top = QFileInfo(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"))).absolutePath();
        for (QString path = file; path.startsWith(top); path = QFileInfo(path).absolutePath()) {
            if (::chown(QFile::encodeName(path).constData(), kNobody, kNobody) != 0)
                return UnreadableHiveChild::NoUnprivilegedUser;
        }
        // Supplementary groups and the group are changed before the user, since once setuid has
        // given up root the process could no longer change them.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            return UnreadableHiveChild::NoUnprivilegedUser;
    }
    // Without write and search access to the folder the new file could not be made at all, and a
    // refusal would prove nothing, so this case leads to a skip.
    if (::access(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), W_OK | X_OK) != 0)
        return UnreadableHiveChild::FolderClosed;
    // A plain open confirms that the mode-0 file refuses this process; any result other than
    // EACCES means the permission is not what blocks the read.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 || errno != EACCES) {
        if (fd >= 0)
            ::close(fd);
        return UnreadableHiveChild::FileReadable;
    }
    // The reset makes the child's Create read the hive from disk, where the read is refused.
    RegistryResetCache();
    CRegKey k;
    // Create must fail because the hive cannot be read; if it went on, the rewrite would replace
    // the kept contents.
    return k.Create(HKEY_CURRENT_USER, QStringLiteral("Software\\New")) == ERROR_SUCCESS ? UnreadableHiveChild::Written
                                                                                         : UnreadableHiveChild::Refused;
}

TEST_F(Registry, UnreadableFileIsNeverOverwritten)
{
    const QString file = RegistryHiveFile(HKEY_CURRENT_USER);
    const QByteArray kept = "TVREG 1\nK\tSoftware\\Keep\nE\n";
    WriteFile(file, kept);
    // An empty permission set takes away every permission, the owner's included.
    QFile::setPermissions(file, QFileDevice::Permissions());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // _exit skips the exit handlers and destructors copied from the parent, so the child reports
    // only its verdict, through the exit status.
    if (child == 0)
        _exit(static_cast<int>(TryToWriteIntoUnreadableHive(file)));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Permissions are restored before any skip or failure, so the final ReadFile can open the file
    // again.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Written only reaches the default branch, where comparing it with Refused makes it a failure.
    switch (static_cast<UnreadableHiveChild>(WEXITSTATUS(status))) {
    case UnreadableHiveChild::NoUnprivilegedUser:
        GTEST_SKIP() << "permissions do not stop root, and this root may not become nobody (uid 65534) "
                        "or hand it the hive's folders (no CAP_SETUID, CAP_SETGID or CAP_CHOWN)";
    case UnreadableHiveChild::FolderClosed:
        GTEST_SKIP() << "the temporary folder " << qPrintable(QDir::tempPath())
                     << " is closed to the unprivileged user, which could not make the hive's file";
    case UnreadableHiveChild::FileReadable:
        FAIL() << "the file's permission does not stop the child's read";
    default:
        EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(UnreadableHiveChild::Refused))
            << "a key was written into the hive";
    }
    EXPECT_EQ(ReadFile(file), kept);
}

// What stands at the hive's path when it is not the file the program wrote: nothing of it is
// read (a FIFO would hold the reader for ever, /dev/zero and /proc/self/pagemap would fill its
// memory), the hive reads as empty, no write goes through, and the thing stays as it was.
TEST_F(Registry, AHiveThatIsNoRegularFileWithinTheBoundIsNeitherReadNorWritten)
{
    const QString file = RegistryHiveFile(HKEY_CURRENT_USER);
    QDir().mkpath(QFileInfo(file).absolutePath());
    const QByteArray native = QFile::encodeName(file);
    const QByteArray keyLine = "TVREG 1\nK\tSoftware\\Keep\nV\tn\tdword\t7\n";
    struct Case {
        const char* name;
        std::function<void()> make;
        bool refused;
    };
    // Only the last case, a link to a small ordinary file, must be followed and read normally, so
    // refused is false there alone.
    const Case cases[] = {
        {"fifo", [&] { ASSERT_EQ(::mkfifo(native.constData(), 0600), 0); }, true},
        {"link to /dev/zero", [&] { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), file)); }, true},
        {"link to /proc/self/pagemap", [&] { ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/pagemap"), file)); },
         true},
        {"folder", [&] { ASSERT_TRUE(QDir().mkdir(file)); }, true},
        {"a file over the bound", [&] {
             WriteFile(file, keyLine + "E\n");
             // truncate grows the file with zero bytes to one past tvreg::kMaxHiveBytes, so its
             // start is a valid hive and only its size is over the bound.
             ASSERT_EQ(::truncate(native.constData(), tvreg::kMaxHiveBytes + 1), 0);
         }, true},
        {"a link to a regular file", [&] {
             WriteFile(file + QStringLiteral(".real"), keyLine + "E\n");
             ASSERT_TRUE(QFile::link(file + QStringLiteral(".real"), file));
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both removals run before each case so whatever the previous case left, whether file,
        // link, FIFO or folder, is gone; each call simply fails on the other kind.
        QFile::remove(file);
        QDir().rmdir(file);
        c.make();
        RegistryResetCache();
        // lstat describes a link itself rather than its target, so comparing before and after
        // shows whether the link was replaced.
        struct stat before {};
        ASSERT_EQ(::lstat(native.constData(), &before), 0);

        // RegistryHiveRefused gives the same verdict that the Open and the Create below then act
        // on.
        EXPECT_EQ(RegistryHiveRefused(HKEY_CURRENT_USER), c.refused);
        CRegKey key;
        const bool found = key.Open(HKEY_CURRENT_USER, QStringLiteral("Software\\Keep"), KEY_READ) == ERROR_SUCCESS;
        EXPECT_EQ(found, !c.refused);
        CRegKey made;
        EXPECT_EQ(made.Create(HKEY_CURRENT_USER, QStringLiteral("Software\\New")) == ERROR_SUCCESS, !c.refused);

        struct stat after {};
        ASSERT_EQ(::lstat(native.constData(), &after), 0);
        if (c.refused) {
            EXPECT_EQ(after.st_ino, before.st_ino) << "the thing at the path was replaced";
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_size, before.st_size);
        }
        // The link's target is removed here; the link itself goes at the start of the next case.
        QFile::remove(file + QStringLiteral(".real"));
    }
    QFile::remove(file);
    QDir().rmdir(file);
    RegistryResetCache();
}

TEST_F(Registry, ChangesOfAnotherWriterAreSeen)
{
    CRegKey k;
    ASSERT_EQ(k.Create(HKEY_CURRENT_USER, QStringLiteral("Software\\Shared")), ERROR_SUCCESS);
    k.SetDWORDValue(QStringLiteral("mine"), 1);

    // Another process replaces the file (as this library does: a new file renamed over the old).
    const QString file = RegistryHiveFile(HKEY_CURRENT_USER);
    QByteArray other = ReadFile(file);
    // The new value line is put just before the end marker, so it belongs to the last key line,
    // which the query below expects to be Software\Shared.
    other.replace("E\n", "V\ttheirs\tdword\t2\nE\n");
    WriteFile(file, other);

    DWORD v = 0;
    // No cache reset comes before this query, so k's hive must notice on its own that the file was
    // replaced and read it again.
    EXPECT_EQ(k.QueryDWORDValue(QStringLiteral("theirs"), v), ERROR_SUCCESS);
    EXPECT_EQ(v, 2u);
    // This write must start from the other writer's file rather than from memory; the checks after
    // the reset show both values were kept.
    k.SetDWORDValue(QStringLiteral("later"), 3);
    RegistryResetCache();
    EXPECT_EQ(k.QueryDWORDValue(QStringLiteral("theirs"), v), ERROR_SUCCESS) << "a write keeps the other's change";
    EXPECT_EQ(k.QueryDWORDValue(QStringLiteral("mine"), v), ERROR_SUCCESS);

    const QStringList leftovers = QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files);
    // Only the hive and its lock file may remain; any other name would be a temporary left over
    // from a replace.
    EXPECT_EQ(leftovers, (QStringList{QStringLiteral("user.reg"), QStringLiteral("user.reg.lock")}))
        << "no temporary files are left behind";
}

TEST_F(Registry, TwoProcessesWritingLoseNothing)
{
    CRegKey k;
    ASSERT_EQ(k.Create(HKEY_CURRENT_USER, QStringLiteral("Software\\Race")), ERROR_SUCCESS);
    constexpr int kWrites = 40;
    // The fork comes after the key exists, so both processes find Software\Race and write
    // different names ("child0".. and "parent0"..).
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    auto writeAll = [&](const char* prefix) {
        int failures = 0;
        for (int i = 0; i < kWrites; ++i) {
            // Each round opens its own key and writes one value, giving 40 separate writes per
            // process that race on the same file.
            CRegKey w;
            if (w.Open(HKEY_CURRENT_USER, QStringLiteral("Software\\Race")) != ERROR_SUCCESS
                || w.SetDWORDValue(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i), DWORD(i)) != ERROR_SUCCESS)
                ++failures;
        }
        return failures;
    };
    if (child == 0)
        _exit(writeAll("child") == 0 ? 0 : 1);
    EXPECT_EQ(writeAll("parent"), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    RegistryResetCache();
    // After the reset the count comes from the file: 80 names, 40 from each process.
    EXPECT_EQ(k.ValueNames().size(), 2 * kWrites) << "every write of both processes is in the file";
}

TEST_F(Registry, DamagedDataNeverCrashTheReader)
{
    tvreg::Node root;
    RegValue text;
    text.type = REG_SZ;
    text.text = QStringLiteral("t\u00e9xt%\t");
    root.AddChild(QStringLiteral("Software"))->values.emplace_back(QStringLiteral("n"), text);
    RegValue multi;
    multi.type = REG_MULTI_SZ;
    multi.texts = {QStringLiteral("a"), QStringLiteral("b")};
    root.AddChild(QStringLiteral("Other"))->values.emplace_back(QString(), multi);
    // Serializing the parsed tree must give the same bytes again, so the checks below start from a
    // stable encoding.
    const QByteArray good = tvreg::Serialize(root);
    tvreg::Node back;
    ASSERT_TRUE(tvreg::Parse(good, back));
    EXPECT_EQ(tvreg::Serialize(back), good);

    // Every cut before the end marker is noticed (only its final line break may go).
    for (qsizetype cut = 0; cut < good.size() - 1; ++cut) {
        tvreg::Node n;
        EXPECT_FALSE(tvreg::Parse(good.left(cut), n)) << "cut at " << cut;
    }
    // With a fixed seed the 3000 rounds, each changing three random bytes, are the same on every
    // run.
    std::mt19937 rng(12345);
    for (int i = 0; i < 3000; ++i) {
        QByteArray bad = good;
        for (int flips = 0; flips < 3; ++flips)
            bad[rng() % bad.size()] = static_cast<char>(rng() % 256);
        tvreg::Node n;
        tvreg::Parse(bad, n); // must simply return
    }
}

TEST_F(Registry, SizesBeyondTheLimitsAreDamageAndNothingDeepOverflowsTheStack)
{
    const QString file = RegistryHiveFile(HKEY_CURRENT_USER);
    QByteArray deep = "TVREG 1\nK\tSoftware\\A\nV\tone\tdword\t1\nK\t";
    for (int i = 0; i < 300000; ++i)
        deep += "k\\";
    // The deep key line repeats "k\" 300000 times, far deeper than a file may hold, and the long
    // name is one character over kMaxKeyName; both lines and the values under them are dropped,
    // while Software\A before them is kept.
    deep += "\nV\tlost\tdword\t2\nK\t" + QByteArray(tvreg::kMaxKeyName + 1, 'n') + "\nV\tlost\tdword\t2\n";
    deep += "K\tSoftware\\Many\nV\tOne\tdword\t5\nV\tone\tdword\t6\n"; // a repeated name: the last wins
    // Together with "One", v1 up to v(kMaxValuesPerKey+9) make kMaxValuesPerKey+10 different
    // names, more than one key may hold.
    for (int i = 1; i < tvreg::kMaxValuesPerKey + 10; ++i)
        deep += "V\tv" + QByteArray::number(i) + "\tdword\t" + QByteArray::number(i) + '\n';
    deep += "E\n";
    WriteFile(file, deep);
    RegistryResetCache();

    CRegKey a;
    ASSERT_EQ(a.Open(HKEY_CURRENT_USER, QStringLiteral("Software\\A")), ERROR_SUCCESS);
    EXPECT_EQ(a.SubKeyNames(), QStringList());
    CRegKey root;
    // An empty path opens the hive's root key.
    ASSERT_EQ(root.Open(HKEY_CURRENT_USER, QString()), ERROR_SUCCESS);
    EXPECT_EQ(root.SubKeyNames(), QStringList(QStringLiteral("Software"))) << "the deep and the long key are dropped";
    CRegKey many;
    ASSERT_EQ(many.Open(HKEY_CURRENT_USER, QStringLiteral("Software\\Many")), ERROR_SUCCESS);
    const QStringList names = many.ValueNames();
    // Only the first kMaxValuesPerKey names are kept: "One" followed by v1 to
    // v(kMaxValuesPerKey-1).
    ASSERT_EQ(names.size(), tvreg::kMaxValuesPerKey);
    EXPECT_EQ(names.first(), QStringLiteral("One"));
    EXPECT_EQ(names.last(), QStringLiteral("v%1").arg(tvreg::kMaxValuesPerKey - 1));
    DWORD one = 0;
    // The later "one" with 6 replaced the value of "One" with 5 but kept the first spelling, and
    // "ONE" finds it because names ignore case.
    EXPECT_EQ(many.QueryDWORDValue(QStringLiteral("ONE"), one), ERROR_SUCCESS);
    EXPECT_EQ(one, 6u);
    // Every dropped line counts as damage, so the whole original text is copied aside.
    EXPECT_EQ(ReadFile(file + QStringLiteral(".damaged")), deep);

    // The same limits hold for keys and values made through the API, so a hive never holds
    // what its own file would call damage.
    QString path = QStringLiteral("Software");
    // "Software" plus kMaxKeyDepth-1 further levels is the deepest path allowed; the Create that
    // adds one more level is refused.
    for (int i = 1; i < tvreg::kMaxKeyDepth; ++i)
        path += QStringLiteral("\\k");
    CRegKey k;
    EXPECT_EQ(k.Create(HKEY_CURRENT_USER, path), ERROR_SUCCESS);
    EXPECT_EQ(k.Create(HKEY_CURRENT_USER, path + QStringLiteral("\\k")), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(k.Create(HKEY_CURRENT_USER, QString(tvreg::kMaxKeyName + 1, u'n')), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(a.SetDWORDValue(QString(tvreg::kMaxValueName + 1, u'n'), 1), ERROR_INVALID_PARAMETER);

    // A tree far deeper than any file may hold is freed without recursion.
    auto chain = std::make_unique<tvreg::Node>();
    tvreg::Node* n = chain.get();
    for (int i = 0; i < 1000000; ++i)
        n = n->AddChild(QStringLiteral("k"));
    chain.reset();
}

TEST_F(Registry, AWriteThatCannotReachTheDiskKeepsTheOldFile)
{
    // A disk that fills up after a few bytes.
    class CFullDisk : public ISaveFileCalls {
    public:
        // Each call writes at most the bytes left in room and then fails with ENOSPC, so any save
        // longer than 10 bytes never completes.
        ssize_t Write(int fd, const void* data, size_t size) override
        {
            if (room == 0) {
                errno = ENOSPC;
                return -1;
            }
            const ssize_t n = ISaveFileCalls::Write(fd, data, std::min(size, room));
            // A failed write (-1) uses up no room.
            room -= size_t(std::max<ssize_t>(n, 0));
            return n;
        }
        size_t room = 10;
    };
    CRegKey k;
    ASSERT_EQ(k.Create(HKEY_CURRENT_USER, QStringLiteral("Software\\Kept")), ERROR_SUCCESS);
    ASSERT_EQ(k.SetDWORDValue(QStringLiteral("v"), 1), ERROR_SUCCESS);
    const QString file = RegistryHiveFile(HKEY_CURRENT_USER);
    const QByteArray before = ReadFile(file);
    CFullDisk disk;
    // Save-file writes go through disk until SetSaveFileCalls(nullptr) puts the real calls back,
    // right after the one write meant to fail.
    SetSaveFileCalls(&disk);
    EXPECT_EQ(k.SetDWORDValue(QStringLiteral("v"), 2), ERROR_CANTWRITE);
    SetSaveFileCalls(nullptr);
    // The old file is unchanged, because the new contents never got far enough to replace it.
    EXPECT_EQ(ReadFile(file), before);
    DWORD v = 0;
    // The value in memory was not changed either, so the hive still holds v = 1.
    EXPECT_EQ(k.QueryDWORDValue(QStringLiteral("v"), v), ERROR_SUCCESS);
    EXPECT_EQ(v, 1u) << "what the program sees is what the file holds";
}

TEST_F(Registry, BatchWritesOnceAtTheEnd)
{
    const QString file = RegistryHiveFile(HKEY_CLASSES_ROOT);
    {
        // Until batch is destroyed at the closing brace, changes stay in memory; the 20 keys then
        // reach the file together.
        CRegistryBatch batch;
        CRegKey k;
        for (int i = 0; i < 20; ++i) {
            ASSERT_EQ(k.Create(HKEY_CLASSES_ROOT, QStringLiteral("Key%1").arg(i)), ERROR_SUCCESS);
            k.SetStringValue(QString(), QStringLiteral("v%1").arg(i));
        }
        EXPECT_FALSE(QFileInfo::exists(file)) << "nothing written inside the batch";
        QString v;
        EXPECT_EQ(k.QueryStringValue(QString(), v), ERROR_SUCCESS);
        EXPECT_EQ(v, QStringLiteral("v19")) << "but every change is visible";
    }
    // The file exists only once the batch has ended, and after the reset Key7 is read back from
    // it.
    ASSERT_TRUE(QFileInfo::exists(file));
    RegistryResetCache();
    CRegKey k;
    EXPECT_EQ(k.Open(HKEY_CLASSES_ROOT, QStringLiteral("Key7")), ERROR_SUCCESS);
}

} // namespace
