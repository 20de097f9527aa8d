#include "platform/threadmsg/ThreadMsgData.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

// The texts of one thread's blocks that other threads freed, waiting to be
// released on the thread that made them. A home outlives its thread: blocks
// of a thread that has ended free their texts where they are, and the home
// goes to the next thread that makes text blocks.
struct CThreadMsgText::Home {
    std::mutex Lock;
    std::vector<QString> Returned; // guarded by Lock
    bool Alive = false;            // guarded by Lock
    std::atomic<size_t> Count{0};  // Returned.size(), read without the lock
    // The home thread's own: the list it swaps for Returned (kept with its
    // storage, so that neither side allocates in a steady flow).
    std::vector<QString> Spare;
};

namespace {

// Texts gather up to this many before their thread releases them: one lock
// per that many blocks on the making thread.
constexpr size_t kReleaseEvery = 64;
// A thread freeing other threads' blocks hands their texts home in lots of at
// most this many (and at the end of each turn of the message window).
constexpr size_t kReturnEvery = 256;

std::mutex g_FreeHomesLock;
std::vector<CThreadMsgText::Home*> g_FreeHomes;

// Releases the returned texts on the calling thread (their home's).
void ReleaseReturned(CThreadMsgText::Home& home, bool ending)
{
    {
        std::lock_guard guard(home.Lock);
        home.Returned.swap(home.Spare);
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
        std::vector<QString>().swap(t_pHome->Spare);
        std::lock_guard guard(g_FreeHomesLock);
        g_FreeHomes.push_back(t_pHome);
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
        if (!g_FreeHomes.empty()) {
            home = g_FreeHomes.back();
            g_FreeHomes.pop_back();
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

// Texts of other threads' blocks freed on this thread, not handed home yet.
thread_local bool t_bOutboxGone = false;
struct Outbox {
    std::vector<std::pair<CThreadMsgText::Home*, QString>> Texts;
    ~Outbox()
    {
        Send();
        t_bOutboxGone = true;
    }
    void Send()
    {
        size_t i = 0;
        while (i < Texts.size()) {
            // The texts of one home lie together (mostly all of them).
            CThreadMsgText::Home* home = Texts[i].first;
            size_t end = i;
            {
                std::lock_guard guard(home->Lock);
                for (; end < Texts.size() && Texts[end].first == home; ++end)
                    if (home->Alive)
                        home->Returned.push_back(std::move(Texts[end].second));
                home->Count.store(home->Returned.size(), std::memory_order_relaxed);
            }
            i = end;
        }
        Texts.clear(); // what no home took is freed here
    }
};
thread_local Outbox t_Outbox;

} // namespace

CThreadMsgText::CThreadMsgText(QString text) : Text(std::move(text)), m_pHome(ThisThreadsHome())
{
    if (m_pHome && m_pHome->Count.load(std::memory_order_relaxed) >= kReleaseEvery)
        ReleaseReturned(*m_pHome, false);
}

CThreadMsgText::~CThreadMsgText()
{
    // Freed as usual: a block of this thread's own, of a thread that was
    // ending, a text shared with whoever keeps a copy of it, or a block freed
    // while this thread ends.
    if (!m_pHome || m_pHome == t_pHome || !Text.isDetached() || t_bEnded || t_bOutboxGone)
        return;
    t_Outbox.Texts.emplace_back(m_pHome, std::move(Text));
    if (t_Outbox.Texts.size() >= kReturnEvery)
        t_Outbox.Send();
}

void CThreadMsgText::ReturnFreedTexts()
{
    if (!t_bOutboxGone && !t_Outbox.Texts.empty())
        t_Outbox.Send();
}
