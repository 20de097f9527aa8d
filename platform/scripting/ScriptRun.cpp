#include "platform/scripting/ScriptRun.h"

#include "platform/msgbox/MessageBoxService.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace scriptrun {

namespace {

// A call handed to the host's thread.
struct Item {
    explicit Item(const std::function<void()>* f) : fn(f) {}
    const std::function<void()>* fn;
    std::exception_ptr failure;
    std::atomic<bool> done{false};
};

std::mutex g_Lock;
std::condition_variable g_Wake;  // the host: an item came or a script thread ended
std::condition_variable g_Done;  // the callers: their item is done
std::deque<Item*> g_Queue;
std::atomic<int> g_Pending{0};   // the queue's length, read without the lock
std::atomic<int> g_Nesting{0};
std::thread::id g_Host;          // valid while g_Nesting > 0
std::atomic<int> g_DelayMs{5000};
std::atomic<long long> g_DueMs{0};
bool g_Asking = false;           // host thread only
// Set once the session ends (possibly from a signal handler): every run is
// stopped as if the user had answered Yes, and nobody is asked any more.
std::atomic<bool> g_SessionEnding{false};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<long long>::is_always_lock_free);
// How often a run that doesn't end yet is told again to stop once the session ends.
constexpr long long kEndingRetryMs = 50;

// Both sides of a carried call look for the other a few times, giving way
// to other threads, before they sleep: a macro calling objects in a loop
// hands over call after call, and waking a sleeping thread costs more than
// the call.
template <class Ready>
bool WatchFor(Ready ready)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
    for (;;) {
        if (ready())
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::yield();
    }
}

long long NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void Serve(Item* item)
{
    try {
        (*item->fn)();
    } catch (...) {
        item->failure = std::current_exception();
    }
    {
        std::lock_guard lock(g_Lock);
        item->done.store(true, std::memory_order_release);
    }
    g_Done.notify_all();
}

// Serves the first call handed over; the lock is let go while it runs.
void ServeNext(std::unique_lock<std::mutex>& lock)
{
    Item* item = g_Queue.front();
    g_Queue.pop_front();
    --g_Pending;
    lock.unlock();
    Serve(item);
    lock.lock();
}

// Asks the question when it is due; true when the answer is to stop.
bool AskWhenDue()
{
    if (g_Asking || NowMs() < g_DueMs.load(std::memory_order_relaxed))
        return false;
    if (g_SessionEnding.load()) {
        g_DueMs = NowMs() + kEndingRetryMs;
        return true;
    }
    g_Asking = true;
    const bool yes = MessageBox(StopQuestion(), MessageBoxCaption(), MB_YESNO | MB_ICONQUESTION) == IDYES;
    g_Asking = false;
    // The session may have ended while the question was open: its box is gone without an answer.
    const bool stop = yes || g_SessionEnding.load();
    g_DueMs = NowMs() + (stop && !yes ? kEndingRetryMs : g_DelayMs.load());
    return stop;
}

} // namespace

Scope::Scope()
{
    std::lock_guard lock(g_Lock);
    const int nesting = g_Nesting.load();
    if (nesting >= kMaxNesting) {
        m_bRefused = true;
        return;
    }
    if (nesting == 0) {
        g_Host = std::this_thread::get_id();
        g_DueMs = NowMs() + g_DelayMs;
    }
    g_Nesting = nesting + 1;
}

Scope::~Scope()
{
    if (m_bRefused)
        return;
    std::unique_lock lock(g_Lock);
    if (--g_Nesting > 0)
        return;
    // Calls handed over while the last run ended are carried out still.
    while (!g_Queue.empty())
        ServeNext(lock);
}

int Nesting()
{
    return g_Nesting;
}

QString StopQuestion()
{
    return QStringLiteral("The macro is still running. Do you want to stop it?");
}

void SetQuestionDelay(int milliseconds)
{
    g_DelayMs = milliseconds;
    g_DueMs = NowMs() + milliseconds;
}

int QuestionDelay()
{
    return g_DelayMs;
}

void EndSession() noexcept
{
    g_SessionEnding.store(true);
    g_DueMs.store(0);
}

QString StoppedText()
{
    return QStringLiteral("The macro was stopped.");
}

void RunOnScriptThread(const std::function<void()>& work, const std::function<void()>& stop, size_t stackBytes)
{
    std::atomic<bool> finished{false};
    QThread* thread = QThread::create([&] {
        work();
        {
            std::lock_guard lock(g_Lock);
            finished = true;
        }
        g_Wake.notify_all();
    });
    thread->setStackSize(uint(stackBytes));
    // The outermost run ending by itself while its question is open takes
    // the question back: there is nothing left to stop. (A nested run ends
    // into the run around it, which the question is still about.)
    if (g_Nesting.load() <= 1)
        QObject::connect(thread, &QThread::finished, thread, [] {
            if (g_Asking)
                WithdrawMessageBox(StopQuestion());
        });
    thread->start();
    if (!thread->isRunning() && !thread->isFinished()) {
        // No thread to be had: the work runs here, where it can't be asked about.
        delete thread;
        work();
        return;
    }
    std::unique_lock lock(g_Lock);
    bool served = false;
    while (!finished) {
        if (!g_Queue.empty()) {
            ServeNext(lock);
            served = true;
            continue;
        }
        const long long due = g_DueMs;
        if (!g_Asking && g_Nesting > 0 && NowMs() >= due) {
            lock.unlock();
            if (AskWhenDue())
                stop();
            lock.lock();
            continue;
        }
        if (served) {
            served = false;
            lock.unlock();
            WatchFor([&] { return g_Pending > 0 || finished; });
            lock.lock();
            continue;
        }
        // At most 100 ms: the end of the session may come from a signal handler, which can't wake us.
        const long long wait = g_Asking || g_Nesting == 0 ? 100 : std::clamp(due - NowMs(), 1LL, 100LL);
        g_Wake.wait_for(lock, std::chrono::milliseconds(wait));
    }
    lock.unlock();
    thread->wait();
    delete thread;
}

void OnHost(const std::function<void()>& fn)
{
    std::unique_lock lock(g_Lock);
    if (g_Nesting > 0) {
        if (std::this_thread::get_id() == g_Host) {
            lock.unlock();
            fn();
            return;
        }
        Item item(&fn);
        g_Queue.push_back(&item);
        ++g_Pending;
        lock.unlock();
        g_Wake.notify_all();
        if (!WatchFor([&] { return item.done.load(std::memory_order_acquire); })) {
            lock.lock();
            g_Done.wait(lock, [&] { return item.done.load(); });
            lock.unlock();
        }
        if (item.failure)
            std::rethrow_exception(item.failure);
        return;
    }
    lock.unlock();
    // No run: a thread a macro left behind. The application's thread takes
    // its calls between events.
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(app, fn, Qt::BlockingQueuedConnection);
        return;
    }
    fn();
}

bool AskToStopWhenDue()
{
    static thread_local unsigned calls = 0;
    if ((++calls & 0xFF) != 0 || g_Nesting.load(std::memory_order_relaxed) == 0)
        return false;
    return AskWhenDue();
}

} // namespace scriptrun
