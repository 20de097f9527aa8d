#include "platform/threadmsg/ThreadMessage.h"
#include "platform/threadmsg/ThreadMessageWindow.h"

#include <QCoreApplication>
#include <QHash>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>

// State shared between the window and the events queued for it, which may
// outlive the window when its pending events are discarded.
struct CThreadMessageWindow::Shared {
    std::atomic<int> Pending{0};
    std::atomic<long> Dropped{0};
};

namespace {

// Qt hands a posted event to the receiving thread under a lock of its own
// that ThreadSanitizer cannot see (Qt is not built with it): tell it that the
// event and its block pass from the sender to the receiver there.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
void HandOverRelease(void* event) { __tsan_release(event); }
void HandOverAcquire(void* event) { __tsan_acquire(event); }
#else
void HandOverRelease(void*) {}
void HandOverAcquire(void*) {}
#endif

std::mutex g_RegistryLock;
QHash<QString, int> g_Registered;

// The installed main window. Guarded so that a post from a worker never sees a
// window that is being destroyed.
std::mutex g_MainLock;
CThreadMessageWindow* g_pMainWindow = nullptr;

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
};

class CThreadMsgEvent final : public QEvent {
public:
    CThreadMsgEvent(int32_t code, std::unique_ptr<CThreadMsgData> data,
                    std::shared_ptr<CThreadMessageWindow::Shared> counted, std::shared_ptr<SendState> send)
        : QEvent(ThreadMessageId()), Code(code), Data(std::move(data)), Counted(std::move(counted)),
          Send(std::move(send))
    {
    }
    ~CThreadMsgEvent() override
    {
        HandOverAcquire(this); // also when discarded unhandled
        if (Counted)
            Counted->Pending.fetch_sub(1);
        // A sent message discarded without being handled must not leave its
        // sender waiting for ever.
        if (Send)
            Send->Finish(0);
    }

    int32_t Code;
    std::unique_ptr<CThreadMsgData> Data;
    std::shared_ptr<CThreadMessageWindow::Shared> Counted; // set for posted messages only
    std::shared_ptr<SendState> Send;                       // set for sent messages only
};

} // namespace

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
    // Messages still queued are never delivered: their blocks are freed and
    // their senders released with the answer 0.
    QCoreApplication::removePostedEvents(this, ThreadMessageId());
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
    auto* msg = static_cast<CThreadMsgEvent*>(e);
    intptr_t result = 0;
    if (m_pHandler)
        result = m_pHandler->OnThreadMessage(msg->Code, std::move(msg->Data));
    msg->Data.reset();
    if (msg->Send)
        msg->Send->Finish(result);
    return true;
}

bool PostThreadMessage(int32_t code, std::unique_ptr<CThreadMsgData> data)
{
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
    auto* event = new CThreadMsgEvent(code, std::move(data), shared, nullptr);
    HandOverRelease(event);
    QCoreApplication::postEvent(window, event);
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
        if (!window)
            return 0;
        if (QThread::currentThread() == window->thread()) {
            guard.unlock();
            // Already on the window's thread: handled at once, as a sent
            // message to a window of the calling thread is.
            IThreadMessageHandler* handler = window->m_pHandler;
            return handler ? handler->OnThreadMessage(code, std::move(data)) : 0;
        }
        auto* event = new CThreadMsgEvent(code, std::move(data), nullptr, state);
        HandOverRelease(event);
        QCoreApplication::postEvent(window, event);
    }
    std::unique_lock wait(state->Lock);
    state->Done.wait(wait, [&] { return state->Finished; });
    return state->Result;
}

void SendThreadMessages(int32_t code, std::vector<std::unique_ptr<CThreadMsgData>> blocks)
{
    std::vector<std::shared_ptr<SendState>> states;
    {
        std::unique_lock guard(g_MainLock);
        CThreadMessageWindow* window = g_pMainWindow;
        if (!window)
            return;
        if (QThread::currentThread() == window->thread()) {
            guard.unlock();
            for (auto& block : blocks)
                SendThreadMessage(code, std::move(block));
            return;
        }
        for (auto& block : blocks) {
            states.push_back(std::make_shared<SendState>());
            auto* event = new CThreadMsgEvent(code, std::move(block), nullptr, states.back());
            HandOverRelease(event);
            QCoreApplication::postEvent(window, event);
        }
    }
    for (const auto& state : states) {
        std::unique_lock wait(state->Lock);
        state->Done.wait(wait, [&] { return state->Finished; });
    }
}

bool PostThreadText(int32_t code, const QString& text)
{
    return PostThreadMessage(code, std::make_unique<CThreadMsgText>(text));
}

intptr_t SendThreadText(int32_t code, const QString& text)
{
    return SendThreadMessage(code, std::make_unique<CThreadMsgText>(text));
}
