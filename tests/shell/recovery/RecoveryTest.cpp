// Automatic saves and recovery in the running program, as a user meets them:
// a program killed after an edit, or ended by SIGTERM, is this executable in
// a child process (RecoveryChild); the next start is the application in this
// process, with the message boxes answered by the recorder.
#include "core/AddinEventSink.h"
#include "core/FerroElectroFluidProperty.h"
#include "core/GeometryPropertyBase.h"
#include "core/TarvelinDoc.h"
#include "core/view/TarvelinView.h"
#include "platform/docviewgui/DocManager.h"
#include "platform/propertygrid/MFCPropertyGridCtrl.h"
#include "platform/ribbon/CommandIds.h"
#include "platform/ribbon/CommandRouter.h"
#include "platform/richedit/RtfReader.h"
#include "platform/savefile/SaveFile.h"
#include "shell/ExpermentNotesView.h"
#include "shell/MainFrame.h"
#include "shell/PropertiesWnd.h"
#include "shell/RecoveryManager.h"
#include "shell/TarvelinApp.h"
#include "tests/support/AppProfileReset.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PropertyGridInput.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UserApp.h"
#include "SessionManagerStandIn.h"
#include "platform/ribbon/RibbonElements.h"
#include "platform/scripting/ScriptRun.h"

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStatusBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The document as its file holds it, from what the document holds now.
QByteArray Archive(CTarvelinDoc* doc)
{
    // The archive writes in store mode into the byte array, under the document's path name; Flush
    // before the return so everything written has reached bytes.
    QByteArray bytes;
    CArchive ar(&bytes, CArchive::store, doc->GetPathName());
    doc->Serialize(ar);
    ar.Flush();
    return bytes;
}

QString NotesText(const CTarvelinDoc* doc)
{
    // Notes are kept as RTF and read back as plain text, so the {\rtf1 kept} notes written in the
    // tests below compare as kept.
    return richedit::CRtfReader::Read(doc->SimulationSettings.ExperimentNotes).PlainText();
}

// Read at each call, so it follows XDG_STATE_HOME as it stands at that moment.
QString RecoveryFolder() { return CRecoveryStore::DefaultFolder(); }

QStringList FolderFiles()
{
    // Only files, hidden ones included: the damaged subfolder that unreadable copies are moved to
    // is not counted, so the folder reads as empty while that subfolder still holds them.
    return QDir(RecoveryFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Only the .tvl copies are counted, so index files do not change the number.
QStringList Copies() { return QDir(RecoveryFolder()).entryList({QStringLiteral("*.tvl")}, QDir::Files, QDir::Name); }

void RaisePane(CMainFrame* frame, int paneId)
{
    QDockWidget* dock = frame->PaneDock(paneId);
    dock->show();
    dock->raise();
    // Shown and raised so the pane's widgets take the clicks and keys that follow; processing
    // events lets that take effect first.
    QApplication::processEvents();
}

// Types at the end of the active document's notes.
void TypeNotes(CMainFrame* frame, const QString& text)
{
    RaisePane(frame, ID_VIEW_NOTESWND);
    QTextEdit* edit = frame->GetNotesPane()->Editor();
    // The click gives the editor focus, and moving the cursor to the end makes the keys append
    // wherever the click landed.
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, text);
    QApplication::processEvents();
}

// Puts a macro into the document and runs it from the ribbon, as the user does.
bool RunMacroFromRibbon(CMainFrame* frame, CDocument* doc, const QString& name, const QString& text, int type)
{
    auto script = std::make_unique<CMacroScriptInfo>();
    script->ScriptName = name;
    script->ScriptText = text;
    script->ScriptType = type;
    // The document is taken to be a CTarvelinDoc; FillScriptCombo refreshes the ribbon's list so
    // the new macro can be selected in it.
    dynamic_cast<CTarvelinDoc*>(doc)->MacroScripts.push_back(std::move(script));
    frame->ActiveSimulationView()->FillScriptCombo();
    auto* combo = dynamic_cast<CMFCRibbonComboBox*>(frame->GetRibbonBar()->FindByID(ID_COMBO_SCRIPT_LIST));
    if (!combo)
        return false;
    combo->SelectItem(1);
    // Queued with a zero delay, so this returns before the macro runs; the run starts from the
    // event loop, which in the child is the exec after ready.
    QTimer::singleShot(0, frame, [] { CCommandRouter::Instance().Execute(ID_BUTTON_RUN_SCRIPT); });
    return true;
}

// Types a new temperature into the material's property page.
void EditTemperature(CMainFrame* frame, const QString& value)
{
    CCommandRouter::Instance().Execute(ID_BUTTON_CRYSTAL_MODE_PROPERTIES);
    RaisePane(frame, ID_VIEW_PROPERTIESWND);
    CMFCPropertyGridCtrlEx& grid = frame->GetPropertiesPane()->GetPropList();
    // The row is found by its label and the value typed into it, so the material's temperature is
    // set through the grid's own input.
    tvtest::TypeIntoGridItem(grid, tvtest::FindGridItem(grid, QStringLiteral("Temperature")), value);
}

CTarvelinDoc* SaveAs(CDocManager& docs, CDocument* doc, const QString& path)
{
    // The chooser answers every save-file question with path, so DoFileSave on an untitled
    // document saves there without a dialog; a failed save is recorded, yet the document is still
    // returned.
    docs.SetSaveFileChooser([path](const QString&) { return path; });
    EXPECT_TRUE(docs.DoFileSave(doc));
    return dynamic_cast<CTarvelinDoc*>(doc);
}

// Every stored setting away from its default, as a document is after an afternoon's work; the
// material's temperature is typed as a user types it.
void SetEverySetting(CMainFrame* frame, CTarvelinDoc* doc, bool electro)
{
    CCommandRouter& router = CCommandRouter::Instance();
    // In mode 2 the crystal mode is switched through the ribbon and the cylindrical geometry
    // picked; otherwise the mode stays at 1, as the assertion below checks.
    if (electro) {
        router.Execute(ID_BUTTON_ELECTRO_FLUID);
        router.Execute(ID_BUTTON_GEOMETRY_CYLENDRICAL);
    }
    CSimulationManager& s = doc->SimulationSettings;
    // An ASSERT inside a helper returns from the helper only; the calling test goes on with the
    // failure recorded.
    ASSERT_EQ(s.CrystalMode, electro ? 2 : 1);
    auto* fluid = s.FluidMaterial();
    ASSERT_NE(fluid, nullptr);
    if (electro) {
        fluid->Temperature = 333.5;
    } else {
        // In mode 1 the temperature goes in as typed grid input, so that path is covered; in mode
        // 2 it is set on the field.
        EditTemperature(frame, QStringLiteral("333.5"));
        ASSERT_EQ(fluid->Temperature, 333.5);
    }
    fluid->Conductivity = 7.25;
    fluid->VolConcentration = 41.5;
    fluid->MagneticMoment = 3.25;
    fluid->ChargeDensity = 0.125;
    fluid->SimulationStepX = 0.02;
    fluid->SimulationInterval = 75;
    fluid->ScreenMappingFactor = 12.5;
    fluid->XYPlaneAngle = 15.0;
    ASSERT_NE(fluid->Geometry, nullptr);
    fluid->Geometry->RelativePermittivity = 4.25;
    fluid->Geometry->ZPos = -1.5;
    s.LightSource.Wavelength = 632.8;
    s.LightSource.XPos = 0.5;
    s.LightSource.XYPlaneZAngle = 30.0;
    s.VisualizationMode3D = 2;
    s.ExperimentType = 2;
    s.DisplayExpParamStatus = 0;
    s.AuxiliaryFlag = 0;
    s.ShowOnlyLightPropagation = 1;
    s.LastMousePoint = QPoint(17, 23);
    s.LogToCSVFileStatus = 1;
    s.DisplayRealTimeGraphStatus = 0;
    s.RecordSimulationAsVideoStatus = 1;
    s.EnableVisualizationMode = 0;
    auto plugin = std::make_unique<CPluginData>();
    plugin->PluginName = QStringLiteral("Prism");
    plugin->LookupKey = QStringLiteral("PrismAngle");
    plugin->Value = QStringLiteral("60");
    doc->PluginDataList.push_back(std::move(plugin));
    // The snapshot is taken while the wavelength is 632.8 and the document then moves to 650, so a
    // copy must keep both values to come back whole.
    doc->AddSnapshot(QStringLiteral("Runs"), QStringLiteral("first"));
    s.LightSource.Wavelength = 650.0; // the snapshot keeps the earlier one
    auto macro = std::make_unique<CMacroScriptInfo>();
    macro->ScriptName = QStringLiteral("count");
    macro->ScriptText = QStringLiteral("n = 1");
    macro->ScriptType = 1;
    doc->MacroScripts.push_back(std::move(macro));
    doc->NewFileOptions.OptionA = 3;
    doc->NewFileOptions.OptionText = QStringLiteral("kept");
    s.VisualizationMode = 0;
    // Marked modified so the document counts as unsaved work whether or not the direct field
    // writes above set the flag.
    doc->SetModifiedFlag(true);
}

// The bytes the document's file would hold, read back and written again: two archives that
// differ only in the math objects' live-instance counts give the same bytes. Both are read
// before either is written, so the counts are the same when each is written.
std::pair<QByteArray, QByteArray> Canonical(const QByteArray& a, const QByteArray& b)
{
    CTarvelinDoc docA, docB;
    QByteArray inA = a, inB = b;
    CArchive loadA(&inA, CArchive::load, QStringLiteral("a"));
    docA.Serialize(loadA);
    CArchive loadB(&inB, CArchive::load, QStringLiteral("b"));
    docB.Serialize(loadB);
    // On a failed read the pair is unreadable against empty, which never compare equal, so the
    // caller's check fails.
    if (loadA.IsFailed() || loadB.IsFailed())
        return {QByteArray("unreadable"), QByteArray()};
    return {Archive(&docA), Archive(&docB)};
}

CTarvelinDoc* FindDoc(CDocManager& docs, const QString& pathName, const QString& title = QString())
{
    // An empty title matches any; untitled documents share the empty path name, so the title picks
    // between them. A document of another class gives null.
    for (CDocument* d : docs.Documents())
        if (d->GetPathName() == pathName && (title.isEmpty() || d->GetTitle() == title))
            return dynamic_cast<CTarvelinDoc*>(d);
    return nullptr;
}

// The program of a child process: started as a user starts it, it does what
// TV_RECOVERY_CHILD asks in the folder TV_RECOVERY_DIR, with the recovery
// folder of the parent, says "ready", and runs until it is killed or ended.
TEST(RecoveryChild, DISABLED_Run)
{
    const QString scenario = qEnvironmentVariable("TV_RECOVERY_CHILD");
    const QString dir = qEnvironmentVariable("TV_RECOVERY_DIR");
    // The parent hands its XDG_STATE_HOME over in TV_RECOVERY_STATE, so both processes use one
    // recovery folder.
    qputenv("XDG_STATE_HOME", qgetenv("TV_RECOVERY_STATE"));
    // The same profile setup as the fixture's SetUp, so the child starts as the parent's own
    // starts do.
    tvtest::EmptyAppProfile().WriteProfileInt(QStringLiteral("DefaultSettings"), QStringLiteral("LoadBuiltinExperiments"), 1);
    CTarvelinApp app;
    if (scenario == QStringLiteral("start")) {
        // A start as the user makes it, the recovery question answered Yes: what it showed,
        // which documents it opened, and how long it took.
        tvtest::MessageBoxes().Clear();
        // Every box of this start is answered Yes, the recovery question among them.
        tvtest::MessageBoxes().SetAnswer(IDYES);
        QElapsedTimer clock;
        clock.start();
        ASSERT_NE(tvtest::StartAsUser(app), nullptr);
        const qint64 ms = clock.elapsed();
        for (const QString& text : tvtest::MessageBoxes().Texts())
            std::printf("box: %s\n", qPrintable(QString(text).replace(u'\n', u'|')));
        for (CDocument* doc : app.DocManager().Documents())
            std::printf("doc: %s\n", qPrintable(doc->GetTitle()));
        std::printf("start-up: %lld ms\nready\n", ms);
        std::fflush(stdout);
        // This scenario ends by itself once it has printed; the parent waits for the process to
        // finish rather than ending it.
        app.ExitInstance();
        return;
    }
    CMainFrame* frame = tvtest::StartAsUser(app);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(app.Recovery(), nullptr);
    CDocManager& docs = app.DocManager();
    CDocument* startDoc = docs.GetActiveDocument();
    ASSERT_NE(startDoc, nullptr);
    if (scenario == QStringLiteral("edit")) {
        // Saved first, so edited.tvl holds the document before the edits; the notes and
        // temperature typed after it exist only in the automatic copy.
        CTarvelinDoc* doc = SaveAs(docs, startDoc, dir + QStringLiteral("/edited.tvl"));
        TypeNotes(frame, QStringLiteral("typed before the crash"));
        EditTemperature(frame, QStringLiteral("310.5"));
        ASSERT_TRUE(doc->IsModified());
        app.Recovery()->AutoSave();
        app.Recovery()->Flush();
        // expected.bin holds the edited document's archive, which the restored document must match
        // byte for byte; the parent reads it once ready appears.
        tvtest::WriteFileBytes(dir + QStringLiteral("/expected.bin"), Archive(doc));
    } else if (scenario == QStringLiteral("two")) {
        // The untitled start document gets notes, a is saved and then edited, b only saved: two
        // documents end up modified and b does not.
        TypeNotes(frame, QStringLiteral("untitled notes"));
        CDocument* a = docs.OnFileNew();
        SaveAs(docs, a, dir + QStringLiteral("/a.tvl"));
        TypeNotes(frame, QStringLiteral("notes of a"));
        SaveAs(docs, docs.OnFileNew(), dir + QStringLiteral("/b.tvl"));
        ASSERT_TRUE(startDoc->IsModified() && a->IsModified());
    } else if (scenario == QStringLiteral("every")) {
        // Two untitled documents and a titled one, each with work the user has not saved.
        auto* first = dynamic_cast<CTarvelinDoc*>(startDoc);
        TypeNotes(frame, QStringLiteral("first notes"));
        // The first document gets every setting in mode 1 and the titled one in mode 2, so copies
        // of both material kinds are written.
        SetEverySetting(frame, first, false);
        docs.OnFileNew();
        TypeNotes(frame, QStringLiteral("second notes"));
        CTarvelinDoc* titled = SaveAs(docs, docs.OnFileNew(), dir + QStringLiteral("/titled.tvl"));
        TypeNotes(frame, QStringLiteral("titled notes"));
        SetEverySetting(frame, titled, true);
        // Written and flushed here, so the copies are on disk before the parent kills the process.
        app.Recovery()->AutoSave();
        app.Recovery()->Flush();
    } else if (scenario == QStringLiteral("session")) {
        // Typed notes, and a Python macro that beats in a file until it is stopped; its
        // question comes soon, and the user leaves it open.
        TypeNotes(frame, QStringLiteral("typed before the checkpoint"));
        scriptrun::SetQuestionDelay(200);
        // The Python macro writes a rising count to the beat file every 0.02 seconds, so the
        // parent can tell from outside whether it still runs.
        ASSERT_TRUE(RunMacroFromRibbon(frame, startDoc, QStringLiteral("beat"),
                                       QStringLiteral("import time\nn = 0\nwhile True:\n    n += 1\n"
                                                      "    open(r'%1/beat', 'w').write(str(n))\n    time.sleep(0.02)\n")
                                           .arg(dir),
                                       0));
    } else if (scenario == QStringLiteral("notes")) {
        // Notes typed into the start-up's document, not saved automatically yet.
        TypeNotes(frame, QStringLiteral("typed before the session's end"));
    } else if (scenario.startsWith(QStringLiteral("macro"))) {
        // A macro that never ends, run from the ribbon; "running" once it runs.
        TypeNotes(frame, QStringLiteral("typed before the macro"));
        static const char* const loops[] = {"while True:\n    pass\n", "Do\n    n = n + 1\nLoop\n", "for (;;) {}\n"};
        // The digits after macro pick the engine and its endless loop: macro0 runs the Python loop
        // as type 0, macro1 the VBScript one, macro2 the JScript one.
        const int type = scenario.mid(5).toInt();
        ASSERT_TRUE(RunMacroFromRibbon(frame, startDoc, QStringLiteral("loop"), QString::fromLatin1(loops[type]), type));
        // A detached thread polls the nesting count every 5 ms and prints running once a script is
        // under way, without waiting on the event loop the macro is started from.
        std::thread([] {
            while (scriptrun::Nesting() == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::printf("running\n");
            std::fflush(stdout);
        }).detach();
    }
    // A box waits for the user as a real one does, until its event loop is left.
    class CWaitingBox : public IMessageBoxService {
    public:
        int Show(const QString& text, const QString&, unsigned) override
        {
            std::printf("box: %s\n", qPrintable(text));
            std::fflush(stdout);
            QEventLoop loop;
            // The nested loop keeps events flowing, so signals and the session manager are still
            // served while the box is open; Show returns IDOK only when that loop is left.
            loop.exec();
            return IDOK;
        }
    } waitingBox;
    // Installed only after the scenario's setup, so boxes shown during start-up still go to the
    // recorder, which is put back once exec returns.
    SetMessageBoxService(&waitingBox);
    // The close is queued, so it runs inside exec after ready is printed, and the parent sees
    // ready before the save prompt.
    if (scenario == QStringLiteral("two")) {
        // The user closes the window: the first save prompt is open when the session ends.
        QTimer::singleShot(0, frame, [frame] { frame->close(); });
    }
    std::printf("ready\n");
    std::fflush(stdout);
    QApplication::exec();
    app.ExitInstance();
    // ended is printed only after exec returns and ExitInstance finishes, so the parent can tell a
    // normal end from a kill.
    std::printf("ended\n");
    SetMessageBoxService(&tvtest::MessageBoxes());
}

class RecoveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets a new scratch folder and an empty recovery folder, so no session from an
        // earlier test can be offered.
        m_Dir = tvtest::NewTempDir(QStringLiteral("rec"));
        QDir(RecoveryFolder()).removeRecursively();
        tvtest::MessageBoxes().Clear();
        tvtest::EmptyAppProfile().WriteProfileInt(QStringLiteral("DefaultSettings"),
                                                  QStringLiteral("LoadBuiltinExperiments"), 1);
    }
    void TearDown() override
    {
        // The in-process program is ended first; a child still running is then killed, and the
        // answer goes back to OK for the next test.
        Exit();
        if (m_Child.state() != QProcess::NotRunning) {
            m_Child.kill();
            m_Child.waitForFinished();
        }
        tvtest::MessageBoxes().SetAnswer(IDOK);
    }

    CMainFrame* Start(int answer, const QStringList& arguments = {})
    {
        tvtest::MessageBoxes().Clear();
        // The recorder answers every box of this start with answer, the recovery question among
        // them.
        tvtest::MessageBoxes().SetAnswer(answer);
        m_App = std::make_unique<CTarvelinApp>();
        m_Frame = tvtest::StartAsUser(*m_App, arguments);
        // A start without recovery is recorded as a failure but still returns its frame, so the
        // caller's checks go on.
        if (m_Frame && !m_App->Recovery())
            ADD_FAILURE() << "no recovery";
        return m_Frame;
    }
    void Exit()
    {
        // Does nothing when no program runs, so a test and TearDown can both call it.
        if (!m_App)
            return;
        m_App->ExitInstance();
        m_App.reset();
        m_Frame = nullptr;
    }
    CDocManager& Docs() { return m_App->DocManager(); }

    // Starts the child program and waits for its "ready"; its error output is read with its
    // output when asked (else it goes to the test's).
    void StartChild(const QString& scenario, const QString& sessionManager = QString(), bool readErrors = false)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Any inherited SESSION_MANAGER is dropped, so the child registers only with the manager
        // the test hands in, or with none.
        env.remove(QStringLiteral("SESSION_MANAGER"));
        if (!sessionManager.isEmpty())
            env.insert(QStringLiteral("SESSION_MANAGER"), sessionManager);
        env.insert(QStringLiteral("TV_RECOVERY_CHILD"), scenario);
        env.insert(QStringLiteral("TV_RECOVERY_DIR"), m_Dir);
        env.insert(QStringLiteral("TV_RECOVERY_STATE"), qEnvironmentVariable("XDG_STATE_HOME"));
        m_Child.setProcessEnvironment(env);
        m_ChildOut.clear();
        // Merged, the child's error output arrives in m_ChildOut; otherwise it goes straight to
        // this test's own error output.
        m_Child.setProcessChannelMode(readErrors ? QProcess::MergedChannels : QProcess::ForwardedErrorChannel);
        // The child is this same test executable, run only for the RecoveryChild test; the
        // DISABLED_ prefix keeps that test out of an ordinary run.
        m_Child.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_filter=RecoveryChild.DISABLED_Run"),
                       QStringLiteral("--gtest_also_run_disabled_tests")});
        WaitForChild("ready\n");
    }
    // Waits until the child's output holds the text.
    void WaitForChild(const QByteArray& text)
    {
        // Reads until the text shows up or 60 seconds pass with no new output; waitForReadyRead
        // also gives false once the process has ended, so a dead child ends the wait.
        while (!m_ChildOut.contains(text) && m_Child.waitForReadyRead(60000))
            m_ChildOut += m_Child.readAllStandardOutput();
        // An ASSERT here ends only this helper; the calling test continues.
        ASSERT_TRUE(m_ChildOut.contains(text)) << m_ChildOut.toStdString();
    }

    std::unique_ptr<CTarvelinApp> m_App;
    CMainFrame* m_Frame = nullptr;
    QString m_Dir;
    QProcess m_Child;
    QByteArray m_ChildOut;
};

TEST_F(RecoveryTest, KilledAfterAnEditOffersTheDocumentOnceAndOnlyWhenItsProgramIsGone)
{
    // Both answers go through the same steps, each from an empty recovery folder and a new scratch
    // folder.
    for (const int answer : {IDYES, IDNO}) {
        SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
        QDir(RecoveryFolder()).removeRecursively();
        m_Dir = tvtest::NewTempDir(QStringLiteral("rec"));
        const QString path = m_Dir + QStringLiteral("/edited.tvl");
        StartChild(QStringLiteral("edit"));
        const QByteArray saved = tvtest::ReadFileBytes(path);
        const QByteArray expected = tvtest::ReadFileBytes(m_Dir + QStringLiteral("/expected.bin"));
        ASSERT_FALSE(expected.isEmpty());
        // The user's file holds the document before the edits and expected.bin the edited one;
        // they differ, so a restore can be told from a plain reopen.
        ASSERT_NE(saved, expected);

        // A second program while the first still runs takes nothing of it.
        ASSERT_NE(Start(IDYES), nullptr);
        EXPECT_TRUE(tvtest::MessageBoxes().Texts().isEmpty()) << tvtest::MessageBoxes().Texts().join(u'|').toStdString();
        EXPECT_EQ(Docs().Documents().size(), 1);
        Exit();
        // The running child's copy is still there after this start and its end: a program leaves
        // another live session alone.
        ASSERT_EQ(Copies().size(), 1);

        ::kill(pid_t(m_Child.processId()), SIGKILL);
        // SIGKILL lets no handler run, so what remains is the copy AutoSave wrote in the child.
        m_Child.waitForFinished();
        ASSERT_NE(Start(answer), nullptr);
        ASSERT_FALSE(tvtest::MessageBoxes().Texts().isEmpty());
        // The titled document is named in the question by its path.
        EXPECT_EQ(tvtest::MessageBoxes().Texts(), QStringList{CRecoveryManager::RecoveryQuestion({path})});
        CTarvelinDoc* doc = FindDoc(Docs(), path);
        if (answer == IDYES) {
            ASSERT_NE(doc, nullptr);
            EXPECT_EQ(Docs().Documents().size(), 1) << "the start-up's empty document gives way";
            EXPECT_TRUE(doc->IsModified());
            EXPECT_EQ(doc->GetTitle(), QStringLiteral("edited.tvl"));
            EXPECT_EQ(NotesText(doc), QStringLiteral("typed before the crash"));
            // The restored document serialises to the child's edited bytes, while the user's file
            // keeps its bytes until the explicit DoFileSave below writes them.
            EXPECT_EQ(Archive(doc), expected);
            EXPECT_EQ(tvtest::ReadFileBytes(path), saved) << "the user's file is never written by an automatic save";
            EXPECT_TRUE(Docs().DoFileSave(doc));
            EXPECT_EQ(tvtest::ReadFileBytes(path), expected);
        } else {
            // After No nothing is opened and the file is untouched.
            EXPECT_EQ(doc, nullptr);
            EXPECT_EQ(tvtest::ReadFileBytes(path), saved);
        }
        m_App->Recovery()->Flush();
        // Whatever the answer, the claimed copy is gone after Flush, and after Exit no file is
        // left in the folder.
        EXPECT_TRUE(Copies().isEmpty()) << Copies().join(u' ').toStdString();
        Exit();
        EXPECT_TRUE(FolderFiles().isEmpty()) << FolderFiles().join(u' ').toStdString();

        // Offered once: the next start asks nothing.
        ASSERT_NE(Start(IDYES), nullptr);
        EXPECT_TRUE(tvtest::MessageBoxes().Texts().isEmpty());
        Exit();
    }
}

TEST_F(RecoveryTest, SigtermKeepsBothModifiedDocumentsAndTheOpenOnes)
{
    StartChild(QStringLiteral("two"));
    // The child has closed its window and waits in the save prompt for the untitled document;
    // SIGTERM arrives while that box is open.
    WaitForChild("box: Save changes to Tarvelin1?\n");
    ::kill(pid_t(m_Child.processId()), SIGTERM);
    ASSERT_TRUE(m_Child.waitForFinished(120000)) << "the program ends, the open prompt with it";
    m_ChildOut += m_Child.readAllStandardOutput();
    EXPECT_EQ(m_Child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_Child.exitCode(), 0);
    // ended right after the one box means the program stopped without asking about any further
    // document.
    EXPECT_TRUE(m_ChildOut.contains("box: Save changes to Tarvelin1?\nended\n") && m_ChildOut.count("box:") == 1)
        << "no further prompt: " << m_ChildOut.toStdString();

    ASSERT_NE(Start(IDYES), nullptr);
    const QString a = m_Dir + QStringLiteral("/a.tvl");
    const QString b = m_Dir + QStringLiteral("/b.tvl");
    // The question lists the untitled document by title and a by path; b had no unsaved work, so
    // it is not listed but is reopened from its file.
    EXPECT_EQ(tvtest::MessageBoxes().Texts(), QStringList{CRecoveryManager::RecoveryQuestion({QStringLiteral("Tarvelin1"), a})});
    ASSERT_EQ(Docs().Documents().size(), 3);
    CTarvelinDoc* untitled = FindDoc(Docs(), QString(), QStringLiteral("Tarvelin1"));
    ASSERT_NE(untitled, nullptr);
    EXPECT_TRUE(untitled->IsModified());
    EXPECT_EQ(NotesText(untitled), QStringLiteral("untitled notes"));
    CTarvelinDoc* docA = FindDoc(Docs(), a);
    ASSERT_NE(docA, nullptr);
    EXPECT_TRUE(docA->IsModified());
    EXPECT_EQ(NotesText(docA), QStringLiteral("notes of a"));
    CTarvelinDoc* docB = FindDoc(Docs(), b);
    ASSERT_NE(docB, nullptr);
    EXPECT_FALSE(docB->IsModified()) << "reopened from its file";

    // A normal Exit: the documents the user leaves unsaved are not kept.
    tvtest::MessageBoxes().SetAnswer(IDNO);
    // The recorder answers No to each save question, so the closing program keeps nothing; the
    // folder ends empty and the next start reopens nothing.
    m_Frame->close();
    QApplication::processEvents();
    Exit();
    EXPECT_TRUE(FolderFiles().isEmpty()) << FolderFiles().join(u' ').toStdString();
    ASSERT_NE(Start(IDYES), nullptr);
    EXPECT_TRUE(tvtest::MessageBoxes().Texts().isEmpty());
    EXPECT_EQ(Docs().Documents().size(), 1) << "nothing is reopened after a normal Exit";
}

TEST_F(RecoveryTest, CopiesFollowTheTimerAndGoWithSaveAndClose)
{
    class CSaveEvents : public IAddinEventSink {
    public:
        void FireOnBeforeSaveDocument(const QString& p) override { Events << p; }
        void FireOnAfterSaveDocument(const QString& p) override { Events << p; }
        QStringList Events;
    } events;
    // The interval is read from the environment at start-up: 50 here, and with the variable unset
    // 5 * 60 * 1000 = 300000, as the last check shows.
    qputenv("TARVELIN_AUTOSAVE_MS", "50");
    ASSERT_NE(Start(IDNO), nullptr);
    // Unset right after the start, so no later start in this process gets the short interval.
    qunsetenv("TARVELIN_AUTOSAVE_MS");
    EXPECT_EQ(m_App->Recovery()->Interval(), 50);
    SetAddinEventSink(&events);
    CDocument* first = Docs().GetActiveDocument();
    TypeNotes(m_Frame, QStringLiteral("x"));
    CDocument* second = Docs().OnFileNew();
    TypeNotes(m_Frame, QStringLiteral("y"));
    // With the 50 interval the timer writes a copy for each of the two typed-in documents; the
    // wait allows up to 60 seconds.
    EXPECT_TRUE(QTest::qWaitFor([] { return Copies().size() == 2; }, 60000)) << Copies().join(u' ').toStdString();
    EXPECT_TRUE(first->IsModified() && second->IsModified());
    // The sink hears nothing: automatic saves raise neither the before-save nor the after-save
    // event.
    EXPECT_TRUE(events.Events.isEmpty()) << "no add-in hears of an automatic save";
    SetAddinEventSink(nullptr);

    // A Save removes the copy of that document; a Close without saving, the other.
    SaveAs(Docs(), second, m_Dir + QStringLiteral("/second.tvl"));
    m_App->Recovery()->Flush();
    EXPECT_EQ(Copies().size(), 1);
    Docs().CloseDocument(first);
    m_App->Recovery()->Flush();
    EXPECT_TRUE(Copies().isEmpty()) << Copies().join(u' ').toStdString();

    Exit();
    EXPECT_TRUE(FolderFiles().isEmpty()) << FolderFiles().join(u' ').toStdString();
    EXPECT_EQ(CRecoveryManager::IntervalFromEnvironment(), 5 * 60 * 1000);
}

TEST_F(RecoveryTest, FullDiskKeepsTheEarlierCopyAndTheUsersFileAndSaysSoOnce)
{
    class CFullDisk : public ISaveFileCalls {
    public:
        ssize_t Write(int, const void*, size_t) override
        {
            // Every write fails with ENOSPC, as on a full disk.
            errno = ENOSPC;
            return -1;
        }
    } fullDisk;
    ASSERT_NE(Start(IDNO), nullptr);
    const QString path = m_Dir + QStringLiteral("/user.tvl");
    CTarvelinDoc* doc = SaveAs(Docs(), Docs().GetActiveDocument(), path);
    const QByteArray user = tvtest::ReadFileBytes(path);
    TypeNotes(m_Frame, QStringLiteral("first"));
    m_App->Recovery()->AutoSave();
    // A first copy on a working disk, kept as earlier.
    m_App->Recovery()->Flush();
    ASSERT_EQ(Copies().size(), 1);
    const QString copy = RecoveryFolder() + u'/' + Copies().first();
    const QByteArray earlier = tvtest::ReadFileBytes(copy);

    TypeNotes(m_Frame, QStringLiteral(" second"));
    tvtest::MessageBoxes().Clear();
    // From here every write made through the save-file calls fails.
    SetSaveFileCalls(&fullDisk);
    // Two failing saves: the first shows a status-bar message; the message is cleared after each
    // pass, so an empty one after the second means it was not reported again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        m_App->Recovery()->AutoSave();
        m_App->Recovery()->Flush();
        QApplication::processEvents();
        const QString shown = m_Frame->statusBar()->currentMessage();
        if (attempt == 0)
            EXPECT_TRUE(shown.startsWith(QStringLiteral("Automatic save of user.tvl failed"))) << shown.toStdString();
        else
            EXPECT_TRUE(shown.isEmpty()) << "reported once: " << shown.toStdString();
        m_Frame->statusBar()->clearMessage();
    }
    SetSaveFileCalls(nullptr);
    // The failure is never shown in a message box.
    EXPECT_TRUE(tvtest::MessageBoxes().Texts().isEmpty());
    // The earlier copy and the user's file keep their bytes, so the failed write touched neither
    // file in place, and the document stays modified.
    EXPECT_EQ(tvtest::ReadFileBytes(copy), earlier);
    EXPECT_EQ(tvtest::ReadFileBytes(path), user);
    EXPECT_TRUE(doc->IsModified());

    m_App->Recovery()->AutoSave();
    m_App->Recovery()->Flush();
    EXPECT_NE(tvtest::ReadFileBytes(copy), earlier) << "the next automatic save goes through";
}

TEST_F(RecoveryTest, DamagedCopyGetsTheDamagedDocumentMessageAndTheOthersOpen)
{
    // What a program that died left: a copy cut short and a sound one.
    QString damaged;
    {
        // The store writes a session as a program would; it is destroyed when the block ends,
        // which leaves that session to be claimed by the start below.
        CRecoveryStore store(RecoveryFolder());
        ASSERT_TRUE(store.Open());
        CTarvelinDoc sound;
        sound.OnNewDocument();
        sound.SimulationSettings.ExperimentNotes = QStringLiteral("{\\rtf1 kept}");
        const QByteArray bytes = Archive(&sound);
        // Copy 1 gets only the first half of the archive, copy 2 all of it.
        ASSERT_TRUE(store.WriteCopy(store.CopyNameFor(1), bytes.left(bytes.size() / 2)));
        ASSERT_TRUE(store.WriteCopy(store.CopyNameFor(2), bytes));
        damaged = store.FilePath(store.CopyNameFor(1));
        // Copy 1 belongs to cut.tvl in the scratch folder, copy 2 to an untitled document.
        ASSERT_TRUE(store.WriteIndex({{store.CopyNameFor(1), m_Dir + QStringLiteral("/cut.tvl"), QStringLiteral("cut.tvl")},
                                      {store.CopyNameFor(2), QString(), QStringLiteral("Tarvelin7")}}));
    }
    ASSERT_NE(Start(IDYES), nullptr);
    const QStringList texts = tvtest::MessageBoxes().Texts();
    // Two boxes: the recovery question first, then the damaged-document message for the cut copy.
    ASSERT_EQ(texts.size(), 2) << texts.join(u'|').toStdString();
    EXPECT_EQ(texts[1], CArchiveException(CArchiveException::endOfFile, QStringLiteral("cut.tvl")).GetErrorMessage())
        << "named as the user knows the document";
    EXPECT_FALSE(QFileInfo::exists(damaged));
    EXPECT_TRUE(QFileInfo::exists(RecoveryFolder() + QStringLiteral("/damaged/") + QFileInfo(damaged).fileName()))
        << "set aside, not destroyed";
    EXPECT_EQ(FindDoc(Docs(), m_Dir + QStringLiteral("/cut.tvl")), nullptr);
    CTarvelinDoc* kept = FindDoc(Docs(), QString(), QStringLiteral("Tarvelin7"));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(NotesText(kept), QStringLiteral("kept"));
    // Only the sound copy's document is open: the cut one is not, and the start-up's empty
    // document gave way.
    EXPECT_EQ(Docs().Documents().size(), 1);
}

// The copies the folder holds now, by the document each belongs to (its path, or its title).
QHash<QString, QByteArray> CopiesByDocument()
{
    // Reads every index file as JSON straight from disk and, for each of its documents, the bytes
    // of the copy it names.
    QHash<QString, QByteArray> copies;
    const QDir folder(RecoveryFolder());
    for (const QString& index : folder.entryList({QStringLiteral("*.index")}, QDir::Files)) {
        const QJsonArray list = QJsonDocument::fromJson(tvtest::ReadFileBytes(folder.filePath(index)))
                                    .object()
                                    .value(QStringLiteral("documents"))
                                    .toArray();
        for (const QJsonValue& v : list) {
            const QJsonObject o = v.toObject();
            const QString path = o.value(QStringLiteral("path")).toString();
            // Untitled documents have no path, so their title is the key; a later entry with the
            // same key replaces an earlier one.
            copies.insert(path.isEmpty() ? o.value(QStringLiteral("title")).toString() : path,
                          tvtest::ReadFileBytes(folder.filePath(o.value(QStringLiteral("copy")).toString())));
        }
    }
    return copies;
}

TEST_F(RecoveryTest, RestoredDocumentsComeBackWholeAndNewTitlesGoPastTheirs)
{
    StartChild(QStringLiteral("every"));
    ::kill(pid_t(m_Child.processId()), SIGKILL);
    // Killed right after ready, so the folder holds what the child's AutoSave wrote: one copy for
    // each of its three documents.
    m_Child.waitForFinished();
    const QHash<QString, QByteArray> copies = CopiesByDocument();
    const QString titledPath = m_Dir + QStringLiteral("/titled.tvl");
    ASSERT_EQ(copies.size(), 3) << QStringList(copies.keys()).join(u' ').toStdString();

    ASSERT_NE(Start(IDYES), nullptr);
    ASSERT_EQ(Docs().Documents().size(), 3);
    CTarvelinDoc* first = FindDoc(Docs(), QString(), QStringLiteral("Tarvelin1"));
    ASSERT_NE(first, nullptr);
    const CFerroElectroFluidProperty* fluid = first->SimulationSettings.FluidMaterial();
    ASSERT_NE(fluid, nullptr);
    EXPECT_EQ(fluid->Temperature, 333.5) << "not the new-document material";
    // These values were set in the child only, so they can only have come from the copy.
    EXPECT_EQ(fluid->Conductivity, 7.25);
    EXPECT_EQ(NotesText(first), QStringLiteral("first notes"));

    // Each restored document saved again holds what its automatic copy held.
    for (auto it = copies.begin(); it != copies.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const bool titled = it.key() == titledPath;
        CTarvelinDoc* doc = titled ? FindDoc(Docs(), titledPath) : FindDoc(Docs(), QString(), it.key());
        ASSERT_NE(doc, nullptr);
        EXPECT_TRUE(doc->IsModified());
        QString saved = titledPath;
        // The titled document is saved over its own file; each untitled one is saved as
        // restored-<title>.tvl in the scratch folder.
        if (titled)
            EXPECT_TRUE(Docs().DoFileSave(doc));
        else
            SaveAs(Docs(), doc, saved = m_Dir + QStringLiteral("/restored-") + it.key() + QStringLiteral(".tvl"));
        const QByteArray bytes = tvtest::ReadFileBytes(saved);
        EXPECT_EQ(bytes.size(), it.value().size());
        // Besides the sizes, the copy and the new file are compared after both are read and
        // written again, since their raw bytes may differ in the live-instance counts.
        const auto [copy, again] = Canonical(it.value(), bytes);
        EXPECT_EQ(copy, again);
    }

    // Tarvelin1 and Tarvelin2 came back: the next new document is not a second Tarvelin2.
    CDocument* next = Docs().OnFileNew();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetTitle(), QStringLiteral("Tarvelin3"));
}

TEST_F(RecoveryTest, CraftedRecoveryFoldersNeverHoldUpTheStart)
{
    enum Kind { Empty, Fifo, DeviceLink, Sparse, Damaged };
    const struct {
        Kind kind;
        const char* name;
    } cases[] = {{Empty, "empty folder"}, {Fifo, "FIFO"}, {DeviceLink, "link to /dev/zero"},
                 {Sparse, "sparse 10 GB file"}, {Damaged, "damaged copy"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(RecoveryFolder()).removeRecursively();
        QString crafted;
        // The empty case writes nothing and expects a plain start.
        if (c.kind != Empty) {
            // What a program that no longer runs left: the crafted copy, then a sound one.
            CRecoveryStore store(RecoveryFolder());
            ASSERT_TRUE(store.Open());
            CTarvelinDoc sound;
            sound.OnNewDocument();
            sound.SimulationSettings.ExperimentNotes = QStringLiteral("{\\rtf1 kept}");
            const QByteArray bytes = Archive(&sound);
            ASSERT_TRUE(store.WriteCopy(store.CopyNameFor(2), bytes));
            crafted = store.FilePath(store.CopyNameFor(1));
            const QByteArray native = QFile::encodeName(crafted);
            switch (c.kind) {
            // Nothing ever writes to the FIFO, so a plain blocking open of it for reading would
            // wait forever.
            case Fifo: ASSERT_EQ(::mkfifo(native.constData(), 0600), 0); break;
            case DeviceLink: ASSERT_EQ(::symlink("/dev/zero", native.constData()), 0); break;
            case Sparse: {
                const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
                ASSERT_GE(fd, 0);
                // 10 << 30 is 10737418240 bytes; ftruncate makes the file that long without
                // writing any data.
                ASSERT_EQ(::ftruncate(fd, off_t(10) << 30), 0);
                ::close(fd);
                break;
            }
            default: ASSERT_TRUE(store.WriteCopy(store.CopyNameFor(1), bytes.left(bytes.size() / 2))); break;
            }
            ASSERT_TRUE(store.WriteIndex({{store.CopyNameFor(1), QString(), QStringLiteral("Tarvelin5")},
                                          {store.CopyNameFor(2), QString(), QStringLiteral("Tarvelin7")}}));
        }
        QElapsedTimer clock;
        clock.start();
        // wall also counts the process start and reading ready; the child's own start-up figure is
        // printed next to it.
        StartChild(QStringLiteral("start"));
        const qint64 wall = clock.elapsed();
        ASSERT_TRUE(m_Child.waitForFinished(120000));
        m_ChildOut += m_Child.readAllStandardOutput();
        EXPECT_EQ(m_Child.exitCode(), 0);
        const QStringList lines = QString::fromLocal8Bit(m_ChildOut).split(u'\n', Qt::SkipEmptyParts);
        QStringList boxes, docs;
        for (const QString& line : lines) {
            if (line.startsWith(QStringLiteral("box: ")))
                boxes << line.mid(5);
            else if (line.startsWith(QStringLiteral("doc: ")))
                docs << line.mid(5);
            else if (line.startsWith(QStringLiteral("start-up: ")))
                std::printf("[figure] start-up with %s: %s (child start to ready %lld ms)\n", c.name,
                            qPrintable(line.mid(10)), wall);
        }
        // With an empty folder there is no question and just the one new document.
        if (c.kind == Empty) {
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
            EXPECT_EQ(docs, QStringList{QStringLiteral("Tarvelin1")});
            continue;
        }
        // The half copy reads as an early end of file and each of the other crafted copies as a
        // generic archive error, both named by that copy's title in the index.
        const QString unreadable =
            CArchiveException(c.kind == Damaged ? CArchiveException::endOfFile : CArchiveException::genericException,
                              QStringLiteral("Tarvelin5"))
                .GetErrorMessage();
        // The child printed the question with its newlines as |, so the expected text gets the
        // same replacement.
        EXPECT_EQ(boxes, (QStringList{CRecoveryManager::RecoveryQuestion({QStringLiteral("Tarvelin5"), QStringLiteral("Tarvelin7")})
                                          .replace(u'\n', u'|'),
                                      unreadable}));
        EXPECT_EQ(docs, QStringList{QStringLiteral("Tarvelin7")});
        // Set aside where nothing is offered from; the session is gone.
        struct stat st {};
        // lstat, not stat, so the moved link itself is checked rather than the /dev/zero it points
        // to, and the moved FIFO is never opened.
        EXPECT_EQ(::lstat(QFile::encodeName(RecoveryFolder() + QStringLiteral("/damaged/") + QFileInfo(crafted).fileName())
                              .constData(),
                          &st),
                  0);
        // No file is left directly in the folder: the session's copies and index are gone, and
        // only the damaged subfolder keeps the crafted one.
        EXPECT_TRUE(FolderFiles().isEmpty()) << FolderFiles().join(u' ').toStdString();
    }
}

TEST_F(RecoveryTest, SigtermEndsTheProgramWhileAMacroRunsInEachEngine)
{
    const struct {
        int type;
        const char* engine;
    } engines[] = {{0, "Python"}, {2, "JScript"}, {1, "VBScript"}};
    for (const auto& e : engines) {
        SCOPED_TRACE(e.engine);
        QDir(RecoveryFolder()).removeRecursively();
        StartChild(QStringLiteral("macro%1").arg(e.type));
        WaitForChild("running\n");
        QElapsedTimer clock;
        clock.start();
        ::kill(pid_t(m_Child.processId()), SIGTERM);
        // The figure printed below is the time from SIGTERM to the end of the process.
        ASSERT_TRUE(m_Child.waitForFinished(120000)) << "the macro is stopped and the program ends";
        std::printf("[figure] SIGTERM to exit while a %s macro loops: %lld ms\n", e.engine, clock.elapsed());
        m_ChildOut += m_Child.readAllStandardOutput();
        EXPECT_EQ(m_Child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_Child.exitCode(), 0);
        EXPECT_TRUE(m_ChildOut.contains("ended\n")) << m_ChildOut.toStdString();
        // The folder was emptied for this engine and the child ran no AutoSave, so this copy came
        // with the SIGTERM end.
        EXPECT_EQ(Copies().size(), 1) << "the typed notes are kept";
    }
}

// The desktop session manager's checkpoint keeps the user's work and lets the program and its
// macro go on; only the session's end (a shutdown, then the manager's word to die) ends them.
TEST_F(RecoveryTest, SessionCheckpointGoesOnAndOnlyTheSessionsEndEndsTheProgramAndItsMacro)
{
    CSessionManagerStandIn manager;
    ASSERT_TRUE(manager.Listening()) << manager.Error().toStdString();
    StartChild(QStringLiteral("session"), manager.Address());
    ASSERT_TRUE(manager.WaitForClient(30000)) << "the program registers with the session manager";
    // From here the running macro's stop question stays open in the waiting box, and the macro
    // goes on meanwhile.
    WaitForChild("box: " + scriptrun::StopQuestion().toUtf8());
    const QString beat = m_Dir + QStringLiteral("/beat");
    const auto beats = [&] { return tvtest::ReadFileBytes(beat); };
    // beating waits up to 5 seconds for the beat file to change and not be empty.
    const auto beating = [&] {
        const QByteArray before = beats();
        return QTest::qWaitFor([&] { return beats() != before && !beats().isEmpty(); }, 5000);
    };
    ASSERT_TRUE(beating());
    ASSERT_TRUE(Copies().isEmpty()) << "no automatic save yet";

    // A checkpoint.
    ASSERT_TRUE(manager.SaveYourself(CSessionManagerStandIn::SaveType::Both, false, 30000)) << m_ChildOut.toStdString();
    EXPECT_TRUE(manager.LastSaveSucceeded());
    EXPECT_EQ(Copies().size(), 1) << "the typed notes are kept at the checkpoint";
    // Besides the program, the restart command holds the restart flag and a non-empty third
    // argument.
    const QStringList restart = manager.RestartCommand();
    ASSERT_EQ(restart.size(), 3) << restart.join(u' ').toStdString();
    EXPECT_EQ(restart[1], QStringLiteral("-RestartByRestartManager"));
    EXPECT_FALSE(restart[2].isEmpty());
    // 1500 ms without the child finishing counts as going on.
    EXPECT_FALSE(m_Child.waitForFinished(1500)) << "the program goes on after a checkpoint";
    EXPECT_TRUE(beating()) << "and so does its macro";
    EXPECT_FALSE(manager.ClientGone());

    // The session ends.
    ASSERT_TRUE(manager.SaveYourself(CSessionManagerStandIn::SaveType::Both, true, 30000));
    // After the shutdown save the process still runs; only Die ends it.
    EXPECT_EQ(m_Child.state(), QProcess::Running) << "a shutdown's save ends nothing before the manager says so";
    manager.Die();
    ASSERT_TRUE(m_Child.waitForFinished(120000)) << "the macro is stopped and the program ends";
    m_ChildOut += m_Child.readAllStandardOutput();
    EXPECT_EQ(m_Child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_Child.exitCode(), 0);
    EXPECT_TRUE(m_ChildOut.contains("ended\n")) << m_ChildOut.toStdString();
    // The one box is the macro's stop question; nothing more was asked on the way out.
    EXPECT_EQ(m_ChildOut.count("box:"), 1) << "no prompt at the session's end: " << m_ChildOut.toStdString();
    EXPECT_EQ(Copies().size(), 1) << "the copy stays for the restart";
    const QByteArray last = beats();
    // Two reads 200 ms apart match, so nothing writes the beat file any more.
    QTest::qWait(200);
    EXPECT_EQ(beats(), last) << "the macro ended with the program";
}

// Whatever a save asks for (the user's data, the program's state, or both), the program's own
// restart command and hint stay registered, at a checkpoint as at the session's end, and the
// start that command makes brings the documents back without a question.
TEST_F(RecoveryTest, EverySaveTypeKeepsTheRestartCommandAndItsRestartAsksNothing)
{
    using SaveType = CSessionManagerStandIn::SaveType;
    for (const SaveType type : {SaveType::Global, SaveType::Local, SaveType::Both}) {
        SCOPED_TRACE(CSessionManagerStandIn::SaveTypeName(type));
        QDir(RecoveryFolder()).removeRecursively();
        CSessionManagerStandIn manager;
        ASSERT_TRUE(manager.Listening()) << manager.Error().toStdString();
        StartChild(QStringLiteral("notes"), manager.Address());
        ASSERT_TRUE(manager.WaitForClient(30000)) << "the program registers with the session manager";
        QStringList restart;
        // Each save type gets a checkpoint and then a shutdown save, and after each the command, a
        // hint of 0 and one copy are checked.
        for (const bool shutdown : {false, true}) {
            SCOPED_TRACE(shutdown ? "shutdown" : "checkpoint");
            ASSERT_TRUE(manager.SaveYourself(type, shutdown, 30000)) << m_ChildOut.toStdString();
            EXPECT_TRUE(manager.LastSaveSucceeded());
            restart = manager.RestartCommand();
            ASSERT_EQ(restart.size(), 3) << restart.join(u' ').toStdString();
            EXPECT_EQ(restart[0], QCoreApplication::applicationFilePath());
            EXPECT_EQ(restart[1], QStringLiteral("-RestartByRestartManager")) << restart.join(u' ').toStdString();
            EXPECT_FALSE(restart[2].isEmpty());
            EXPECT_EQ(manager.RestartHint(), 0) << "restart if running";
            EXPECT_EQ(Copies().size(), 1) << "the typed notes are kept";
        }
        manager.Die();
        ASSERT_TRUE(m_Child.waitForFinished(30000)) << "the session's end ends the program";
        m_ChildOut += m_Child.readAllStandardOutput();
        EXPECT_EQ(m_Child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_Child.exitCode(), 0);
        // No box at all: the notes scenario shows none, and the end asks nothing.
        EXPECT_TRUE(m_ChildOut.contains("ended\n") && !m_ChildOut.contains("box:")) << m_ChildOut.toStdString();

        // The session manager restarts the program with that command.
        ASSERT_NE(Start(IDNO, restart.mid(1)), nullptr);
        EXPECT_TRUE(tvtest::MessageBoxes().Texts().isEmpty()) << tvtest::MessageBoxes().Texts().join(u'|').toStdString();
        ASSERT_EQ(Docs().Documents().size(), 1);
        CTarvelinDoc* doc = FindDoc(Docs(), QString(), QStringLiteral("Tarvelin1"));
        ASSERT_NE(doc, nullptr);
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(NotesText(doc), QStringLiteral("typed before the session's end"));
        Exit();
    }
}

// The session manager dies, while the session runs or while it ends (after the save, before its
// word to die), or it reports an error fatal to the connection: the program goes on without it,
// the user's work as it was, and a later end of the session (SIGTERM here) keeps that work for
// the next start.
TEST_F(RecoveryTest, LosingTheSessionManagerNeverEndsTheProgram)
{
    enum class Loss { Dies, DiesWhileTheSessionEnds, FatalError };
    for (const Loss loss : {Loss::Dies, Loss::DiesWhileTheSessionEnds, Loss::FatalError}) {
        const bool ending = loss == Loss::DiesWhileTheSessionEnds;
        SCOPED_TRACE(loss == Loss::Dies ? "dies" : ending ? "dies while the session ends" : "fatal error");
        QDir(RecoveryFolder()).removeRecursively();
        CSessionManagerStandIn manager;
        ASSERT_TRUE(manager.Listening()) << manager.Error().toStdString();
        // The child's error output is merged into what is read, where the loss messages below are
        // waited for.
        StartChild(QStringLiteral("notes"), manager.Address(), true);
        ASSERT_TRUE(manager.WaitForClient(30000)) << "the program registers with the session manager";
        // In the ending case a shutdown save comes first and writes the copy; in the others
        // nothing has been saved yet.
        if (ending) {
            ASSERT_TRUE(manager.SaveYourself(CSessionManagerStandIn::SaveType::Global, true, 30000));
            ASSERT_EQ(Copies().size(), 1);
        } else {
            ASSERT_TRUE(Copies().isEmpty()) << "no automatic save yet";
        }
        if (loss == Loss::FatalError) {
            manager.SendFatalError();
            WaitForChild("The session manager reported error");
        } else {
            manager.DropClient();
        }
        WaitForChild("The connection to the session manager is lost");
        // Then the manager sees its client gone, while the child still runs.
        ASSERT_TRUE(QTest::qWaitFor([&] { return manager.ClientGone(); }, 30000));
        ASSERT_EQ(m_Child.state(), QProcess::Running) << m_ChildOut.toStdString();

        ::kill(pid_t(m_Child.processId()), SIGTERM);
        ASSERT_TRUE(m_Child.waitForFinished(30000)) << "the program still answers";
        m_ChildOut += m_Child.readAllStandardOutput();
        EXPECT_EQ(m_Child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_Child.exitCode(), 0);
        EXPECT_TRUE(m_ChildOut.contains("ended\n")) << m_ChildOut.toStdString();
        // The loss is reported once, even where a fatal error came before it.
        EXPECT_EQ(m_ChildOut.count("The connection to the session manager is lost"), 1) << m_ChildOut.toStdString();
        // In the two cases without a shutdown save, this copy came with the SIGTERM end.
        EXPECT_EQ(Copies().size(), 1) << "the typed notes are kept";

        ASSERT_NE(Start(IDYES), nullptr);
        // The next start offers the untitled document, and its notes come back.
        EXPECT_EQ(tvtest::MessageBoxes().Texts(), QStringList{CRecoveryManager::RecoveryQuestion({QStringLiteral("Tarvelin1")})});
        CTarvelinDoc* doc = FindDoc(Docs(), QString(), QStringLiteral("Tarvelin1"));
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(NotesText(doc), QStringLiteral("typed before the session's end"));
        Exit();
    }
}

TEST_F(RecoveryTest, RefusedRecoveryFolderIsToldInTheStatusBar)
{
    QDir(RecoveryFolder()).removeRecursively();
    const QString elsewhere = tvtest::NewTempDir(QStringLiteral("elsewhere"));
    QDir().mkpath(QFileInfo(RecoveryFolder()).absolutePath());
    // The recovery folder's path becomes a link to another folder, which the store refuses, as in
    // the store test.
    ASSERT_TRUE(QFile::link(elsewhere, RecoveryFolder()));
    // Started directly rather than through Start, which would record the missing recovery as a
    // failure.
    m_App = std::make_unique<CTarvelinApp>();
    m_Frame = tvtest::StartAsUser(*m_App);
    ASSERT_NE(m_Frame, nullptr);
    EXPECT_EQ(m_App->Recovery(), nullptr);
    const QString shown = m_Frame->statusBar()->currentMessage();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Automatic saves are off ("))) << shown.toStdString();
    // Nothing was written through the link.
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    Exit();
    // The link is removed so later starts in this process do not meet it.
    QFile::remove(RecoveryFolder());
}

} // namespace
