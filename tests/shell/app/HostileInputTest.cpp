// What a hostile or unlucky user hands the running program: documents by a path that is no
// document file, a damaged document that must not be saved over unasked, notes of one endless
// word, and a settings file that is not a file or is damaged.
#include "automation/ApplicationDocument.h"
#include "core/TarvelinDoc.h"
#include "platform/com/ComRuntime.h"
#include "platform/docview/Document.h"
#include "platform/docviewgui/DocManager.h"
#include "platform/registry/RegKey.h"
#include "platform/ribbon/CommandIds.h"
#include "platform/ribbon/CommandRouter.h"
#include "platform/richedit/RtfReader.h"
#include "platform/richedit/RtfWriter.h"
#include "resources/typelib/Tarvelin.h"
#include "shell/AutoRichEditCtrl.h"
#include "shell/ExpermentNotesView.h"
#include "shell/MainFrame.h"
#include "shell/TarvelinApp.h"
#include "tests/support/AppProfileReset.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class HostileInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_OldDir = QDir::currentPath();
        m_Dir = tvtest::NewTempDir(QStringLiteral("hostile"));
        QDir::setCurrent(m_Dir);
        tvtest::MessageBoxes().Clear();
        tvtest::MessageBoxes().SetAnswer(IDNO);
        tvtest::EmptyAppProfile();
    }
    void TearDown() override
    {
        Exit();
        QDir::setCurrent(m_OldDir);
    }
    void Start()
    {
        m_App = std::make_unique<CTarvelinApp>();
        m_App->SetSingleInstanceEnabled(false);
        m_App->SetShellRegistrationEnabled(false);
        ASSERT_TRUE(m_App->InitInstance(QStringList{QStringLiteral("-dde")}));
    }
    void Exit()
    {
        if (m_App) {
            m_App->DocManager().CloseAllDocuments();
            m_App->ExitInstance();
            m_App.reset();
        }
    }
    CDocManager& Docs() { return m_App->DocManager(); }

    QString m_OldDir;
    QString m_Dir;
    std::unique_ptr<CTarvelinApp> m_App;
};

QByteArray Archive(CTarvelinDoc& doc)
{
    QByteArray bytes;
    CArchive ar(&bytes, CArchive::store, QStringLiteral("x"));
    doc.Serialize(ar);
    ar.Flush();
    return bytes;
}

} // namespace

// A bus client's OpenDocument and File Open of a path that is no document file: nothing is read
// of it, the failure names the file, and no document comes of it.
TEST_F(HostileInputTest, DocumentsAreOpenedOnlyFromRegularFilesWithinTheBound)
{
    Start();
    const QString fifo = m_Dir + QStringLiteral("/fifo.tvl");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = m_Dir + QStringLiteral("/zero.tvl");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString huge = m_Dir + QStringLiteral("/huge.tvl");
    tvtest::WriteFileBytes(huge, QByteArray("\x00\x00\x80\x3F", 4));
    ASSERT_EQ(::truncate(QFile::encodeName(huge).constData(), CDocument::kMaxDocumentBytes + 1), 0);
    const QString folder = tvtest::NewTempDir(QStringLiteral("folder.tvl"));
    const QStringList paths = {QStringLiteral("/proc/self/pagemap"), fifo, zero, huge, folder};

    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(QStringLiteral("Tarvelin.ApplicationDocument"), &clsid), S_OK);
    CComPtr<IApplicationDocument> client;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, uuidof<IApplicationDocument>(),
                               reinterpret_cast<void**>(&client)),
              S_OK);
    const std::pair<const char*, std::function<void(const QString&)>> routes[] = {
        {"OpenDocument", [&](const QString& path) { EXPECT_EQ(client->OpenDocument(CComBSTR(path)), S_OK); }},
        {"File Open", [&](const QString& path) {
             Docs().SetOpenFileChooser([path](const QString&) { return path; });
             CCommandRouter::Instance().Execute(ID_FILE_OPEN);
         }},
    };
    for (const auto& [route, open] : routes) {
        for (const QString& path : paths) {
            SCOPED_TRACE(std::string(route) + " " + path.toStdString());
            tvtest::MessageBoxes().Clear();
            open(path);
            EXPECT_TRUE(Docs().Documents().isEmpty());
            ASSERT_EQ(tvtest::MessageBoxes().Count(), 1);
            EXPECT_TRUE(tvtest::MessageBoxes().Texts().value(0).contains(path));
        }
    }
    // A document file is read as ever.
    CTarvelinDoc saved;
    saved.OnNewDocument();
    ASSERT_TRUE(saved.SaveTo(m_Dir + QStringLiteral("/real.tvl")));
    tvtest::MessageBoxes().Clear();
    EXPECT_EQ(client->OpenDocument(CComBSTR(m_Dir + QStringLiteral("/real.tvl"))), S_OK);
    EXPECT_EQ(Docs().Documents().size(), 1);
    EXPECT_EQ(tvtest::MessageBoxes().Count(), 0);
}

// A document whose file fails part-way opens with what was read but without its path: Save
// asks where to, and the damaged original stays as it was unless the user names it.
TEST_F(HostileInputTest, ADamagedDocumentIsNotSavedOverUnasked)
{
    Start();
    CTarvelinDoc full;
    full.OnNewDocument();
    full.AddSnapshot(QStringLiteral("Runs"), QStringLiteral("first"));
    auto script = std::make_unique<CMacroScriptInfo>();
    script->ScriptName = QStringLiteral("count");
    script->ScriptText = QStringLiteral("n = 1");
    full.MacroScripts.push_back(std::move(script));
    const QByteArray whole = Archive(full);
    QByteArray renamed = whole;
    const qsizetype at = renamed.indexOf("CSnapshotInfo");
    ASSERT_GT(at, 0);
    renamed[at + 1] = 'Z';
    struct Case {
        const char* name;
        QByteArray bytes;
        bool damaged;
    };
    const Case cases[] = {
        {"cut in the settings block", whole.left(40), true},
        {"a snapshot class renamed", renamed, true},
        {"cut in the macros", whole.chopped(20), true},
        {"whole", whole, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = m_Dir + QStringLiteral("/doc.tvl");
        tvtest::WriteFileBytes(path, c.bytes);
        tvtest::MessageBoxes().Clear();
        CDocument* doc = m_App->OpenDocumentFile(path);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(tvtest::MessageBoxes().Count(), c.damaged ? 1 : 0);
        EXPECT_EQ(doc->GetPathName().isEmpty(), c.damaged);
        EXPECT_EQ(doc->GetTitle(), QStringLiteral("doc.tvl"));
        EXPECT_FALSE(doc->IsModified());

        // Save: a damaged document's asks for a name; refused, nothing is written.
        QStringList asked;
        QString answer;
        Docs().SetSaveFileChooser([&](const QString& suggested) {
            asked << suggested;
            return answer;
        });
        CCommandRouter::Instance().Execute(ID_FILE_SAVE);
        if (c.damaged) {
            EXPECT_EQ(tvtest::ReadFileBytes(path), c.bytes);
            EXPECT_EQ(asked, QStringList{QStringLiteral("doc.tvl")});
            answer = m_Dir + QStringLiteral("/kept.tvl");
            CCommandRouter::Instance().Execute(ID_FILE_SAVE);
            EXPECT_EQ(tvtest::ReadFileBytes(path), c.bytes);
            EXPECT_TRUE(QFileInfo::exists(answer));
            EXPECT_EQ(doc->GetPathName(), answer);
        } else {
            EXPECT_TRUE(asked.isEmpty());
        }
        Docs().CloseAllDocuments();
        QFile::remove(m_Dir + QStringLiteral("/kept.tvl"));
    }
}

// Notes of one word of millions of characters open as the same millions of characters as
// words do; the notes' RTF goes back to the file unchanged.
TEST_F(HostileInputTest, NotesOfOneEndlessWordOpenAndSaveUnchanged)
{
    const QString word(2000000, u'w');
    QString words = word;
    for (qsizetype i = 7; i < words.size(); i += 8)
        words[i] = u' ';
    CRichTextDocument formatted;
    CRichTextFormat bold;
    bold.bold = true;
    formatted.paragraphs.append(
        CRichTextParagraph{{CRichTextRun{word.left(1000000), {}}, CRichTextRun{word.left(1000000), bold}}});
    CRichTextDocument plainWord, plainWords;
    plainWord.paragraphs.append(CRichTextParagraph{{CRichTextRun{word, {}}}});
    plainWords.paragraphs.append(CRichTextParagraph{{CRichTextRun{words, {}}}});
    struct Case {
        const char* name;
        CRichTextDocument notes;
        bool anywhere;
    };
    const Case cases[] = {
        {"one word", plainWord, true},
        {"one word, half of it bold", formatted, true},
        {"words", plainWords, false},
    };
    // The files, written before the program runs (its notes pane would take a new document's notes).
    QStringList paths;
    for (const Case& c : cases) {
        paths << m_Dir + QStringLiteral("/notes-%1.tvl").arg(paths.size());
        CTarvelinDoc doc;
        doc.OnNewDocument();
        doc.SimulationSettings.ExperimentNotes = richedit::CRtfWriter::Write(c.notes);
        ASSERT_TRUE(doc.SaveTo(paths.last()));
    }
    Start();
    CMainFrame* frame = m_App->MainFrame();
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const QString rtf = richedit::CRtfWriter::Write(c.notes);
        const QString& path = paths[i];
        auto* doc = dynamic_cast<CTarvelinDoc*>(m_App->OpenDocumentFile(path));
        ASSERT_NE(doc, nullptr);
        QApplication::processEvents();
        QTextEdit* edit = frame->GetNotesPane()->Editor();
        // Laid out a piece at a time, kept as the one paragraph it is.
        EXPECT_EQ(static_cast<CAutoRichEditCtrl*>(edit)->ToRichText().PlainText(), c.notes.PlainText());
        for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next())
            EXPECT_LE(block.length() - 1, CAutoRichEditCtrl::kPieceLength);
        EXPECT_EQ(edit->wordWrapMode() == QTextOption::WrapAnywhere, c.anywhere);
        EXPECT_EQ(frame->GetNotesPane()->GetRTF(), rtf);
        ASSERT_TRUE(Docs().DoFileSave(doc));
        CTarvelinDoc back;
        ASSERT_TRUE(back.OpenFrom(path));
        EXPECT_EQ(back.SimulationSettings.ExperimentNotes, rtf);
        Docs().CloseAllDocuments();
    }

    // A long word pasted into notes of words breaks lines anywhere from then on.
    Docs().OnFileNew();
    QTextEdit* edit = frame->GetNotesPane()->Editor();
    EXPECT_NE(edit->wordWrapMode(), QTextOption::WrapAnywhere);
    edit->insertPlainText(QStringLiteral("short words "));
    EXPECT_NE(edit->wordWrapMode(), QTextOption::WrapAnywhere);
    edit->insertPlainText(QString(CAutoRichEditCtrl::kLongWord, u'p'));
    EXPECT_EQ(edit->wordWrapMode(), QTextOption::WrapAnywhere);
}

// A settings file that is a FIFO: the program starts with the default settings, says so once
// in the status bar, and writes nothing into it, not even at the end.
TEST_F(HostileInputTest, ASettingsFileThatIsNoFileIsNeitherReadNorWritten)
{
    const QString file = RegistryHiveFile(HKEY_CURRENT_USER);
    const QByteArray native = QFile::encodeName(file);
    QFile::remove(file);
    ASSERT_EQ(::mkfifo(native.constData(), 0600), 0);
    RegistryResetCache();
    Start();
    EXPECT_EQ(m_App->MainFrame()->statusBar()->currentMessage(), CTarvelinApp::RefusedSettingsText());
    EXPECT_TRUE(CTarvelinApp::RefusedSettingsText().contains(file));
    m_App->MainFrame()->close();
    Exit();
    struct stat st {};
    ASSERT_EQ(::lstat(native.constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    QFile::remove(file);
    RegistryResetCache();
}

// A settings file of garbage bytes: the program starts with the default settings, keeps the file
// as it was beside it, and says so once in the status bar, naming the kept copy.
TEST_F(HostileInputTest, ADamagedSettingsFileIsKeptAsideAndToldOnceNamingTheCopy)
{
    const QString file = RegistryHiveFile(HKEY_CURRENT_USER);
    const QString copy = file + QStringLiteral(".damaged");
    const QByteArray garbage("\x89PNG\r\n\x1a\n\x00\x01\xff not settings", 22);
    QFile::remove(copy);
    tvtest::WriteFileBytes(file, garbage);
    RegistryResetCache();
    Start();
    const QString shown = m_App->MainFrame()->statusBar()->currentMessage();
    EXPECT_EQ(shown, CTarvelinApp::DamagedSettingsText(copy));
    EXPECT_TRUE(shown.contains(copy) && shown.contains(file + QLatin1Char(' '))) << shown.toStdString();
    EXPECT_EQ(tvtest::ReadFileBytes(copy), garbage);
    m_App->MainFrame()->close();
    Exit();

    // The next start reads the settings the program wrote, and says nothing of the old file.
    RegistryResetCache();
    Start();
    EXPECT_FALSE(m_App->MainFrame()->statusBar()->currentMessage().contains(QStringLiteral(".damaged")));
    EXPECT_EQ(tvtest::ReadFileBytes(copy), garbage);
    EXPECT_FALSE(QFileInfo::exists(copy + QStringLiteral(".1")));
    Exit();
    QFile::remove(copy);
}
