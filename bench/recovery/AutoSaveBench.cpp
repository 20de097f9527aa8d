// The whole program with one document of about 5 MB (macro scripts, snapshots
// and notes the user has typed into): how long an automatic save holds the
// user-interface thread (the document written into memory; the file is
// written on the recovery writer), next to the bare reference of the same run,
// a plain save of the same document (into memory, then to its file, synced).
// Goal: at most 20 ms per automatic save.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" tv_bench_recovery_autosave [rounds=20] [megabytes=5]
#include "app/ObjectModelRegistration.h"
#include "core/TarvelinDoc.h"
#include "platform/docviewgui/DocManager.h"
#include "platform/msgbox/MessageBoxService.h"
#include "platform/registry/AppProfile.h"
#include "platform/ribbon/CommandIds.h"
#include "shell/ExpermentNotesView.h"
#include "shell/MainFrame.h"
#include "shell/RecoveryManager.h"
#include "shell/TarvelinApp.h"

#include <QApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double Max(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); }

} // namespace

int main(int argc, char** argv)
{
    RegisterObjectModel();
    QTemporaryDir home;
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(var, (home.path() + QLatin1Char('/') + QString::fromLatin1(var)).toLocal8Bit());
    QApplication qapp(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const int megabytes = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    CMessageBoxRecorder boxes;
    SetMessageBoxService(&boxes);

    CTarvelinApp app;
    app.SetSingleInstanceEnabled(false);
    app.SetShellRegistrationEnabled(false);
    app.PreLoadState();
    if (!app.InitInstance(QStringList()) || !app.Recovery()) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    CMainFrame* frame = app.MainFrame();
    auto* doc = dynamic_cast<CTarvelinDoc*>(app.DocManager().GetActiveDocument());

    // Macro scripts and snapshots make most of the size; notes of 200 KB are
    // in the pane, typed into, so every save takes them from the pane as rich text.
    const qsizetype target = qsizetype(megabytes) * 1024 * 1024;
    QString notes;
    for (int i = 0; notes.size() < 100 * 1024; ++i)
        notes += QStringLiteral("Line %1 of the notes of this experiment.\n").arg(i);
    doc->ShowNotes(QStringLiteral("{\\rtf1 ") + notes.toHtmlEscaped().replace(u'\n', QStringLiteral("\\par ")) + u'}');
    QTextEdit* edit = frame->GetNotesPane()->Editor();
    edit->moveCursor(QTextCursor::End);
    edit->insertPlainText(QStringLiteral("typed"));
    for (int i = 0; i < 200; ++i)
        doc->AddSnapshot(QStringLiteral("Group %1").arg(i / 50), QStringLiteral("Snapshot %1").arg(i));
    const QString path = home.path() + QStringLiteral("/big.tvl");
    doc->OnSaveDocument(path);
    while (QFileInfo(path).size() < target) {
        auto script = std::make_unique<CMacroScriptInfo>();
        script->ScriptName = QStringLiteral("Script %1").arg(doc->MacroScripts.size());
        script->ScriptText = QString(64 * 1024, QLatin1Char('x'));
        doc->MacroScripts.push_back(std::move(script));
        doc->OnSaveDocument(path);
    }
    doc->SetPathName(path);
    std::printf("document: %.2f MB\n", double(QFileInfo(path).size()) / (1024.0 * 1024.0));

    CRecoveryManager& recovery = *app.Recovery();
    std::vector<double> autoSave, autoWrite, plainSave;
    for (int r = 0; r < rounds; ++r) {
        // Each round changes the document, so every automatic save writes.
        doc->MacroScripts.front()->ScriptText[0] = QChar(u'a' + r % 26);
        doc->SetModifiedFlag(true);
        QElapsedTimer t;
        t.start();
        recovery.AutoSave();
        autoSave.push_back(double(t.nsecsElapsed()) / 1e6);
        if (qEnvironmentVariableIsSet("TV_BENCH_VERBOSE"))
            std::printf("  round %d: %.2f ms\n", r, autoSave.back());
        recovery.Flush();
        autoWrite.push_back(double(t.nsecsElapsed()) / 1e6);
        QApplication::processEvents();

        t.restart();
        doc->OnSaveDocument(path);
        plainSave.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("automatic save, user-interface thread: median %.2f ms, max %.2f ms\n", Median(autoSave), Max(autoSave));
    std::printf("automatic save, until on disk:        median %.2f ms\n", Median(autoWrite));
    std::printf("plain save (reference):                median %.2f ms, max %.2f ms\n", Median(plainSave), Max(plainSave));
    std::printf("ratio user-interface thread / plain save: %.3f\n", Median(autoSave) / Median(plainSave));
    app.ExitInstance();
    SetMessageBoxService(nullptr);
    return Median(autoSave) <= 20.0 ? 0 : 2;
}
