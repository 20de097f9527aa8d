#include "platform/threadmsg/ThreadMessage.h"
#include "platform/threadmsg/ThreadMessageWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <utility>

// Wakes the main window for messages that wait without a wake on its way
// (the wake could not be posted for want of memory).
void NudgeThreadMessageWindow();

namespace {

// Completion of a sent message: the sender waits until the window has handled
// it or the message was discarded unhandled.
struct SendState {
    std::mutex Lock;
    std::condition_variable Done;
    bool Finished = false;
    intptr_t Result = 0;

    void Finish(intptr_t result)
    {
        std::lock_guard guard(Lock);
        if (Finished)
            return;
        Result = result;
        Finished = true;
        Done.notify_all();
    }

    // The sender sleeps until the window has answered.
    void Wait()
    {
        std::unique_lock wait(Lock);
        Done.wait(wait, [&] { return Finished; });
    }
};

// The messages handed over (HandOverThreadMessages) and not yet handled or
// discarded, for whichever window they went to. A sender that finds
// kThreadHandOverLimit of them waits, asleep, until the window has worked through
// an eighth (the window, back from a paint, goes through them faster than a
// worker makes them: the worker need not wait for more); WaitForHandOvers
// waits until none is left. The window wakes a waiter only when the count
// reaches one of those two marks.
constexpr long kHandOverResume = kThreadHandOverLimit - kThreadHandOverLimit / 8;
std::atomic<long> g_HandOversPending{0};
std::atomic<int> g_HandOverWaiters{0};
std::mutex g_HandOverLock;
std::condition_variable g_HandOverProgress;

void WaitForHandOversAtMost(long count)
{
    if (g_HandOversPending.load() <= count)
        return;
    std::unique_lock guard(g_HandOverLock);
    // Counted as a waiter before the count is looked at again: a window
    // that lowers the count afterwards sees the waiter and wakes it.
    g_HandOverWaiters.fetch_add(1);
    // A window that was never woken for the messages would leave this wait
    // without end: now and then the window is woken again.
    while (!g_HandOverProgress.wait_for(guard, std::chrono::milliseconds(250),
                                        [count] { return g_HandOversPending.load() <= count; })) {
        guard.unlock();
        NudgeThreadMessageWindow();
        guard.lock();
    }
    g_HandOverWaiters.fetch_sub(1);
}

// A handed-over message's place in that count, given back when the message
// is done with, however that happens (handled, discarded with its window,
// dropped for want of one).
class HandOverTicket {
public:
    HandOverTicket() = default;
    // Counts n messages at once; each then adopts its place.
    static void Reserve(long n) { g_HandOversPending.fetch_add(n); }
    static HandOverTicket Adopt()
    {
        HandOverTicket t;
        t.m_Held = true;
        return t;
    }
    HandOverTicket(HandOverTicket&& other) noexcept : m_Held(std::exchange(other.m_Held, false)) {}
    HandOverTicket& operator=(HandOverTicket&& other) noexcept
    {
        if (this != &other) {
            Release();
            m_Held = std::exchange(other.m_Held, false);
        }
        return *this;
    }
    ~HandOverTicket() { Release(); }

private:
    void Release()
    {
        if (!std::exchange(m_Held, false))
            return;
        const long left = g_HandOversPending.fetch_sub(1) - 1;
        if ((left == kHandOverResume || left == 0) && g_HandOverWaiters.load() > 0) {
            std::lock_guard guard(g_HandOverLock);
            g_HandOverProgress.notify_all();
        }
    }
    bool m_Held = false;
};

// One message waiting for the window.
struct Message {
    Message(int32_t code, std::unique_ptr<CThreadMsgData> data) : Code(code), Data(std::move(data)) {}
    int32_t Code = 0;
    std::unique_ptr<CThreadMsgData> Data;
    bool Counted = false;            // posted: it holds a place in the bounded queue
    std::shared_ptr<SendState> Send; // sent: its sender waits
    bool Posted = false;             // posted (counted in the bounded queue when handed to the window)
    HandOverTicket HandOver;         // handed over: counted until done with
};

// Qt hands a posted event to the receiving thread under a lock of its own
// that ThreadSanitizer cannot see (Qt is not built with it): tell it that the
// wake-up event passes from the poster to the window's thread there. The
// messages themselves pass under our own lock.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
void HandOverRelease(void* event) { __tsan_release(event); }
void HandOverAcquire(void* event) { __tsan_acquire(event); }
// A queued call's functor is written by the caller and read on the
// receiver's thread with only Qt's queue between them: its writes are not
// counted against the receiver.
extern "C" void AnnotateIgnoreWritesBegin(const char* file, int line);
extern "C" void AnnotateIgnoreWritesEnd(const char* file, int line);
void HandOverWritesBegin() { AnnotateIgnoreWritesBegin(__FILE__, __LINE__); }
void HandOverWritesEnd() { AnnotateIgnoreWritesEnd(__FILE__, __LINE__); }
#else
void HandOverRelease(void*) {}
void HandOverAcquire(void*) {}
void HandOverWritesBegin() {}
void HandOverWritesEnd() {}
#endif

void PostWake(QObject* window)
{
    auto* wake = new QEvent(ThreadMessageId());
    HandOverRelease(wake);
    QCoreApplication::postEvent(window, wake);
}

// How long the window handles messages in one go before it lets the rest of
// its thread (input, timers, painting) have a turn, and how many it handles
// between two looks at the clock.
constexpr qint64 kSliceMs = 5;
constexpr unsigned kSliceCheckEvery = 8;

// The blocks of the messages a few places ahead were written on the
// sender's processor: the window asks for them before it gets there, so
// that their transfers overlap rather than each stalling the handling in
// turn. First the block itself, further ahead; then, once it is at hand,
// the text it carries (its count, which the handling lets go of, and its
// characters).
constexpr size_t kBlockAhead = 8;
constexpr size_t kTextAhead = 4;
constexpr qsizetype kTextLinesAhead = 6;

void AskAhead(const std::vector<Message>& taken, size_t next)
{
    if (next + kBlockAhead < taken.size())
        if (const CThreadMsgData* data = taken[next + kBlockAhead].Data.get())
            __builtin_prefetch(data);
    if (next + kTextAhead < taken.size())
        if (const CThreadMsgData* data = taken[next + kTextAhead].Data.get())
            if (const QString* text = data->TextOrNull()) {
                // (d_ptr only reads the pointer: nothing detaches.)
                if (const QArrayData* d = const_cast<QString*>(text)->data_ptr().d_ptr())
                    __builtin_prefetch(d, 1);
                const char* chars = reinterpret_cast<const char*>(text->constData());
                const qsizetype lines = std::min(kTextLinesAhead, (text->size() * qsizetype(sizeof(QChar)) + 63) / 64);
                for (qsizetype line = 0; line < lines; ++line)
                    __builtin_prefetch(chars + 64 * line);
            }
}

} // namespace

// The window's queue. Messages wait here in the order they came, posted and
// sent alike; the window is woken by one Qt event while any wait, and takes
// them a slice of time at a time, so that a flood of reports never holds its
// thread for longer than a slice. The window moves every waiting message to
// its own list at once and works through that list before it looks again:
// one lock per batch rather than per message, so that a sender posting as
// fast as it can and the window seldom meet at the lock.
struct CThreadMessageWindow::Shared {
    std::atomic<int> Pending{0};
    std::atomic<long> Dropped{0};
    std::mutex Lock;
    // The window swaps this list with its own emptied one: the two lists keep
    // their storage, so queueing allocates nothing once they have grown.
    std::vector<Message> Queue;
    bool WakePosted = false;
    // Taken from Queue; those from TakenNext on are not yet handled and are
    // older than anything in Queue. Only the window's thread touches them.
    std::vector<Message> Taken;
    size_t TakenNext = 0;
    bool Closed = false; // the window is gone (window's thread only)

    // Lets fill add messages at the end of the queue (under Lock); wakes the
    // window when it was idle.
    template <class Fill>
    void PushWith(QObject* window, Fill&& fill)
    {
        bool wake = false;
        {
            std::lock_guard guard(Lock);
            const size_t before = Queue.size();
            fill(Queue);
            if (Queue.size() == before)
                return;
            wake = !WakePosted;
            WakePosted = true;
        }
        if (wake)
            TryPostWake(window);
    }
    // Posts a wake when messages wait and none is on its way.
    void Nudge(QObject* window)
    {
        {
            std::lock_guard guard(Lock);
            if (WakePosted || Queue.empty())
                return;
            WakePosted = true;
        }
        TryPostWake(window);
    }
    // A wake that can't be posted for want of memory is tried again by the
    // next message, or by a sender that waits for the window (Nudge); the
    // messages stay in the queue meanwhile.
    void TryPostWake(QObject* window)
    {
        try {
            PostWake(window);
        } catch (const std::bad_alloc&) {
            std::lock_guard guard(Lock);
            WakePosted = false;
        }
    }
    void Push(QObject* window, Message message)
    {
        PushWith(window, [&](std::vector<Message>& queue) { queue.push_back(std::move(message)); });
    }
};

namespace {

// The posts of a thread with a batch open, not yet handed over.
struct ThreadBatch {
    int Depth = 0;
    std::vector<Message> Messages;
    std::chrono::steady_clock::time_point Oldest;
};
thread_local ThreadBatch t_Batch;
constexpr size_t kBatchMessages = 256;
// How long a post may wait in a batch (CThreadMessageBatch::SetMaxAge).
std::atomic<std::chrono::steady_clock::duration::rep> g_BatchAge{
    std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::milliseconds(1)).count()};

std::chrono::steady_clock::duration BatchAge()
{
    return std::chrono::steady_clock::duration(g_BatchAge.load(std::memory_order_relaxed));
}

// Moves the calling thread's batch to the end of out as posts to the window,
// each taking its place in the bounded queue; those that find it full are
// dropped (and their blocks freed) as a refused post is. Called under
// g_MainLock.
void TakeBatch(CThreadMessageWindow::Shared& shared, std::vector<Message>& out)
{
    // The places of all the batch's posts are taken at once; the posts past
    // the last free place find the queue full.
    int posts = 0;
    for (const Message& m : t_Batch.Messages)
        posts += m.Posted ? 1 : 0;
    int places = 0;
    if (posts > 0) {
        const int before = shared.Pending.fetch_add(posts);
        places = std::clamp(kThreadMessageQueueLimit - before, 0, posts);
        if (places < posts) {
            shared.Pending.fetch_sub(posts - places);
            shared.Dropped.fetch_add(posts - places, std::memory_order_relaxed);
        }
    }
    for (Message& m : t_Batch.Messages) {
        if (m.Posted) { // handed over ones take no place in the queue of posts
            if (places == 0)
                continue;
            --places;
            m.Counted = true;
        }
        out.push_back(std::move(m));
    }
    t_Batch.Messages.clear();
}

std::mutex g_RegistryLock;
QHash<QString, int> g_Registered;

// The installed main window. Guarded so that a post from a worker never sees a
// window that is being destroyed.
std::mutex g_MainLock;
CThreadMessageWindow* g_pMainWindow = nullptr;

} // namespace

void NudgeThreadMessageWindow()
{
    std::lock_guard guard(g_MainLock);
    if (CThreadMessageWindow* window = g_pMainWindow)
        window->m_Shared->Nudge(window);
}

QEvent::Type RegisterWindowMessage(const QString& name)
{
    std::lock_guard guard(g_RegistryLock);
    auto it = g_Registered.find(name);
    if (it != g_Registered.end())
        return static_cast<QEvent::Type>(it.value());
    const int type = QEvent::registerEventType();
    g_Registered.insert(name, type);
    return static_cast<QEvent::Type>(type);
}

QEvent::Type ThreadMessageId()
{
    static const QEvent::Type id = RegisterWindowMessage(QString::fromLatin1(kThreadMessageName));
    return id;
}

CThreadMessageWindow::CThreadMessageWindow(IThreadMessageHandler* handler, QObject* parent)
    : QObject(parent), m_pHandler(handler), m_Shared(std::make_shared<Shared>())
{
    ThreadMessageId();
}

CThreadMessageWindow::~CThreadMessageWindow()
{
    {
        std::lock_guard guard(g_MainLock);
        if (g_pMainWindow == this)
            g_pMainWindow = nullptr;
    }
    QCoreApplication::removePostedEvents(this, ThreadMessageId());
    // Messages still queued are never delivered: their blocks are freed and
    // their senders released with the answer 0.
    std::vector<Message> left;
    for (size_t i = m_Shared->TakenNext; i < m_Shared->Taken.size(); ++i)
        left.push_back(std::move(m_Shared->Taken[i]));
    m_Shared->Taken.clear();
    m_Shared->TakenNext = 0;
    m_Shared->Closed = true;
    {
        std::lock_guard guard(m_Shared->Lock);
        for (Message& m : m_Shared->Queue)
            left.push_back(std::move(m));
        m_Shared->Queue.clear();
        m_Shared->WakePosted = false;
    }
    for (Message& m : left) {
        m.Data.reset();
        if (m.Counted)
            m_Shared->Pending.fetch_sub(1);
        if (m.Send)
            m.Send->Finish(0);
    }
}

void CThreadMessageWindow::SetAsMainWindow()
{
    std::lock_guard guard(g_MainLock);
    g_pMainWindow = this;
}

bool CThreadMessageWindow::HasMainWindow()
{
    std::lock_guard guard(g_MainLock);
    return g_pMainWindow != nullptr;
}

int CThreadMessageWindow::PendingCount() const { return m_Shared->Pending.load(); }
long CThreadMessageWindow::DroppedCount() const { return m_Shared->Dropped.load(); }

bool CThreadMessageWindow::event(QEvent* e)
{
    HandOverAcquire(e);
    if (e->type() != ThreadMessageId())
        return QObject::event(e);
    // Keep the shared state alive even if a handler destroys this window.
    const std::shared_ptr<Shared> shared = m_Shared;
    IThreadMessageHandler* handler = m_pHandler;
    QElapsedTimer slice;
    slice.start();
    for (unsigned handled = 0;; ++handled) {
        if (shared->TakenNext == shared->Taken.size()) {
            shared->Taken.clear(); // what is left of them was moved out
            shared->TakenNext = 0;
            std::lock_guard guard(shared->Lock);
            if (shared->Queue.empty()) {
                // Nothing left: the next message wakes the window anew.
                shared->WakePosted = false;
                break;
            }
            shared->Taken.swap(shared->Queue);
        }
        // The clock is read every few messages: most take a microsecond.
        if (handled % kSliceCheckEvery == kSliceCheckEvery - 1 && slice.elapsed() >= kSliceMs) {
            // The rest waits for the next turn; the wake stays posted.
            PostWake(this);
            break;
        }
        AskAhead(shared->Taken, shared->TakenNext);
        Message m = std::move(shared->Taken[shared->TakenNext++]);
        intptr_t result = 0;
        if (handler)
            result = handler->OnThreadMessage(m.Code, std::move(m.Data));
        m.Data.reset();
        if (m.Counted)
            shared->Pending.fetch_sub(1);
        if (m.Send)
            m.Send->Finish(result);
        if (shared->Closed)
            return true;
    }
    if (handler)
        handler->OnThreadMessagesHandled();
    return true;
}

bool PostThreadMessage(int32_t code, std::unique_ptr<CThreadMsgData> data)
{
    if (t_Batch.Depth > 0) {
        // The clock is read for the first post of a batch and then every
        // 32nd: a thread posting at a high rate reads it seldom.
        const size_t waiting = t_Batch.Messages.size();
        const auto now = waiting % 32 == 0 ? std::chrono::steady_clock::now() : t_Batch.Oldest;
        if (waiting == 0)
            t_Batch.Oldest = now;
        Message m{code, std::move(data)};
        m.Posted = true;
        t_Batch.Messages.push_back(std::move(m));
        if (t_Batch.Messages.size() >= kBatchMessages || now - t_Batch.Oldest >= BatchAge())
            CThreadMessageBatch::Flush();
        return true;
    }
    std::lock_guard guard(g_MainLock);
    CThreadMessageWindow* window = g_pMainWindow;
    if (!window)
        return false;
    auto& shared = window->m_Shared;
    // Reserve a place first so that concurrent senders never overshoot.
    if (shared->Pending.fetch_add(1) >= kThreadMessageQueueLimit) {
        shared->Pending.fetch_sub(1);
        shared->Dropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    Message m{code, std::move(data)};
    m.Counted = true;
    shared->Push(window, std::move(m));
    return true;
}

long ThreadMessagesDropped()
{
    std::lock_guard guard(g_MainLock);
    return g_pMainWindow ? g_pMainWindow->DroppedCount() : 0;
}

intptr_t SendThreadMessage(int32_t code, std::unique_ptr<CThreadMsgData> data)
{
    auto state = std::make_shared<SendState>();
    {
        std::unique_lock guard(g_MainLock);
        CThreadMessageWindow* window = g_pMainWindow;
        if (!window) {
            t_Batch.Messages.clear();
            return 0;
        }
        if (QThread::currentThread() == window->thread()) {
            guard.unlock();
            CThreadMessageBatch::Flush();
            // Already on the window's thread: handled at once, as a sent
            // message to a window of the calling thread is.
            IThreadMessageHandler* handler = window->m_pHandler;
            if (!handler)
                return 0;
            const intptr_t result = handler->OnThreadMessage(code, std::move(data));
            handler->OnThreadMessagesHandled();
            return result;
        }
        // The thread's waiting posts go first, in the same hand-over.
        Message m{code, std::move(data)};
        m.Send = state;
        window->m_Shared->PushWith(window, [&](std::vector<Message>& queue) {
            TakeBatch(*window->m_Shared, queue);
            queue.push_back(std::move(m));
        });
    }
    state->Wait();
    std::lock_guard guard(state->Lock);
    return state->Result;
}

void SendThreadMessages(int32_t code, std::vector<std::unique_ptr<CThreadMsgData>> blocks)
{
    std::vector<std::shared_ptr<SendState>> states;
    {
        std::unique_lock guard(g_MainLock);
        CThreadMessageWindow* window = g_pMainWindow;
        if (!window) {
            t_Batch.Messages.clear();
            return;
        }
        if (QThread::currentThread() == window->thread()) {
            guard.unlock();
            for (auto& block : blocks)
                SendThreadMessage(code, std::move(block));
            return;
        }
        // The thread's waiting posts go first, in the same hand-over.
        for (size_t i = 0; i < blocks.size(); ++i)
            states.push_back(std::make_shared<SendState>());
        window->m_Shared->PushWith(window, [&](std::vector<Message>& queue) {
            TakeBatch(*window->m_Shared, queue);
            for (size_t i = 0; i < blocks.size(); ++i) {
                Message m{code, std::move(blocks[i])};
                m.Send = states[i];
                queue.push_back(std::move(m));
            }
        });
    }
    for (const auto& state : states)
        state->Wait();
}

bool HandOverThreadMessages(int32_t code, std::vector<std::unique_ptr<CThreadMsgData>> blocks)
{
    {
        std::unique_lock guard(g_MainLock);
        CThreadMessageWindow* window = g_pMainWindow;
        if (!window)
            return false; // the blocks are freed on return
        if (QThread::currentThread() == window->thread()) {
            guard.unlock();
            for (auto& block : blocks)
                SendThreadMessage(code, std::move(block));
            return true;
        }
    }
    // Bounded: the window has too many of them still to handle. What waits
    // in this thread's batch goes first, since the window may be waiting
    // for nothing else.
    if (g_HandOversPending.load() + long(blocks.size()) > kThreadHandOverLimit) {
        CThreadMessageBatch::Flush();
        WaitForHandOversAtMost(kHandOverResume);
    }
    // In the batch, behind the posts before them, or in a list of their own.
    const bool batched = t_Batch.Depth > 0;
    std::vector<Message> own;
    std::vector<Message>& messages = batched ? t_Batch.Messages : own;
    if (batched && messages.empty())
        t_Batch.Oldest = std::chrono::steady_clock::now();
    messages.reserve(messages.size() + blocks.size()); // no throw past the count below
    HandOverTicket::Reserve(long(blocks.size()));
    for (auto& block : blocks) {
        messages.emplace_back(code, std::move(block));
        messages.back().HandOver = HandOverTicket::Adopt();
    }
    if (batched) {
        if (messages.size() >= kBatchMessages)
            CThreadMessageBatch::Flush();
        return true;
    }
    std::lock_guard guard(g_MainLock);
    CThreadMessageWindow* window = g_pMainWindow;
    if (!window)
        return false; // the messages and their blocks are freed on return
    window->m_Shared->PushWith(window, [&](std::vector<Message>& queue) {
        for (Message& m : messages)
            queue.push_back(std::move(m));
    });
    return true;
}

void WaitForHandOvers()
{
    CThreadMessageBatch::Flush();
    WaitForHandOversAtMost(0);
}

CThreadMessageBatch::CThreadMessageBatch() { ++t_Batch.Depth; }

CThreadMessageBatch::~CThreadMessageBatch()
{
    if (--t_Batch.Depth == 0)
        Flush();
}

void CThreadMessageBatch::Flush()
{
    if (t_Batch.Messages.empty())
        return;
    {
        std::lock_guard guard(g_MainLock);
        if (CThreadMessageWindow* window = g_pMainWindow)
            window->m_Shared->PushWith(window, [&](std::vector<Message>& queue) { TakeBatch(*window->m_Shared, queue); });
    }
    // With no window the posts fail: their blocks are freed here.
    t_Batch.Messages.clear();
}

std::chrono::steady_clock::duration CThreadMessageBatch::SetMaxAge(std::chrono::steady_clock::duration age)
{
    return std::chrono::steady_clock::duration(g_BatchAge.exchange(age.count()));
}

void CThreadMessageBatch::FlushIfDue()
{
    if (!t_Batch.Messages.empty() && std::chrono::steady_clock::now() - t_Batch.Oldest >= BatchAge())
        Flush();
}

bool PostThreadText(int32_t code, const QString& text)
{
    return PostThreadMessage(code, std::make_unique<CThreadMsgText>(text));
}

intptr_t SendThreadText(int32_t code, const QString& text)
{
    return SendThreadMessage(code, std::make_unique<CThreadMsgText>(text));
}

void QueueCallTo(QObject* receiver, std::function<void()> call)
{
    HandOverWritesBegin();
    QMetaObject::invokeMethod(receiver, std::move(call), Qt::QueuedConnection);
    HandOverWritesEnd();
}
