// The whole program opening documents whose notes are one word of 2 M and 20 M characters,
// next to the bare reference of the same run, the same 2 M characters as words: the time from
// the open until the notes pane has laid the text out and the event loop is free again.
// Goal: a few seconds, like the words.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" tv_bench_notes_open [folder to keep the documents in]
#include "app/ObjectModelRegistration.h"
#include "core/TarvelinDoc.h"
#include "platform/docviewgui/DocManager.h"
#include "platform/msgbox/MessageBoxService.h"
#include "platform/richedit/RtfWriter.h"
#include "shell/TarvelinApp.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QString NotesDocument(const QString& folder, const QString& name, qsizetype length, bool words)
{
    QString text(length, u'w');
    if (words)
        for (qsizetype i = 7; i < text.size(); i += 8)
            text[i] = u' ';
    CRichTextDocument notes;
    notes.paragraphs.append(CRichTextParagraph{{CRichTextRun{text, {}}}});
    CTarvelinDoc doc;
    doc.OnNewDocument();
    doc.SimulationSettings.ExperimentNotes = richedit::CRtfWriter::Write(notes);
    const QString path = folder + u'/' + name;
    doc.SaveTo(path);
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    RegisterObjectModel();
    QTemporaryDir home;
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(var, (home.path() + QLatin1Char('/') + QString::fromLatin1(var)).toLocal8Bit());
    QApplication qapp(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : home.path();
    QDir().mkpath(folder);
    CMessageBoxRecorder boxes;
    SetMessageBoxService(&boxes);

    // The documents first: the running program's notes pane takes a new document's notes.
    struct Input {
        const char* name;
        qsizetype length;
        bool words;
    };
    const Input inputs[] = {
        {"words-2M.tvl", 2000000, true},
        {"word-2M.tvl", 2000000, false},
        {"word-20M.tvl", 20000000, false},
    };
    QStringList paths;
    for (const Input& input : inputs)
        paths << NotesDocument(folder, QString::fromLatin1(input.name), input.length, input.words);

    CTarvelinApp app;
    app.SetSingleInstanceEnabled(false);
    app.SetShellRegistrationEnabled(false);
    app.PreLoadState();
    if (!app.InitInstance(QStringList{QStringLiteral("-dde")})) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const Input& input = inputs[i];
        const QString& path = paths[i];
        QElapsedTimer clock;
        clock.start();
        CDocument* doc = app.OpenDocumentFile(path);
        QCoreApplication::processEvents();
        const qint64 ms = clock.elapsed();
        std::printf("%-14s opened in %6lld ms%s\n", input.name, static_cast<long long>(ms),
                    doc ? "" : " (failed)");
        std::fflush(stdout);
        app.DocManager().CloseAllDocuments();
        QCoreApplication::processEvents();
    }
    app.ExitInstance();
    return 0;
}
