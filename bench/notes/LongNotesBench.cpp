// The whole program, its notes pane in sight, opening documents whose notes are one word of
// 2 M and 20 M characters, next to the bare reference of the same run, the same 2 M characters
// as words: the time from the open until the event loop is free again, the longest the event
// loop then waits on the notes until they are laid out to the end, and when that is.
// Goal: open within a few seconds, like the words, and no long waits.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" tv_bench_notes_open [folder to keep the documents in]
#include "app/ObjectModelRegistration.h"
#include "core/TarvelinDoc.h"
#include "platform/docviewgui/DocManager.h"
#include "platform/msgbox/MessageBoxService.h"
#include "platform/richedit/RtfWriter.h"
#include "shell/ExpermentNotesView.h"
#include "shell/MainFrame.h"
#include "platform/ribbon/CommandIds.h"
#include "shell/TarvelinApp.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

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
    CMainFrame* frame = app.MainFrame();
    QDockWidget* notesDock = frame->PaneDock(ID_VIEW_NOTESWND);
    notesDock->show();
    notesDock->raise();
    QCoreApplication::processEvents();
    QTextEdit* edit = frame->GetNotesPane()->Editor();
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const Input& input = inputs[i];
        const QString& path = paths[i];
        QElapsedTimer clock;
        clock.start();
        CDocument* doc = app.OpenDocumentFile(path);
        QCoreApplication::processEvents();
        const qint64 opened = clock.elapsed();
        // The event loop from then on, looked at every 10 ms, until the notes are laid out to
        // their end (the layout's height no longer grows for a second) or a minute has passed.
        qint64 longest = 0, laidOut = opened, last = opened;
        qreal height = -1;
        QElapsedTimer stable;
        stable.start();
        while (clock.elapsed() < opened + 60000) {
            QEventLoop loop;
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec();
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last - 10);
            last = now;
            const qreal h = edit->document()->documentLayout()->documentSize().height();
            if (h != height) {
                height = h;
                laidOut = now;
                stable.restart();
            } else if (stable.elapsed() > 1000) {
                break;
            }
        }
        std::printf("%-14s opened in %6lld ms, laid out in %6lld ms, longest wait %5lld ms%s\n", input.name,
                    static_cast<long long>(opened), static_cast<long long>(laidOut), static_cast<long long>(longest),
                    doc ? "" : " (failed)");
        std::fflush(stdout);
        app.DocManager().CloseAllDocuments();
        QCoreApplication::processEvents();
    }
    app.ExitInstance();
    return 0;
}
