#pragma once
// CRecoveryManager keeps the user's work when the program does not end normally. While the
// program runs it saves every modified document automatically at intervals (5 minutes; the
// environment variable TARVELIN_AUTOSAVE_MS sets another interval in milliseconds) into this
// program's session of the recovery folder (CRecoveryStore), in the ordinary document format and
// never over the user's own file. The document stays marked modified and no add-in hears of it.
// A Save or the close of a document removes its copy; a normal end of the program removes the
// whole session.
//
// At start it offers, in one question, the documents that programs which ended without closing
// them left behind; Yes opens each with its own path and title (marked modified), No removes
// the copies. A copy that can't be read (anything but a regular file, larger than any document,
// or damaged) gets the damaged-document message under the document's title and is set aside
// in the folder's "damaged" folder; nothing at start waits on a file. A checkpoint of the
// desktop session brings the copies up to date and lets the program go on. When the desktop
// session ends (its manager tells the program to quit) or the program receives SIGTERM, a macro that runs is stopped as if the user had answered
// Yes, the modified documents are saved automatically, the open unmodified ones are noted to be
// reopened, and the program quits without prompts. A recovery folder that can't be used (a link,
// another user's folder) is told once in the status bar; the program then runs without
// automatic saves.
//
// Threads: the documents are written into memory on the user-interface thread; the files are
// written, synced and renamed on a writer thread of the manager's own, in the order the saves
// were asked for.

#include "platform/docview/DocumentObserver.h"
#include "shell/RecoveryStore.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class CDocManager;
class CDocument;
class CRecoveryWriter;
class IMessageBoxService;
class QSocketNotifier;

class CRecoveryManager : public QObject, public IDocumentObserver {
    Q_OBJECT
public:
    // The default interval between automatic saves, in milliseconds.
    static constexpr int kDefaultInterval = 5 * 60 * 1000;
    // The interval the environment asks for (TARVELIN_AUTOSAVE_MS), else the default.
    static int IntervalFromEnvironment();

    explicit CRecoveryManager(CDocManager& documents, const QString& folder = CRecoveryStore::DefaultFolder(),
                              QObject* parent = nullptr);
    // Waits for the writer; the files stay as they are (see Shutdown). Message
    // boxes show again (none do from the session's end on).
    ~CRecoveryManager() override;

    // How a recovered document is opened (the application's open, so the add-ins hear of it),
    // and how a previous document is reopened from its file.
    using CopyOpener = std::function<CDocument*(const QString& copyPath, const QString& pathName, const QString& title)>;
    using FileOpener = std::function<CDocument*(const QString& pathName)>;
    void SetOpeners(CopyOpener openCopy, FileOpener openFile);
    // Where a failed automatic save, or automatic saves being off, is reported (the status bar).
    void SetStatusReporter(std::function<void(const QString&)> report) { m_Report = std::move(report); }

    // Opens this program's session, offers what earlier programs left, starts the interval timer
    // and listens for the end of the desktop session and SIGTERM. False when the recovery folder
    // can't be used (the program then runs without automatic saves).
    bool Start();
    // Removes this program's session (a normal end) or, after EndSession, leaves it for the next
    // start; no document is heard of afterwards. Message boxes stay answered without the user
    // after EndSession until the manager is destroyed.
    void Shutdown();

    // Offers the documents of sessions left by programs that no longer run (part of Start).
    void OfferRecovery();
    // Before Start: the session whose end restarted this program; its documents are restored
    // without the question (the others are still offered).
    void SetRestartedSession(const QString& id) { m_RestartedSession = id; }
    // Saves every modified document automatically now (what the timer does).
    void AutoSave();
    // Waits until every file the writer was given is written.
    void Flush();
    // A checkpoint of the desktop session: the copies are brought up to date and written
    // before it returns; the program and a running macro go on.
    void Checkpoint();
    // The desktop session ends (its manager's last word, SIGTERM): a running macro is stopped,
    // the documents are saved and noted to reopen, the program quits without prompts.
    void EndSession();
    bool IsSessionEnding() const { return m_bSessionEnding; }

    int Interval() const { return m_Timer.interval(); }
    const QString& Folder() const { return m_Folder; }
    // This program's session id (empty before Start).
    QString SessionId() const;

    // The texts shown to the user.
    static QString RecoveryQuestion(const QStringList& documents);
    static QString AutoSaveFailedText(const QString& document, const QString& reason);
    // The recovery folder can't be used (a link, another user's folder): no automatic saves.
    static QString AutoSaveOffText(const QString& reason);

    // The largest automatic copy read back; no document comes near it.
    static constexpr qint64 kMaxCopyBytes = qint64(256) << 20;

    // IDocumentObserver
    void OnDocumentSaved(CDocument* document, const QString& pathName) override;
    void OnDocumentDestroyed(CDocument* document) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct CPendingCopy;
    // The document's contents as its file would hold them; empty when they couldn't be written.
    static QByteArray SerializeToMemory(CDocument* document, qsizetype expectedSize);
    CRecoveryEntry EntryFor(CDocument* document, int key) const;
    int KeyOf(CDocument* document);
    // The index follows the order when one is given (the session's end).
    void WriteCopies(QList<CPendingCopy> copies, QList<CRecoveryEntry> reopen, QList<int> order, bool ordered);
    void ForgetCopy(CDocument* document);
    void ReportFailure(const QString& document, const QString& reason);
    // Reads the copy and parses it into a scratch document, a trial before the copy opens (and
    // is parsed again). One that can't be read (not a regular file, too large, damaged) is shown
    // the damaged-document message under the document's name; false then, and it is skipped.
    bool ParseCopyOrWarnDamaged(const QString& copyPath, const QString& documentName) const;
    void InstallSignalHandling();
    void RemoveSignalHandling();

    CDocManager& m_Documents;
    QString m_Folder;
    std::shared_ptr<CRecoveryStore> m_pStore;
    std::unique_ptr<CRecoveryWriter> m_pWriter;
    QTimer m_Timer;
    QHash<CDocument*, int> m_Keys;        // documents seen by an automatic save
    QHash<CDocument*, bool> m_HasCopy;    // documents whose copy the writer was given
    QHash<CDocument*, qsizetype> m_LastSize;
    int m_nNextKey = 1;
    QString m_RestartedSession;
    bool m_bStarted = false;
    bool m_bSessionEnding = false;
    bool m_bFailureShown = false;
    CopyOpener m_OpenCopy;
    FileOpener m_OpenFile;
    std::function<void(const QString&)> m_Report;
    QSocketNotifier* m_pSignalNotifier = nullptr;
    IMessageBoxService* m_pBoxesBefore = nullptr; // replaced while the session ends
    QMetaObject::Connection m_SessionConnection;
    QMetaObject::Connection m_StateConnection;
};
