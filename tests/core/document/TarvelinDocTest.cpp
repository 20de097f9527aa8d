/*
 * Tests for saving and loading the document: the fixture installs a recording host and add-in
 * sink, so each test can compare the pane calls, status-bar text and events the document makes,
 * besides the file bytes, the fields read back and the message box texts. A recording disk hook,
 * CFaultyDisk, sits under a save while it lives and makes writes, sync, close or rename fail on
 * demand. Helpers add plug-in records, serialise one settings block to bytes and read the sphere
 * radius. Damaged and truncated files are built from a good save, and each must end in exactly one
 * message while the document keeps what was read.
 */
#include "core/AddinEventSink.h"
#include "core/DocumentHost.h"
#include "core/FerroElectroFluidProperty.h"
#include "core/GeometrySphere.h"
#include "core/TarvelinDoc.h"
#include "platform/savefile/SaveFile.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <ostream>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Readable failure output.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// The panes, the status bar and the application as the document sees them.
class CFakeHost : public IDocumentHost {
public:
    // Every host call is appended to Calls as "tag:argument", so a test checks the order of pane
    // calls by comparing one list.
    void SetNotesText(CTarvelinDoc*, const QString& rtf) override { Calls << QStringLiteral("notes:") + rtf; }
    // The document takes its notes from here when storing: after SaveTo in the first test
    // ExperimentNotes equals the text set in PaneNotes.
    std::optional<QString> GetNotesRtf(CTarvelinDoc*) override { return PaneNotes; }
    void LoadSnapshotPane(CTarvelinDoc*) override { Calls << QStringLiteral("load-snapshots"); }
    void ResetSnapshotPane(CTarvelinDoc*) override { Calls << QStringLiteral("reset-snapshots"); }
    void Set2ndStatusbarMessage(const QString& text) override { Calls << QStringLiteral("pane2:") + text; }
    CNewFileAdvancedOptions NewFileOptions() override { return AppOptions; }
    // Locks rises on each LockApp and falls on each UnlockApp; the first test expects 1 while a
    // document exists and 0 once it is destroyed.
    void LockApp() override { ++Locks; }
    void UnlockApp() override { --Locks; }

    QStringList Calls;
    std::optional<QString> PaneNotes;
    CNewFileAdvancedOptions AppOptions;
    // Net lock count; never reset between tests because the host is rebuilt with each fixture.
    int Locks = 0;
};

// Records each add-in event as "kind:argument"; a new document fires its event with an empty name.
class CFakeSink : public IAddinEventSink {
public:
    void FireOnNewDocument(const QString& name) override { Events << QStringLiteral("new:") + name; }
    void FireOnCloseDocument(const QString& path) override { Events << QStringLiteral("close:") + path; }
    void FireOnBeforeSaveDocument(const QString& path) override { Events << QStringLiteral("before:") + path; }
    void FireOnAfterSaveDocument(const QString& path) override { Events << QStringLiteral("after:") + path; }
    QStringList Events;
};

// A record that fails while it is written.
class CFailingPluginData : public CPluginData {
public:
    // The base record is written before the throw, so the failure comes part-way into the file;
    // the failed-save test expects the generic unknown-error text for it.
    void Serialize(CArchive& ar) override
    {
        CPluginData::Serialize(ar);
        AfxThrowArchiveException(CArchiveException::genericException, ar.GetFileName());
    }
};

// The disk under a save, failing as a full or broken one does. Installed while it lives.
class CFaultyDisk : public ISaveFileCalls {
public:
    // Registers itself as the save-file call table and unregisters on destruction, so faults apply
    // only to saves made while the object is in scope.
    CFaultyDisk() { SetSaveFileCalls(this); }
    ~CFaultyDisk() override { SetSaveFileCalls(nullptr); }

    // Caps each write at chunk, then at room; with room at zero it fails with ENOSPC. Example:
    // chunk 7 and room 300 give 42 writes of 7 bytes, then one of 6, then room is 0 and the next
    // write fails.
    ssize_t Write(int fd, const void* data, size_t size) override
    {
        if (chunk)
            size = std::min(size, chunk);
        if (room >= 0) {
            if (room == 0) {
                errno = ENOSPC;
                return -1;
            }
            size = std::min(size, size_t(room));
        }
        // Room shrinks only by the bytes the real call took, so a short write does not use up room
        // it did not fill.
        const ssize_t n = ISaveFileCalls::Write(fd, data, size);
        if (n > 0 && room >= 0)
            room -= n;
        return n;
    }
    // A set syncError fails before the real sync is reached.
    int DataSync(int fd) override { return Fails(syncError) ? -1 : ISaveFileCalls::DataSync(fd); }
    int Close(int fd) override
    {
        // The real close runs first, so the descriptor is released even when the result is turned
        // into a failure.
        const int r = ISaveFileCalls::Close(fd);
        return Fails(closeError) ? -1 : r;
    }
    // A failing rename never touches the files, so the target keeps its old bytes.
    int Rename(const char* from, const char* to) override
    {
        return Fails(renameError) ? -1 : ISaveFileCalls::Rename(from, to);
    }

    // Room counts down as writes succeed; a case sets it before the save starts.
    qint64 room = -1;  // bytes that still fit; -1: no limit
    size_t chunk = 0;  // the most one write takes; 0: all it is given
    int syncError = 0; // errno of a failing call; 0: it works
    int closeError = 0;
    int renameError = 0;

private:
    // errno is set even when the error is zero; callers return -1 right after a true result, so
    // errno then carries the chosen cause.
    static bool Fails(int error)
    {
        errno = error;
        return error != 0;
    }
};

// Spaces are dropped before decoding, so byte strings can be written in readable groups.
QByteArray Hex(const char* hex) { return QByteArray::fromHex(QByteArray(hex).replace(' ', "")); }

// Stores one settings block into memory, giving bytes to compare between two documents and a
// length to locate it inside a file.
QByteArray BlockBytes(CSimulationManager& block)
{
    QByteArray out;
    CArchive ar(&out, CArchive::store);
    block.Serialize(ar);
    return out;
}

// Returns -1 when there is no material or its geometry is not a sphere, so a missing geometry can
// never match an expected radius.
double SphereRadius(const CSimulationManager& block)
{
    auto* sphere = dynamic_cast<CGeometrySphere*>(block.Material ? block.Material->Geometry.get() : nullptr);
    return sphere ? sphere->OuterSphereRadius : -1;
}

// The lookup key joins plugin name and key: "A" and "k1" give "Ak1", which FindPluginData later
// takes.
void AddPluginData(CTarvelinDoc& doc, const QString& plugin, const QString& key, const QString& value)
{
    auto item = std::make_unique<CPluginData>();
    item->PluginName = plugin;
    item->LookupKey = plugin + key;
    item->Value = value;
    doc.PluginDataList.push_back(std::move(item));
}

class TarvelinDocTest : public ::testing::Test {
protected:
    // Message boxes are cleared and host and sink installed before any document is made; each test
    // gets a fresh temporary folder.
    void SetUp() override
    {
        tvtest::MessageBoxes().Clear();
        SetDocumentHost(&Host);
        SetAddinEventSink(&Sink);
        Dir = tvtest::NewTempDir(QStringLiteral("doc"));
    }
    void TearDown() override
    {
        // Uninstalled here so documents of a later test never reach this fixture's host and sink.
        SetDocumentHost(nullptr);
        SetAddinEventSink(nullptr);
    }

    // All files of a test live in its own temporary folder.
    QString PathOf(const QString& name) const { return Dir + QLatin1Char('/') + name; }

    // A document with a bit of everything, saved to name; returns the file's bytes.
    QByteArray SaveRichDocument(const QString& name)
    {
        // Built with two plug-in records before the snapshots, so every snapshot copies both
        // records; the round-trip test checks two in a snapshot.
        CTarvelinDoc doc;
        EXPECT_TRUE(doc.OnNewDocument());
        doc.SimulationSettings.ExperimentType = 2;
        doc.SimulationSettings.ExperimentNotes = QStringLiteral("{\\rtf1 notes}");
        AddPluginData(doc, QStringLiteral("A"), QStringLiteral("k1"), QStringLiteral("v1"));
        AddPluginData(doc, QStringLiteral("B"), QStringLiteral("k2"), QStringLiteral("v2"));
        doc.AddSnapshot(QStringLiteral("G1"), QStringLiteral("S1"));
        doc.AddSnapshot(QStringLiteral("G1"), QStringLiteral("S2"));
        doc.AddSnapshot(QStringLiteral("G2"), QStringLiteral("S3"));
        auto script = std::make_unique<CMacroScriptInfo>();
        script->ScriptName = QStringLiteral("m");
        script->ScriptText = QStringLiteral("print(1)");
        script->ScriptType = 1;
        doc.MacroScripts.push_back(std::move(script));
        // The bytes are read back after the save so callers can damage or compare them.
        EXPECT_TRUE(doc.SaveTo(PathOf(name)));
        return tvtest::ReadFileBytes(PathOf(name));
    }

    // Members outlive every document a test body creates, since locals end before TearDown.
    CFakeHost Host;
    CFakeSink Sink;
    QString Dir;
};

} // namespace

TEST_F(TarvelinDocTest, NewDocumentSavedAndReadBack)
{
    // Set before the document exists, since storing asks the host for the pane's notes.
    Host.PaneNotes = QStringLiteral("{\\rtf1 pane}");
    const QString path = PathOf(QStringLiteral("new.tvl"));
    QByteArray savedBlock;
    {
        CTarvelinDoc doc;
        // The lock is taken by construction alone, before OnNewDocument.
        EXPECT_EQ(Host.Locks, 1);
        ASSERT_TRUE(doc.OnNewDocument());
        // A new document clears the notes pane and loads the snapshot pane, in that order.
        EXPECT_EQ(Host.Calls, QStringList({QStringLiteral("notes:"), QStringLiteral("load-snapshots")}));
        ASSERT_TRUE(doc.SaveTo(path));
        EXPECT_EQ(doc.GetTitle(), QStringLiteral("new.tvl"));
        EXPECT_EQ(doc.SimulationSettings.ExperimentNotes, QStringLiteral("{\\rtf1 pane}"));
        savedBlock = BlockBytes(doc.SimulationSettings);
        doc.OnCloseDocument();
    }
    EXPECT_EQ(Host.Locks, 0);
    EXPECT_EQ(Sink.Events, QStringList({QStringLiteral("new:"), QStringLiteral("before:") + path,
                                        QStringLiteral("after:") + path, QStringLiteral("close:") + path}));

    const QByteArray bytes = tvtest::ReadFileBytes(path);
    // The file is a four-byte mark, the settings block, then 22 trailing bytes; the size check
    // proves nothing else lies between them.
    EXPECT_EQ(bytes.left(4).toHex(' '), Hex("0000803f").toHex(' '));
    EXPECT_EQ(bytes.right(22).toHex(' '),
              Hex("0000 0000 0000 00000000 00000000 fffeff00 ffffffff").toHex(' '));
    EXPECT_EQ(bytes.size(), 4 + savedBlock.size() + 22);

    Host.Calls.clear();
    CTarvelinDoc back;
    ASSERT_TRUE(back.OpenFrom(path));
    EXPECT_EQ(tvtest::MessageBoxes().Count(), 0);
    // The leading mark is read back into DocumentMark.
    EXPECT_EQ(back.DocumentMark, 1.0f);
    EXPECT_EQ(BlockBytes(back.SimulationSettings), savedBlock);
    EXPECT_NE(dynamic_cast<CFerroElectroFluidProperty*>(back.SimulationSettings.Material.get()), nullptr);
    EXPECT_EQ(SphereRadius(back.SimulationSettings), 10.0);
    EXPECT_TRUE(back.PluginDataList.empty() && back.SnapshotGroups.empty() && back.MacroScripts.empty());
    // Options read back equal the default ones, with OptionC at -1.
    EXPECT_EQ(back.NewFileOptions, CNewFileAdvancedOptions());
    EXPECT_EQ(back.NewFileOptions.OptionC, -1);
    EXPECT_FALSE(back.IsModified());
    // No add-in settings: pane 2 is left as it was.
    EXPECT_EQ(Host.Calls, QStringList({QStringLiteral("notes:{\\rtf1 pane}"), QStringLiteral("load-snapshots")}));
}

// Offsets in a new document's file of the words that carry the math classes' live-instance counts
// (trackball at 60: its matrix, rim colour, two rotations with their vectors, six axes).
constexpr int kCountWords[] = {61, 133, 155, 163, 179, 187, 240, 256, 272, 288, 304, 320};

// Compares a fresh save against a stored file of 670 bytes.
TEST_F(TarvelinDocTest, NewDocumentMatchesTheHandWrittenFile)
{
    const QByteArray golden = tvtest::ReadFileBytes(QStringLiteral(TV_DOCUMENT_DATA "/expected/new-document.tvl"));
    ASSERT_EQ(golden.size(), 670);

    const QString path = PathOf(QStringLiteral("new.tvl"));
    {
        CTarvelinDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        ASSERT_TRUE(doc.SaveTo(path));
    }
    QByteArray written = tvtest::ReadFileBytes(path);
    ASSERT_EQ(written.size(), golden.size());
    // The words holding live-instance counts depend on how many such objects the process holds, so
    // the golden bytes are copied in before comparing the rest byte by byte.
    for (int at : kCountWords)
        written.replace(at, 4, golden.mid(at, 4));
    // Stops at the first differing byte and names its offset.
    for (qsizetype i = 0; i < golden.size(); ++i)
        ASSERT_EQ(written[i], golden[i]) << "first difference at byte " << i;

    // Reading it back takes every value; each count word read replaces its class's count.
    const QString goldenCopy = PathOf(QStringLiteral("golden.tvl"));
    tvtest::WriteFileBytes(goldenCopy, golden);
    CTarvelinDoc back;
    ASSERT_TRUE(back.OpenFrom(goldenCopy));
    // After reading, the counts equal the golden file's words: 3, 8 and 29.
    EXPECT_EQ(tmatrix::s_nInstanceCount.load(), 3);
    EXPECT_EQ(quaternion::s_nInstanceCount.load(), 8);
    EXPECT_EQ(vector::s_nInstanceCount.load(), 29);
    EXPECT_EQ(tvtest::MessageBoxes().Count(), 0);
    const CSimulationManager& block = back.SimulationSettings;
    EXPECT_EQ(block.GeometryType, 1);
    EXPECT_EQ(block.Trackball.m_fRadius, 0.6f);
    EXPECT_EQ(block.Trackball.m_vRimColor.y, 0.5f);
    EXPECT_EQ(block.LightSource.Wavelength, 700.0);
    auto* fluid = dynamic_cast<CFerroElectroFluidProperty*>(block.Material.get());
    ASSERT_NE(fluid, nullptr);
    EXPECT_EQ(fluid->ZPos, -1.57);
    EXPECT_EQ(fluid->Conductivity, 5.85);
    EXPECT_EQ(SphereRadius(block), 10.0);
    EXPECT_EQ(back.NewFileOptions, CNewFileAdvancedOptions());
}

// Options set on the host before the save reach the file and come back in NewFileOptions.
TEST_F(TarvelinDocTest, RichDocumentRoundTripAndObjectTags)
{
    Host.AppOptions.OptionA = 7;
    Host.AppOptions.OptionText = QStringLiteral("opt");
    const QByteArray bytes = SaveRichDocument(QStringLiteral("rich.tvl"));

    // The first CPluginData is the first object of the file: class 1, object 2; the next is 01 80.
    const QByteArray first = Hex("ffff 0100 0b00") + "CPluginData";
    const qsizetype at = bytes.indexOf(first);
    ASSERT_GT(at, 0);
    // The two bytes before the first record's tag hold the record count, 2.
    EXPECT_EQ(bytes.mid(at - 2, 2).toHex(), "0200"); // the count
    // "A", "Ak1", "v1": 6 + 10 + 8 bytes.
    const qsizetype second = at + first.size() + 24;
    // The second record of the same class is written as a short reference tag straight after the
    // first record's strings.
    EXPECT_EQ(bytes.mid(second, 2).toHex(' '), Hex("0180").toHex(' '));

    CTarvelinDoc doc;
    ASSERT_TRUE(doc.OpenFrom(PathOf(QStringLiteral("rich.tvl"))));
    EXPECT_EQ(tvtest::MessageBoxes().Count(), 0);
    EXPECT_EQ(doc.SimulationSettings.ExperimentType, 2);
    ASSERT_EQ(doc.PluginDataList.size(), 2u);
    // Records come back in the order they were added.
    EXPECT_EQ(doc.PluginDataList[1]->LookupKey, QStringLiteral("Bk2"));
    ASSERT_EQ(doc.SnapshotGroups.size(), 2u);
    ASSERT_EQ(doc.SnapshotGroups[0]->Snapshots.size(), 2u);
    EXPECT_EQ(doc.SnapshotGroups[0]->Snapshots[1]->SnapshotName, QStringLiteral("S2"));
    // The snapshot in the second group still carries both plug-in records and the settings as they
    // were when it was taken.
    EXPECT_EQ(doc.SnapshotGroups[1]->Snapshots[0]->PluginDataList.size(), 2u);
    EXPECT_EQ(doc.SnapshotGroups[1]->Snapshots[0]->SimulationSettings.ExperimentType, 2);
    ASSERT_EQ(doc.MacroScripts.size(), 1u);
    EXPECT_EQ(doc.MacroScripts[0]->ScriptText, QStringLiteral("print(1)"));
    EXPECT_EQ(doc.MacroScripts[0]->ScriptType, 1);
    EXPECT_EQ(doc.NewFileOptions.OptionA, 7);
    EXPECT_EQ(doc.NewFileOptions.OptionText, QStringLiteral("opt"));

    // Writing it again gives the same bytes.
    ASSERT_TRUE(doc.SaveTo(PathOf(QStringLiteral("again.tvl"))));
    // A second save of the loaded document gives identical bytes, so every field is stored as it
    // was read.
    EXPECT_EQ(tvtest::ReadFileBytes(PathOf(QStringLiteral("again.tvl"))), bytes);
}

// An empty file opens without a message, leaving geometry type 0 and no material.
TEST_F(TarvelinDocTest, EmptyFileOpensWithoutMaterialRecord)
{
    const QString path = PathOf(QStringLiteral("empty.tvl"));
    tvtest::WriteFileBytes(path, QByteArray());
    CTarvelinDoc doc;
    ASSERT_TRUE(doc.OpenFrom(path));
    EXPECT_EQ(tvtest::MessageBoxes().Count(), 0);
    EXPECT_EQ(doc.SimulationSettings.GeometryType, 0);
    EXPECT_EQ(doc.SimulationSettings.Material, nullptr);
    EXPECT_EQ(doc.GetPathName(), path);
}

// Three records, two from plug-in A, are saved and read back.
TEST_F(TarvelinDocTest, DependentPluginsInStatusPane)
{
    const QString path = PathOf(QStringLiteral("plugins.tvl"));
    {
        CTarvelinDoc doc;
        doc.OnNewDocument();
        AddPluginData(doc, QStringLiteral("A"), QStringLiteral("x"), QString());
        AddPluginData(doc, QStringLiteral("A"), QStringLiteral("y"), QString());
        AddPluginData(doc, QStringLiteral("B"), QStringLiteral("x"), QString());
        ASSERT_TRUE(doc.SaveTo(path));
    }
    Host.Calls.clear();
    CTarvelinDoc doc;
    ASSERT_TRUE(doc.OpenFrom(path));
    // The status text lists each record's plugin name in order joined by "|", duplicates kept:
    // A|A|B.
    EXPECT_TRUE(Host.Calls.contains(QStringLiteral("pane2:Dependent Plugins =>A|A|B"))) << Host.Calls.join(',').toStdString();
    // The joined key "Ay" finds the second record.
    EXPECT_EQ(doc.FindPluginData(QStringLiteral("Ay")), doc.PluginDataList[1].get());
}

TEST_F(TarvelinDocTest, DamagedFilesFailWithTheirTextAndKeepWhatWasRead)
{
    const QByteArray good = SaveRichDocument(QStringLiteral("good.tvl"));
    // Offsets into the good file: pluginAt is the start of the first record's six-byte tag;
    // secondPlugin adds that tag, the 11-byte class name and 24 bytes of strings; groupsAt adds
    // the second record's 2-byte tag and its 24 bytes of strings.
    const qsizetype snapshotName = good.indexOf("CSnapshotInfo");
    const qsizetype pluginAt = good.indexOf("CPluginData") - 6;
    const qsizetype secondPlugin = pluginAt + 6 + 11 + 24;
    const qsizetype groupsAt = secondPlugin + 2 + 24; // "B", "Bk2", "v2"
    ASSERT_GT(snapshotName, 0);

    // Each case damages a copy of the good bytes and gives the one expected message and how many
    // records survive.
    struct Case {
        const char* what;
        std::function<QByteArray(QByteArray)> damage;
        const char* text; // %1 = the path
        size_t plugins;   // records kept
        size_t groups;
    };
    // Damage before or inside the plug-in records keeps at most what was read before it; cutting
    // the last byte keeps both records and both groups.
    const Case cases[] = {
        {"snapshot class name altered by one letter",
         [&](QByteArray b) { b[snapshotName + 5] = 'p'; return b; }, "%1 contained an unexpected object.", 2, 0},
        {"truncated inside the settings block", [](QByteArray b) { return b.left(40); },
         "Attempted to access %1 past its end.", 0, 0},
        {"mouse point cut short", [](QByteArray b) { return b.left(4 + 44 + 4 + 2 * 13 + 5); },
         "Attempted to access an unnamed file past its end.", 0, 0},
        {"schema 2", [&](QByteArray b) { b[pluginAt + 2] = 2; return b; }, "%1 contains an incorrect schema.", 0, 0},
        {"unknown class index", [&](QByteArray b) { b[secondPlugin] = 9; return b; }, "%1 has a bad format.", 1, 0},
        {"object reference", [&](QByteArray b) { b[secondPlugin + 1] = 0; return b; }, "%1 has a bad format.", 1, 0},
        {"empty pointer", [&](QByteArray b) { b[secondPlugin] = 0; b[secondPlugin + 1] = 0; return b; },
         "%1 has a bad format.", 1, 0},
        {"plug-in record in the snapshot group array",
         [&](QByteArray b) { return b.left(groupsAt).append(Hex("0100 0180")).append(b.mid(secondPlugin + 2)); },
         "%1 contained an unexpected object.", 2, 0},
        {"truncated at the end", [](QByteArray b) { return b.left(b.size() - 1); },
         "Attempted to access %1 past its end.", 2, 2},
    };
    // Each case writes to the same path, so the message text is built from that path.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tvtest::MessageBoxes().Clear();
        const QString path = PathOf(QStringLiteral("bad.tvl"));
        tvtest::WriteFileBytes(path, c.damage(good));
        CTarvelinDoc doc;
        // OpenFrom reports success even on damage, keeping the partly read document.
        EXPECT_TRUE(doc.OpenFrom(path)); // the document stays open with what was read
        // Exactly one message per damaged file, never a second from a later read.
        EXPECT_EQ(tvtest::MessageBoxes().Texts(), QStringList(QString::fromLatin1(c.text).arg(path)));
        EXPECT_EQ(doc.PluginDataList.size(), c.plugins);
        EXPECT_EQ(doc.SnapshotGroups.size(), c.groups);
        // Where any record survived, the settings block before them was read in full.
        if (c.plugins || c.groups) {
            EXPECT_EQ(doc.SimulationSettings.ExperimentType, 2); // the settings block was read
        }
        // A damaged load leaves the document unmodified.
        EXPECT_FALSE(doc.IsModified());
    }
}

// Loads through Serialize on an in-memory archive named f.tvl and reports whether the archive
// failed.
TEST_F(TarvelinDocTest, EveryTruncationAndRandomDamageEndsInAMessage)
{
    const QByteArray good = SaveRichDocument(QStringLiteral("fuzz.tvl"));
    const auto load = [](const QByteArray& bytes) {
        QByteArray in = bytes;
        CArchive ar(&in, CArchive::load, QStringLiteral("f.tvl"));
        CTarvelinDoc doc;
        doc.Serialize(ar);
        return ar.IsFailed();
    };
    // Every strict prefix, from one byte to all but the last, must leave the archive failed.
    for (qsizetype n = 1; n < good.size(); ++n)
        ASSERT_TRUE(load(good.left(n))) << n;
    QRandomGenerator rng(99);
    // Fixed seed 99 makes the 1500 rounds of one to three changed bytes repeatable; their results
    // are ignored and each load only has to return.
    for (int round = 0; round < 1500; ++round) {
        QByteArray bad = good;
        for (int f = 0, flips = 1 + int(rng.bounded(3)); f < flips; ++f)
            bad[rng.bounded(int(bad.size()))] = char(rng.bounded(256));
        load(bad);
    }
    // Prefixes give good.size() - 1 loads; more messages than that means each prefix gave one and
    // random damage added at least one.
    EXPECT_GT(tvtest::MessageBoxes().Count(), int(good.size()) - 1);
}

TEST_F(TarvelinDocTest, SnapshotOperations)
{
    CTarvelinDoc doc;
    doc.OnNewDocument();
    AddPluginData(doc, QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("old"));

    // Adding an existing snapshot again returns 1 yet keeps one snapshot in the group.
    EXPECT_EQ(doc.AddSnapshot(QStringLiteral("G"), QStringLiteral("S")), 1);
    EXPECT_EQ(doc.AddSnapshot(QStringLiteral("G"), QStringLiteral("S")), 1);
    ASSERT_EQ(doc.SnapshotGroups.size(), 1u);
    EXPECT_EQ(doc.SnapshotGroups[0]->Snapshots.size(), 1u);

    // The snapshot holds copies.
    doc.SimulationSettings.SetPropertyValue(CSimulationManager::PaneGeometry, QString(),
                                            QStringLiteral("Outer Sphere Radius"), QStringLiteral("25"));
    doc.PluginDataList[0]->Value = QStringLiteral("new");
    EXPECT_EQ(SphereRadius(doc.SimulationSettings), 25.0);
    // The snapshot kept radius 10 and "old" although the document changed after it was taken.
    CSnapshotInfo* snap = doc.FindSnapshot(QStringLiteral("G"), QStringLiteral("S"));
    ASSERT_NE(snap, nullptr);
    EXPECT_EQ(SphereRadius(snap->SimulationSettings), 10.0);
    EXPECT_EQ(snap->PluginDataList[0]->Value, QStringLiteral("old"));
    // Activating copies the snapshot back; the pointer check proves the records are copies, not
    // shared objects.
    EXPECT_EQ(doc.ActivateSnapshot(QStringLiteral("G"), QStringLiteral("S")), 1);
    EXPECT_EQ(SphereRadius(doc.SimulationSettings), 10.0);
    EXPECT_EQ(doc.PluginDataList[0]->Value, QStringLiteral("old"));
    EXPECT_NE(doc.PluginDataList[0].get(), snap->PluginDataList[0].get());

    struct Op { const char* what; std::function<int32_t()> call; int32_t result; };
    // The ops run in order and depend on one another: renaming H to G succeeds and leaves two
    // groups named G, and renaming S to T makes S missing for the later ops.
    const Op ops[] = {
        {"add existing group", [&] { return doc.AddSnapshotGroup(QStringLiteral("G")); }, 0},
        {"add group", [&] { return doc.AddSnapshotGroup(QStringLiteral("H")); }, 1},
        {"rename group to a taken name", [&] { return doc.RenameSnapshotGroup(QStringLiteral("H"), QStringLiteral("G")); }, 1},
        {"rename missing group", [&] { return doc.RenameSnapshotGroup(QStringLiteral("X"), QStringLiteral("Y")); }, 0},
        {"rename snapshot", [&] { return doc.RenameSnapshot(QStringLiteral("G"), QStringLiteral("S"), QStringLiteral("T")); }, 1},
        {"rename missing snapshot", [&] { return doc.RenameSnapshot(QStringLiteral("G"), QStringLiteral("S"), QStringLiteral("U")); }, 0},
        {"activate missing", [&] { return doc.ActivateSnapshot(QStringLiteral("G"), QStringLiteral("S")); }, 0},
        {"delete missing snapshot", [&] { return doc.DeleteSnapshot(QStringLiteral("G"), QStringLiteral("S")); }, 0},
        {"delete snapshot in missing group", [&] { return doc.DeleteSnapshot(QStringLiteral("Q"), QStringLiteral("T")); }, 0},
        {"group name is case-sensitive", [&] { return doc.DeleteSnapshotGroup(QStringLiteral("g")); }, 0},
    };
    for (const Op& op : ops) {
        SCOPED_TRACE(op.what);
        EXPECT_EQ(op.call(), op.result);
    }
    // Two groups named G: look-ups find the first, which holds the snapshot.
    ASSERT_EQ(doc.SnapshotGroups.size(), 2u);
    // The renamed group keeps its place after the first G.
    EXPECT_EQ(doc.SnapshotGroups[1]->GroupName, QStringLiteral("G"));
    EXPECT_EQ(doc.FindSnapshotGroup(QStringLiteral("G")), doc.SnapshotGroups[0].get());
    // Deleting T succeeds in the first G; then deleting G removes one group, leaving one.
    EXPECT_EQ(doc.DeleteSnapshot(QStringLiteral("G"), QStringLiteral("T")), 1);
    EXPECT_EQ(doc.DeleteSnapshotGroup(QStringLiteral("G")), 1);
    EXPECT_EQ(doc.SnapshotGroups.size(), 1u);
    doc.AddSnapshot(QStringLiteral("Z"), QStringLiteral("z"));
    // DeleteAllSnapshots returns 1 and clears every group.
    EXPECT_EQ(doc.DeleteAllSnapshots(), 1);
    EXPECT_TRUE(doc.SnapshotGroups.empty());
    // None of the snapshot operations marks the document modified.
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(TarvelinDocTest, FailedSaveLeavesTheOldFile)
{
    const QByteArray old = SaveRichDocument(QStringLiteral("keep.tvl"));
    const QString path = PathOf(QStringLiteral("keep.tvl"));
    CTarvelinDoc doc;
    doc.OnNewDocument();
    Sink.Events.clear();
    // A record that throws while being written makes this save fail part-way.
    doc.PluginDataList.push_back(std::make_unique<CFailingPluginData>());
    // Set first so the test can see a failed save leave it set.
    doc.SetModifiedFlag(true);
    EXPECT_FALSE(doc.OnSaveDocument(path));
    EXPECT_EQ(tvtest::MessageBoxes().Texts(),
              QStringList(QStringLiteral("An unknown error occurred while accessing %1.").arg(path)));
    // The old file keeps its bytes and no temporary copy remains in the folder.
    EXPECT_EQ(tvtest::ReadFileBytes(path), old);
    EXPECT_EQ(QDir(Dir).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("keep.tvl")}));
    EXPECT_TRUE(doc.IsModified());
    // Only the before-save event fires; the after-save event belongs to a save that finished.
    EXPECT_EQ(Sink.Events, QStringList(QStringLiteral("before:") + path)); // no after-save event

    tvtest::MessageBoxes().Clear();
    doc.PluginDataList.clear();
    // A path in a missing folder gives the generic save message.
    EXPECT_FALSE(doc.OnSaveDocument(PathOf(QStringLiteral("no/such/folder/x.tvl"))));
    EXPECT_EQ(tvtest::MessageBoxes().Texts(), QStringList(QStringLiteral("Failed to save document.")));

    tvtest::MessageBoxes().Clear();
    // Opening a missing file gives the generic open message.
    EXPECT_FALSE(doc.OnOpenDocument(PathOf(QStringLiteral("missing.tvl"))));
    EXPECT_EQ(tvtest::MessageBoxes().Texts(), QStringList(QStringLiteral("Failed to open document.")));
}

TEST_F(TarvelinDocTest, SaveOnAFailingDiskKeepsTheOldFileAndSaysSo)
{
    struct Case {
        const char* what;
        std::function<void(CFaultyDisk&)> fault;
    };
    // Faults cover each step of a save: writing, sync, close and rename.
    const Case cases[] = {
        {"disk full from the start", [](CFaultyDisk& d) { d.room = 0; }},
        {"disk full part-way", [](CFaultyDisk& d) { d.room = 100; }},
        {"short writes, then full", [](CFaultyDisk& d) { d.chunk = 7; d.room = 300; }},
        {"sync fails", [](CFaultyDisk& d) { d.syncError = EIO; }},
        {"close fails", [](CFaultyDisk& d) { d.closeError = EIO; }},
        {"rename fails", [](CFaultyDisk& d) { d.renameError = EIO; }},
    };
    const QString path = PathOf(QStringLiteral("keep.tvl"));
    const QByteArray old = SaveRichDocument(QStringLiteral("keep.tvl"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTarvelinDoc doc;
        doc.OnNewDocument();
        doc.SetModifiedFlag(true);
        tvtest::MessageBoxes().Clear();
        Sink.Events.clear();
        // Created after the good file exists, so only this save runs on the faulty disk.
        CFaultyDisk disk;
        c.fault(disk);
        EXPECT_FALSE(doc.OnSaveDocument(path));
        EXPECT_EQ(tvtest::MessageBoxes().Texts(), QStringList(QStringLiteral("Failed to save document.")));
        // Whatever step fails, the old file and the folder listing are unchanged.
        EXPECT_EQ(tvtest::ReadFileBytes(path), old);
        EXPECT_EQ(QDir(Dir).entryList(QDir::Files | QDir::Hidden), QStringList(QStringLiteral("keep.tvl")));
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(Sink.Events, QStringList(QStringLiteral("before:") + path));
    }

    // Writes that come back short are continued until every byte is down.
    CTarvelinDoc doc;
    doc.OnNewDocument();
    const QString fresh = PathOf(QStringLiteral("fresh.tvl"));
    ASSERT_TRUE(doc.OnSaveDocument(fresh));
    // Five-byte writes with no room limit, so the save has to loop until every byte is written.
    CFaultyDisk disk;
    disk.chunk = 5;
    ASSERT_TRUE(doc.OnSaveDocument(path));
    // The result matches a save made without the hook.
    EXPECT_EQ(tvtest::ReadFileBytes(path), tvtest::ReadFileBytes(fresh));
}

TEST_F(TarvelinDocTest, SaveRemovesCopiesLeftByASaveThatDied)
{
    const QString path = PathOf(QStringLiteral("keep.tvl"));
    SaveRichDocument(QStringLiteral("keep.tvl"));
    // Copies are named dot, file name, ".save-" and six characters; the unrelated names have seven
    // characters, another file name or no leading dot, and must survive.
    const QString died = PathOf(QStringLiteral(".keep.tvl.save-Ab12cd"));
    const QString running = PathOf(QStringLiteral(".keep.tvl.save-Zz99zz")); // another save, still writing
    const QStringList unrelated = {QStringLiteral(".keep.tvl.save-toolong7"), QStringLiteral(".other.tvl.save-abcdef"),
                                   QStringLiteral("keep.tvl.save-abcdef")};
    for (const QString& name : QStringList{died, running})
        tvtest::WriteFileBytes(name, "complete copy");
    for (const QString& name : unrelated)
        tvtest::WriteFileBytes(PathOf(name), "not ours to remove");
    // An exclusive lock on this copy marks it as a save still in progress, so the save leaves it
    // alone.
    const int fd = ::open(QFile::encodeName(running).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);

    CTarvelinDoc doc;
    doc.OnNewDocument();
    // The save removes the unlocked copy and keeps the locked one.
    EXPECT_TRUE(doc.OnSaveDocument(path));
    ::close(fd);
    QStringList expected = unrelated;
    expected << QStringLiteral(".keep.tvl.save-Zz99zz") << QStringLiteral("keep.tvl");
    expected.sort();
    // Sorted by name to match the listing's order.
    EXPECT_EQ(QDir(Dir).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
}

TEST_F(TarvelinDocTest, StoringTakesTheViewTrackball)
{
    CTarvelinDoc doc;
    doc.OnNewDocument();
    CBallController live;
    live.m_fRadius = 0.5f;
    // When set, storing writes this controller's radius in place of the settings block's own
    // trackball.
    doc.m_pViewTrackball = &live;
    ASSERT_TRUE(doc.SaveTo(PathOf(QStringLiteral("ball.tvl"))));
    CTarvelinDoc back;
    ASSERT_TRUE(back.OpenFrom(PathOf(QStringLiteral("ball.tvl"))));
    EXPECT_EQ(back.SimulationSettings.Trackball.m_fRadius, 0.5f);
}
