#include "shell/RecoveryManager.h"

#include "core/DocumentHost.h"
#include "core/TarvelinDoc.h"
#include "platform/archive/Archive.h"
#include "platform/docviewgui/DocManager.h"
#include "platform/msgbox/MessageBoxService.h"
#include "platform/scripting/ScriptRun.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMap>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QWindow>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

// One document's copy handed to the writer.
struct CRecoveryManager::CPendingCopy {
    int Key = 0;
    CRecoveryEntry Entry;
    QByteArray Bytes;
};

// The writer thread: runs the jobs it is given one after the other. The store and what the
// folder holds are the writer's alone while it runs.
class CRecoveryWriter {
public:
    struct State {
        CRecoveryStore* Store = nullptr;
        QMap<int, CRecoveryEntry> Copies; // copies on disk, by document key
        QHash<int, size_t> Hashes;        // what each copy holds
        // After the session's end: the index in the documents' order (key, or -1 for Reopen[i]).
        QList<int> Order;
        QList<CRecoveryEntry> Reopen;
        bool Ordered = false;
    };
    using Job = std::function<void(State&)>;

    explicit CRecoveryWriter(CRecoveryStore* store)
    {
        m_State.Store = store;
        m_Thread = std::thread([this] { Run(); });
    }
    ~CRecoveryWriter()
    {
        {
            std::lock_guard lock(m_Mutex);
            m_bStop = true;
        }
        m_Wake.notify_all();
        m_Thread.join();
    }
    void Post(Job job)
    {
        {
            std::lock_guard lock(m_Mutex);
            m_Jobs.push_back(std::move(job));
        }
        m_Wake.notify_all();
    }
    void Flush()
    {
        std::unique_lock lock(m_Mutex);
        m_Idle.wait(lock, [this] { return m_Jobs.empty() && !m_bBusy; });
    }

private:
    void Run()
    {
        std::unique_lock lock(m_Mutex);
        for (;;) {
            m_Wake.wait(lock, [this] { return m_bStop || !m_Jobs.empty(); });
            if (m_Jobs.empty()) {
                if (m_bStop)
                    return;
                continue;
            }
            Job job = std::move(m_Jobs.front());
            m_Jobs.pop_front();
            m_bBusy = true;
            lock.unlock();
            job(m_State);
            job = nullptr;
            lock.lock();
            m_bBusy = false;
            if (m_Jobs.empty())
                m_Idle.notify_all();
        }
    }

    State m_State;
    std::thread m_Thread;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Idle;
    std::deque<Job> m_Jobs;
    bool m_bBusy = false;
    bool m_bStop = false;
};

namespace {

// The index as the writer's state has it.
QList<CRecoveryEntry> IndexEntries(const CRecoveryWriter::State& s)
{
    QList<CRecoveryEntry> entries;
    if (!s.Ordered) {
        for (const CRecoveryEntry& e : s.Copies)
            entries.append(e);
        return entries;
    }
    int reopen = 0;
    for (int key : s.Order) {
        if (key < 0) {
            if (reopen < s.Reopen.size())
                entries.append(s.Reopen[reopen++]);
        } else if (s.Copies.contains(key)) {
            entries.append(s.Copies.value(key));
        }
    }
    return entries;
}

// Once the session ends no box may wait for the user: each gets the answer that does the least.
class CNoPromptMessageBox : public IMessageBoxService {
public:
    int Show(const QString&, const QString&, unsigned flags) override
    {
        switch (flags & 0xF) {
        case MB_OKCANCEL:
        case MB_YESNOCANCEL: return IDCANCEL;
        case MB_YESNO: return IDNO;
        default: return IDOK;
        }
    }
};

CNoPromptMessageBox g_NoPrompt;

// SIGTERM reaches the event loop through a pipe: the handler only writes one byte.
int g_SignalPipe[2] = {-1, -1};
struct sigaction g_OldTerm {};

void OnTerminateSignal(int)
{
    const int saved = errno;
    // A macro that runs holds the user-interface thread: it is stopped first (as if the user had
    // answered Yes), so that the thread comes back to read the pipe.
    scriptrun::EndSession();
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_SignalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

int CRecoveryManager::IntervalFromEnvironment()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("TARVELIN_AUTOSAVE_MS", &ok);
    return ok && ms > 0 ? ms : kDefaultInterval;
}

CRecoveryManager::CRecoveryManager(CDocManager& documents, const QString& folder, QObject* parent)
    : QObject(parent), m_Documents(documents), m_Folder(folder)
{
    m_Timer.setInterval(IntervalFromEnvironment());
    connect(&m_Timer, &QTimer::timeout, this, &CRecoveryManager::AutoSave);
}

CRecoveryManager::~CRecoveryManager()
{
    RemoveSignalHandling();
    if (DocumentObserver() == this)
        SetDocumentObserver(nullptr);
    m_pWriter.reset();
    if (m_pBoxesBefore)
        SetMessageBoxService(m_pBoxesBefore);
}

QString CRecoveryManager::SessionId() const { return m_pStore ? m_pStore->SessionId() : QString(); }

void CRecoveryManager::SetOpeners(CopyOpener openCopy, FileOpener openFile)
{
    m_OpenCopy = std::move(openCopy);
    m_OpenFile = std::move(openFile);
}

QString CRecoveryManager::RecoveryQuestion(const QStringList& documents)
{
    return QStringLiteral("Tarvelin ended without closing these documents, and their automatically saved "
                          "copies were kept:\n\n%1\n\nRecover them? Yes opens them with their changes; "
                          "No discards the copies.")
        .arg(documents.join(QLatin1Char('\n')));
}

QString CRecoveryManager::AutoSaveOffText(const QString& reason)
{
    return QStringLiteral("Automatic saves are off (%1): work not saved can't be recovered after a crash.").arg(reason);
}

QString CRecoveryManager::AutoSaveFailedText(const QString& document, const QString& reason)
{
    return QStringLiteral("Automatic save of %1 failed (%2); the earlier automatic copy is kept.").arg(document, reason);
}

bool CRecoveryManager::Start()
{
    if (m_bStarted)
        return true;
    auto store = std::make_shared<CRecoveryStore>(m_Folder);
    QString error;
    if (!store->Open(&error)) {
        // The user learns that the safety net is missing, once, where a failed save is told.
        if (m_Report)
            m_Report(AutoSaveOffText(error));
        return false;
    }
    m_pStore = store;
    m_pWriter = std::make_unique<CRecoveryWriter>(m_pStore.get());
    m_bStarted = true;
    SetDocumentObserver(this);
    OfferRecovery();
    m_Timer.start();
    InstallSignalHandling();
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // The session manager asks for the user's data at a checkpoint as well as before the
        // session ends; neither ends the program. The copies are brought up to date and on disk
        // before the answer, so that whatever comes next finds them.
        m_SessionConnection = connect(gui, &QGuiApplication::commitDataRequest, this,
                                      [this](QSessionManager&) { Checkpoint(); });
        m_StateConnection = connect(gui, &QGuiApplication::saveStateRequest, this,
                                    [this](QSessionManager&) { Checkpoint(); });
        // The session's end reaches the program as a request to quit while its windows are
        // still open (the program's own ends close them first).
        gui->installEventFilter(this);
    }
    return true;
}

void CRecoveryManager::Shutdown()
{
    if (!m_bStarted)
        return;
    m_bStarted = false;
    m_Timer.stop();
    RemoveSignalHandling();
    disconnect(m_SessionConnection);
    disconnect(m_StateConnection);
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    if (DocumentObserver() == this)
        SetDocumentObserver(nullptr);
    if (!m_bSessionEnding) {
        std::shared_ptr<CRecoveryStore> store = m_pStore;
        m_pWriter->Post([store](CRecoveryWriter::State&) { store->RemoveOwnFiles(); });
    }
    m_pWriter.reset(); // waits for every job
    m_Keys.clear();
    m_HasCopy.clear();
    m_LastSize.clear();
}

QByteArray CRecoveryManager::SerializeToMemory(CDocument* document, qsizetype expectedSize)
{
    auto* doc = dynamic_cast<CTarvelinDoc*>(document);
    if (!doc)
        return {};
    // What the notes pane holds is part of the document, as for a Save.
    if (std::optional<QString> notes = DocumentHost().GetNotesRtf(doc))
        doc->SimulationSettings.ExperimentNotes = *notes;
    QByteArray bytes;
    // About as large as the last time: one allocation, no copies while it grows.
    bytes.reserve(expectedSize + 4096);
    try {
        CArchive ar(&bytes, CArchive::store, doc->GetPathName());
        doc->Serialize(ar);
        if (ar.IsFailed())
            return {};
        ar.Flush();
    } catch (...) {
        return {};
    }
    return bytes;
}

int CRecoveryManager::KeyOf(CDocument* document)
{
    auto it = m_Keys.find(document);
    if (it == m_Keys.end())
        it = m_Keys.insert(document, m_nNextKey++);
    return *it;
}

CRecoveryEntry CRecoveryManager::EntryFor(CDocument* document, int key) const
{
    return CRecoveryEntry{m_pStore->CopyNameFor(key), document->GetPathName(), document->GetTitle()};
}

void CRecoveryManager::AutoSave()
{
    if (!m_bStarted || m_bSessionEnding)
        return;
    QList<CPendingCopy> copies;
    for (CDocument* doc : m_Documents.Documents()) {
        if (!doc->IsModified())
            continue;
        const int key = KeyOf(doc);
        QByteArray bytes = SerializeToMemory(doc, m_LastSize.value(doc));
        if (bytes.isEmpty())
            continue;
        m_LastSize.insert(doc, bytes.size());
        copies.append(CPendingCopy{key, EntryFor(doc, key), std::move(bytes)});
        m_HasCopy.insert(doc, true);
    }
    if (!copies.isEmpty())
        WriteCopies(std::move(copies), {}, {}, false);
}

void CRecoveryManager::Checkpoint()
{
    AutoSave();
    Flush();
}

bool CRecoveryManager::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance() && m_bStarted && !m_bSessionEnding) {
        const QWindowList windows = QGuiApplication::topLevelWindows();
        const bool windowOpen = std::any_of(windows.begin(), windows.end(), [](const QWindow* w) {
            return w->isVisible() && w->type() == Qt::Window; // a main window, not a floating pane
        });
        if (windowOpen) {
            // Not the windows' close: that would ask to save each modified document.
            EndSession();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void CRecoveryManager::WriteCopies(QList<CPendingCopy> copies, QList<CRecoveryEntry> reopen, QList<int> order,
                                   bool ordered)
{
    // The writer ends before the manager does, so it may hand its answer back to it.
    CRecoveryManager* self = this;
    m_pWriter->Post([self, copies = std::move(copies), reopen = std::move(reopen), ordered,
                     order = std::move(order)](CRecoveryWriter::State& s) {
        QStringList failures;
        QString reason;
        for (const CPendingCopy& c : copies) {
            const size_t hash = qHash(c.Bytes);
            if (s.Copies.value(c.Key) == c.Entry && s.Hashes.value(c.Key) == hash)
                continue; // unchanged since its last automatic save
            QString error;
            if (!s.Store->WriteCopy(c.Entry.CopyName, c.Bytes, &error)) {
                failures.append(c.Entry.Title);
                reason = error;
                continue;
            }
            s.Copies.insert(c.Key, c.Entry);
            s.Hashes.insert(c.Key, hash);
        }
        if (ordered) {
            s.Ordered = true;
            s.Order = order;
            s.Reopen = reopen;
        }
        QString error;
        if (!s.Store->WriteIndex(IndexEntries(s), &error) && failures.isEmpty()) {
            failures.append(QStringLiteral("the recovery index"));
            reason = error;
        }
        QMetaObject::invokeMethod(
            self, [self, failures, reason] { self->ReportFailure(failures.join(QStringLiteral(", ")), reason); },
            Qt::QueuedConnection);
    });
}

void CRecoveryManager::ReportFailure(const QString& document, const QString& reason)
{
    if (document.isEmpty()) {
        m_bFailureShown = false;
        return;
    }
    // Once until automatic saves succeed again: the user is not reminded every interval.
    if (m_bFailureShown)
        return;
    m_bFailureShown = true;
    if (m_Report)
        m_Report(AutoSaveFailedText(document, reason));
}

void CRecoveryManager::Flush()
{
    if (m_pWriter)
        m_pWriter->Flush();
}

void CRecoveryManager::ForgetCopy(CDocument* document)
{
    const auto it = m_Keys.constFind(document);
    if (it == m_Keys.constEnd() || !m_HasCopy.value(document))
        return;
    m_HasCopy.remove(document);
    const int key = *it;
    m_pWriter->Post([key](CRecoveryWriter::State& s) {
        s.Store->RemoveCopy(s.Store->CopyNameFor(key));
        s.Copies.remove(key);
        s.Hashes.remove(key);
        s.Store->WriteIndex(IndexEntries(s));
    });
}

void CRecoveryManager::OnDocumentSaved(CDocument* document, const QString&)
{
    if (m_bStarted && !m_bSessionEnding)
        ForgetCopy(document);
}

void CRecoveryManager::OnDocumentDestroyed(CDocument* document)
{
    if (!m_bStarted || m_bSessionEnding)
        return;
    ForgetCopy(document);
    m_Keys.remove(document);
    m_LastSize.remove(document);
}

void CRecoveryManager::EndSession()
{
    if (!m_bStarted || m_bSessionEnding)
        return;
    QList<CPendingCopy> copies;
    QList<CRecoveryEntry> reopen;
    QList<int> order; // the windows' order: a document's key, or -1 for the next one to reopen
    for (CDocument* doc : m_Documents.Documents()) {
        if (doc->IsModified()) {
            const int key = KeyOf(doc);
            QByteArray bytes = SerializeToMemory(doc, m_LastSize.value(doc));
            if (!bytes.isEmpty()) {
                copies.append(CPendingCopy{key, EntryFor(doc, key), std::move(bytes)});
                m_HasCopy.insert(doc, true);
            }
            // Without new contents its earlier copy, if any, is the best there is.
            order.append(key);
            continue;
        }
        if (!doc->GetPathName().isEmpty() && QFileInfo(doc->GetPathName()).isFile()) {
            reopen.append(CRecoveryEntry{QString(), doc->GetPathName(), doc->GetTitle()});
            order.append(-1);
        }
    }
    m_bSessionEnding = true;
    // A macro that runs now is stopped as if the user had answered Yes; none asks any more.
    scriptrun::EndSession();
    m_Timer.stop();
    m_pBoxesBefore = GetMessageBoxService();
    SetMessageBoxService(&g_NoPrompt);
    WriteCopies(std::move(copies), std::move(reopen), std::move(order), true);
    m_pWriter->Flush();
    // Out of every event loop, modal boxes included. Not quit(): that first asks the windows to
    // close, and the main window would ask to save each modified document.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
}

bool CRecoveryManager::ParseCopyOrWarnDamaged(const QString& copyPath, const QString& documentName) const
{
    // Read once aside, never waiting on the file and never more than a document can be: a copy
    // that can't be read shows the message a damaged document gets and opens no window.
    QByteArray bytes;
    if (!CRecoveryStore::ReadRegularFile(copyPath, kMaxCopyBytes, &bytes)) {
        AfxMessageBox(CArchiveException(CArchiveException::genericException, documentName).GetErrorMessage(),
                      MB_ICONEXCLAMATION);
        return false;
    }
    CTarvelinDoc scratch;
    CArchive ar(&bytes, CArchive::load, documentName);
    scratch.Serialize(ar);
    return !ar.IsFailed();
}

void CRecoveryManager::OfferRecovery()
{
    if (!m_pStore)
        return;
    const QList<CRecoverySession> sessions = m_pStore->ClaimAbandoned();
    if (sessions.isEmpty())
        return;
    QList<CRecoveryEntry> entries;
    QList<bool> unasked; // per entry: of the session that restarted this program
    QStringList names;
    for (const CRecoverySession& session : sessions) {
        const bool restarted = !m_RestartedSession.isEmpty() && session.Id == m_RestartedSession;
        for (const CRecoveryEntry& e : session.Entries) {
            if (!e.CopyName.isEmpty() && !QFileInfo::exists(m_pStore->FilePath(e.CopyName)))
                continue;
            entries.append(e);
            unasked.append(restarted);
            if (!e.CopyName.isEmpty() && !restarted)
                names.append(e.PathName.isEmpty() ? e.Title : e.PathName);
        }
    }
    const bool recover = names.isEmpty() || AfxMessageBox(RecoveryQuestion(names), MB_YESNO | MB_ICONQUESTION) == IDYES;

    // The start-up's empty document gives way to what is restored, before any of it opens.
    const QList<CDocument*> before = m_Documents.Documents();
    const bool replaceStart = before.size() == 1 && before[0]->GetPathName().isEmpty() && !before[0]->IsModified()
        && (recover ? !entries.isEmpty()
                    : unasked.contains(true) || std::any_of(entries.begin(), entries.end(), [](const CRecoveryEntry& e) {
                          return e.CopyName.isEmpty();
                      }));
    if (replaceStart)
        m_Documents.CloseDocument(before[0]);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const CRecoveryEntry& e = entries[i];
        if (e.CopyName.isEmpty()) {
            // A document that was open and unmodified at the session's end.
            if (m_OpenFile && QFileInfo(e.PathName).isFile())
                m_OpenFile(e.PathName);
            continue;
        }
        if (!recover && !unasked[i])
            continue;
        const QString copyPath = m_pStore->FilePath(e.CopyName);
        if (!ParseCopyOrWarnDamaged(copyPath, e.Title)) {
            m_pStore->SetAside(e.CopyName);
            continue;
        }
        if (m_OpenCopy)
            m_OpenCopy(copyPath, e.PathName, e.Title);
    }
    if (replaceStart && m_Documents.Documents().isEmpty())
        m_Documents.OnFileNew();

    // The restored documents get copies of this program before the old ones go.
    AutoSave();
    std::shared_ptr<CRecoveryStore> store = m_pStore;
    QStringList ids;
    for (const CRecoverySession& session : sessions)
        ids.append(session.Id);
    m_pWriter->Post([store, ids](CRecoveryWriter::State&) {
        for (const QString& id : ids)
            store->RemoveSession(id);
    });
}

void CRecoveryManager::InstallSignalHandling()
{
    if (g_SignalPipe[0] >= 0)
        return;
    if (::pipe2(g_SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_SignalPipe[0] = g_SignalPipe[1] = -1;
        return;
    }
    m_pSignalNotifier = new QSocketNotifier(g_SignalPipe[0], QSocketNotifier::Read, this);
    connect(m_pSignalNotifier, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        while (::read(g_SignalPipe[0], buffer, sizeof buffer) > 0) {
        }
        EndSession();
    });
    struct sigaction action {};
    action.sa_handler = OnTerminateSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &g_OldTerm);
}

void CRecoveryManager::RemoveSignalHandling()
{
    if (!m_pSignalNotifier)
        return;
    ::sigaction(SIGTERM, &g_OldTerm, nullptr);
    delete m_pSignalNotifier;
    m_pSignalNotifier = nullptr;
    ::close(g_SignalPipe[0]);
    ::close(g_SignalPipe[1]);
    g_SignalPipe[0] = g_SignalPipe[1] = -1;
}
