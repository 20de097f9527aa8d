#include "core/InstanceCounter.h"

#include <new>

namespace {

using Slots = InstanceCounter::ThreadSlots;

// Every thread's slots, newest first; only ever grows.
constinit std::atomic<Slots*> g_Threads{nullptr};
// Counts of threads past the end of their own slots (static math objects destroyed after the main
// thread's thread-local data, or a thread whose slots could not be made): locked adds.
constinit Slots g_Shared;

constinit thread_local bool t_SlotsHandedBack = false;

Slots* TakeSlots()
{
    for (Slots* s = g_Threads.load(std::memory_order_acquire); s; s = s->next) {
        bool free = false;
        if (!s->inUse.load(std::memory_order_relaxed)
            && s->inUse.compare_exchange_strong(free, true, std::memory_order_acquire))
            return s;
    }
    auto* s = new (std::nothrow) Slots;
    if (!s)
        return nullptr;
    s->inUse.store(true, std::memory_order_relaxed);
    s->next = g_Threads.load(std::memory_order_relaxed);
    while (!g_Threads.compare_exchange_weak(s->next, s, std::memory_order_release, std::memory_order_relaxed)) {
    }
    return s;
}

// The sum of every slot of one count except those of skip.
uint32_t SumExcept(int id, const Slots* skip)
{
    uint32_t sum = skip == &g_Shared ? 0u : g_Shared.counts[id].load(std::memory_order_relaxed);
    for (const Slots* s = g_Threads.load(std::memory_order_acquire); s; s = s->next)
        if (s != skip)
            sum += s->counts[id].load(std::memory_order_relaxed);
    return sum;
}

} // namespace

// Hands a thread's slots back when the thread ends; their counts stay in them.
struct InstanceCounterThreadExit {
    Slots* own = nullptr;

    ~InstanceCounterThreadExit()
    {
        InstanceCounter::t_Slots = nullptr;
        t_SlotsHandedBack = true;
        if (own)
            own->inUse.store(false, std::memory_order_release);
        own = nullptr;
    }
};

namespace {
thread_local InstanceCounterThreadExit t_Exit;
} // namespace

InstanceCounter::ThreadSlots* InstanceCounter::CurrentThreadSlots() noexcept
{
    if (t_Slots)
        return t_Slots;
    if (t_SlotsHandedBack)
        return nullptr;
    Slots* own = TakeSlots();
    if (!own)
        return nullptr;
    t_Exit.own = own;
    t_Slots = own;
    return own;
}

void InstanceCounter::AddFirstOrLast(uint32_t delta) noexcept
{
    if (Slots* own = CurrentThreadSlots())
        own->counts[m_Id].store(own->counts[m_Id].load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
    else
        g_Shared.counts[m_Id].fetch_add(delta, std::memory_order_relaxed);
}

int32_t InstanceCounter::load() const noexcept { return static_cast<int32_t>(SumExcept(m_Id, nullptr)); }

void InstanceCounter::store(int32_t value) noexcept
{
    Slots* own = CurrentThreadSlots();
    if (!own)
        own = &g_Shared;
    own->counts[m_Id].store(static_cast<uint32_t>(value) - SumExcept(m_Id, own), std::memory_order_relaxed);
}
