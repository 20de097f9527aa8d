// The recovery folder: a session is claimed only once its program no longer
// runs and only by one program, the index keeps to the session's own copies,
// and the folder is the user's alone.
#include "shell/RecoveryStore.h"

#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>

namespace {

// Lists the folder's regular files, hidden ones included, sorted by name; subfolders are left out,
// so an empty list means no file sits directly in the folder.
QStringList Files(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

TEST(RecoveryStore, FolderIsPrivateAndUnderTheStateHome)
{
    const QString state = tvtest::NewTempDir(QStringLiteral("state"));
    // qputenv changes the whole process's environment and nothing here undoes it, so later code in
    // this process sees this state home too.
    qputenv("XDG_STATE_HOME", state.toLocal8Bit());
    EXPECT_EQ(CRecoveryStore::DefaultFolder(), state + QStringLiteral("/tarvelin/recovery"));

    const QString folder = tvtest::NewTempDir(QStringLiteral("rec")) + QStringLiteral("/a/recovery");
    CRecoveryStore store(folder);
    ASSERT_TRUE(store.Open());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits, so only exactly owner read, write and execute passes.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // A link in its place is never used.
    const QString link = tvtest::NewTempDir(QStringLiteral("rec")) + QStringLiteral("/recovery");
    // The link points at the folder just opened, whose mode is right, so the refusal can only come
    // from the path being a link.
    ASSERT_TRUE(QFile::link(folder, link));
    CRecoveryStore linked(link);
    EXPECT_FALSE(linked.Open());
}

TEST(RecoveryStore, OnlySessionsOfEndedProgramsAreClaimedOnce)
{
    const QString folder = tvtest::NewTempDir(QStringLiteral("rec"));
    // All three stores live in this one process, so what marks this session as live has to end
    // with this object, not with the process; the pointer lets the test destroy it part-way.
    auto running = std::make_unique<CRecoveryStore>(folder);
    ASSERT_TRUE(running->Open());
    const CRecoveryEntry entry{running->CopyNameFor(1), QStringLiteral("/home/u/a.tvl"), QStringLiteral("a.tvl")};
    ASSERT_TRUE(running->WriteCopy(entry.CopyName, "copy"));
    ASSERT_TRUE(running->WriteIndex({entry}));

    CRecoveryStore first(folder), second(folder);
    ASSERT_TRUE(first.Open());
    ASSERT_TRUE(second.Open());
    EXPECT_TRUE(first.ClaimAbandoned().isEmpty()) << "the program still runs";

    const QString id = running->SessionId();
    running.reset(); // it ends without removing its files
    const QList<CRecoverySession> claimed = first.ClaimAbandoned();
    ASSERT_EQ(claimed.size(), 1);
    EXPECT_EQ(claimed[0].Id, id);
    EXPECT_EQ(claimed[0].Entries, QList<CRecoveryEntry>{entry});
    EXPECT_TRUE(second.ClaimAbandoned().isEmpty()) << "claimed by the first";

    first.RemoveSession(id);
    // The check looks for the id anywhere in a name, so any copy or index still named after the
    // removed session fails it.
    for (const QString& name : Files(folder))
        EXPECT_FALSE(name.contains(id)) << name.toStdString();
    EXPECT_TRUE(second.ClaimAbandoned().isEmpty());

    // A normal end leaves nothing of the program.
    second.RemoveOwnFiles();
    first.RemoveOwnFiles();
    EXPECT_TRUE(Files(folder).isEmpty()) << Files(folder).join(u' ').toStdString();
}

TEST(RecoveryStore, IndexKeepsToTheSessionsOwnCopies)
{
    const QString id = QStringLiteral("s1_abc");
    struct Case {
        const char* json;
        int kept;
    };
    const Case cases[] = {
        {R"({"documents":[{"copy":"s1_abc-1.tvl","path":"/a.tvl","title":"a.tvl"}]})", 1},
        {R"({"documents":[{"copy":"s1_abc-1.tvl","path":"","title":"Tarvelin1"}]})", 1},
        {R"({"documents":[{"path":"/b.tvl","title":"b.tvl"}]})", 1},
        {R"({"documents":[{"copy":"../s1_abc-1.tvl","path":"/a.tvl"}]})", 0},
        {R"({"documents":[{"copy":"s2_abc-1.tvl","path":"/a.tvl"}]})", 0},
        {R"({"documents":[{"copy":"s1_abc-1.tvl/x","path":"/a.tvl"}]})", 0},
        {R"({"documents":[{"copy":"s1_abc-1.tvl","path":"relative.tvl"}]})", 0},
        {R"({"documents":[{"title":"nothing"}]})", 0},
        {R"(not json)", 0},
    };
    // By these cases, an entry is kept when its copy is a bare name of this session and its path
    // is absolute or empty, or when it has no copy but an absolute path; another session's name,
    // ../, a slash, a relative path, no copy and no path, or text that is not JSON keeps nothing.
    for (const Case& c : cases)
        EXPECT_EQ(CRecoveryStore::ParseIndex(c.json, id).size(), c.kept) << c.json;

    const QList<CRecoveryEntry> entries{{QStringLiteral("s1_abc-3.tvl"), QString(), QStringLiteral("Tarvelin2")},
                                        {QString(), QStringLiteral("/b c.tvl"), QStringLiteral("b c.tvl")}};
    // An untitled entry with a copy and a titled one with no copy and a space in its path must
    // come back field for field after FormatIndex.
    EXPECT_EQ(CRecoveryStore::ParseIndex(CRecoveryStore::FormatIndex(entries), id), entries);
}

} // namespace
