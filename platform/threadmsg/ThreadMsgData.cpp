#include "platform/threadmsg/ThreadMsgData.h"

#include <atomic>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace {

// A text block freed on another thread, on its way home: the block's memory
// and, unless someone keeps a copy of it, its text.
struct Returned {
    QString Text;
    void* Block = nullptr;
    Returned(QString text, void* block) : Text(std::move(text)), Block(block) {}
    Returned(Returned&& other) noexcept : Text(std::move(other.Text)), Block(std::exchange(other.Block, nullptr)) {}
    Returned& operator=(Returned&& other) noexcept
    {
        Text = std::move(other.Text);
        std::swap(Block, other.Block);
        return *this;
    }
    ~Returned() { ::operator delete(Block); }
};

} // namespace

// The blocks of one thread that other threads freed, waiting to be released
// on the thread that made them. A home outlives its thread: blocks of a
// thread that has ended are freed where they are, and the home goes to the
// next thread that makes text blocks.
struct CThreadMsgText::Home {
    std::mutex Lock;
    std::vector<Returned> Back;   // guarded by Lock
    bool Alive = false;           // guarded by Lock
    std::atomic<size_t> Count{0}; // Back.size(), read without the lock
    // The home thread's own: the list it swaps for Back (kept with its
    // storage, so that neither side allocates in a steady flow).
    std::vector<Returned> Spare;
};

namespace {

// Blocks gather up to this many before their thread releases them: one lock
// per that many blocks on the making thread.
constexpr size_t kReleaseEvery = 64;
// A thread freeing other threads' blocks hands them home in lots of at most
// this many (and at the end of each turn of the message window).
constexpr size_t kReturnEvery = 256;

// Homes of threads that have ended, for the next threads. Never destroyed:
// threads may end while the process exits.
std::mutex g_FreeHomesLock;
std::vector<CThreadMsgText::Home*>& FreeHomes()
{
    static auto* homes = new std::vector<CThreadMsgText::Home*>;
    return *homes;
}

// Releases the returned blocks on the calling thread (their home's).
void ReleaseReturned(CThreadMsgText::Home& home, bool ending)
{
    {
        std::lock_guard guard(home.Lock);
        home.Back.swap(home.Spare);
        home.Count.store(0, std::memory_order_relaxed);
        if (ending)
            home.Alive = false;
    }
    home.Spare.clear();
}

// The calling thread's home, made on its first text block; none once the
// thread is ending.
thread_local CThreadMsgText::Home* t_pHome = nullptr;
thread_local bool t_bEnded = false;

struct HomeRelease {
    bool Armed = false;
    ~HomeRelease()
    {
        t_bEnded = true;
        if (!t_pHome)
            return;
        ReleaseReturned(*t_pHome, true);
        std::vector<Returned>().swap(t_pHome->Spare);
        std::lock_guard guard(g_FreeHomesLock);
        FreeHomes().push_back(t_pHome);
        t_pHome = nullptr;
    }
};
thread_local HomeRelease t_HomeRelease;

CThreadMsgText::Home* ThisThreadsHome()
{
    if (t_pHome || t_bEnded)
        return t_pHome;
    CThreadMsgText::Home* home = nullptr;
    {
        std::lock_guard guard(g_FreeHomesLock);
        if (!FreeHomes().empty()) {
            home = FreeHomes().back();
            FreeHomes().pop_back();
        }
    }
    if (!home)
        home = new CThreadMsgText::Home;
    {
        std::lock_guard guard(home->Lock);
        home->Alive = true;
    }
    t_HomeRelease.Armed = true; // its destructor runs when the thread ends
    t_pHome = home;
    return home;
}

// Blocks of other threads freed on this thread, not handed home yet.
thread_local bool t_bOutboxGone = false;
struct Outbox {
    struct Entry {
        CThreadMsgText::Home* Home;
        Returned Block;
    };
    std::vector<Entry> Blocks;
    ~Outbox()
    {
        Send();
        t_bOutboxGone = true;
    }
    void Send()
    {
        size_t i = 0;
        while (i < Blocks.size()) {
            // The blocks of one home lie together (mostly all of them).
            CThreadMsgText::Home* home = Blocks[i].Home;
            size_t end = i;
            {
                std::lock_guard guard(home->Lock);
                for (; end < Blocks.size() && Blocks[end].Home == home; ++end)
                    if (home->Alive)
                        home->Back.push_back(std::move(Blocks[end].Block));
                home->Count.store(home->Back.size(), std::memory_order_relaxed);
            }
            i = end;
        }
        Blocks.clear(); // what no home took is freed here
    }
};
thread_local Outbox t_Outbox;

// Set by the destructor of a block going home, whose entry it left last in
// the outbox for its operator delete to add the memory to.
thread_local bool t_bLeaving = false;

} // namespace

CThreadMsgText::CThreadMsgText(QString text) : Text(std::move(text)), m_pHome(ThisThreadsHome())
{
    if (m_pHome && m_pHome->Count.load(std::memory_order_relaxed) >= kReleaseEvery)
        ReleaseReturned(*m_pHome, false);
}

CThreadMsgText::~CThreadMsgText()
{
    // Freed as usual: a block of this thread's own, of a thread that was
    // ending, or one freed while this thread ends.
    t_bLeaving = !(!m_pHome || m_pHome == t_pHome || t_bEnded || t_bOutboxGone);
    if (!t_bLeaving)
        return;
    // A text shared with whoever keeps a copy of it stays with them.
    t_Outbox.Blocks.push_back({m_pHome, Returned(Text.isDetached() ? std::move(Text) : QString(), nullptr)});
}

void* CThreadMsgText::operator new(std::size_t size) { return ::operator new(size); }

void CThreadMsgText::operator delete(void* block)
{
    if (!t_bLeaving || t_bOutboxGone || t_Outbox.Blocks.empty()) {
        ::operator delete(block);
        return;
    }
    t_bLeaving = false;
    t_Outbox.Blocks.back().Block.Block = block;
    if (t_Outbox.Blocks.size() >= kReturnEvery)
        t_Outbox.Send();
}

void CThreadMsgText::ReturnFreedTexts()
{
    if (!t_bOutboxGone && !t_Outbox.Blocks.empty())
        t_Outbox.Send();
}
