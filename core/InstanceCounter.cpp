/*
 * Gives each thread its own slots, found on first use and handed back when the thread ends. Slots
 * are claimed from a list that only grows. Reads add up every slot, and stores adjust the caller's
 * slot until the total equals the value stored.
 */
#include "core/InstanceCounter.h"

#include <new>

namespace {
constinit thread_local bool t_SlotsHandedBack = false;
} // namespace

InstanceCounter::ThreadSlots* InstanceCounter::TakeSlots() noexcept
{
    // The relaxed check skips busy slots without a locked instruction. The acquire on success
    // pairs with the release store at thread exit, so the counts the ended thread left behind are
    // visible.
    for (ThreadSlots* s = s_Threads.load(std::memory_order_acquire); s; s = s->next) {
        bool free = false;
        if (!s->inUse.load(std::memory_order_relaxed)
            && s->inUse.compare_exchange_strong(free, true, std::memory_order_acquire))
            return s;
    }
    // When allocation fails the caller gets null and counts into the shared slots.
    auto* s = new (std::nothrow) ThreadSlots;
    if (!s)
        return nullptr;
    s->inUse.store(true, std::memory_order_relaxed);
    // next is set before the slots are published. On failure compare_exchange_weak reloads the
    // current head into next, so the loop retries until the push succeeds.
    s->next = s_Threads.load(std::memory_order_relaxed);
    while (!s_Threads.compare_exchange_weak(s->next, s, std::memory_order_release, std::memory_order_relaxed)) {
    }
    return s;
}

uint32_t InstanceCounter::SumExcept(int id, const ThreadSlots* skip) noexcept
{
    // Passing &s_Shared as skip leaves the shared slots out. The sum wraps modulo 2^32, so slots
    // holding 5 and 0xFFFFFFFE add up to 3.
    uint32_t sum = skip == &s_Shared ? 0u : s_Shared.counts[id].load(std::memory_order_relaxed);
    for (const ThreadSlots* s = s_Threads.load(std::memory_order_acquire); s; s = s->next)
        if (s != skip)
            sum += s->counts[id].load(std::memory_order_relaxed);
    return sum;
}

// Hands a thread's slots back when the thread ends; their counts stay in them.
struct InstanceCounterThreadExit {
    InstanceCounter::ThreadSlots* own = nullptr;

    ~InstanceCounterThreadExit()
    {
        // Clearing t_Slots sends this thread's later counts to AddFirstOrLast. The flag keeps that
        // path from taking new slots that nothing would hand back.
        InstanceCounter::t_Slots = nullptr;
        t_SlotsHandedBack = true;
        if (own)
            own->inUse.store(false, std::memory_order_release);
        own = nullptr;
    }
};

namespace {
// Assigned only in CurrentThreadSlots, so its destructor runs only on threads that took slots.
thread_local InstanceCounterThreadExit t_Exit;
} // namespace

InstanceCounter::ThreadSlots* InstanceCounter::CurrentThreadSlots() noexcept
{
    if (t_Slots)
        return t_Slots;
    // After the hand-back the thread counts into the shared slots from then on.
    if (t_SlotsHandedBack)
        return nullptr;
    ThreadSlots* own = TakeSlots();
    if (!own)
        return nullptr;
    t_Exit.own = own;
    t_Slots = own;
    return own;
}

void InstanceCounter::AddFirstOrLast(uint32_t delta) noexcept
{
    if (ThreadSlots* own = CurrentThreadSlots())
        own->counts[m_Id].store(own->counts[m_Id].load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
    else
        s_Shared.counts[m_Id].fetch_add(delta, std::memory_order_relaxed);
}

int32_t InstanceCounter::load() const noexcept { return static_cast<int32_t>(SumExcept(m_Id, nullptr)); }

void InstanceCounter::StoreWithoutSlots(int32_t value) noexcept
{
    ThreadSlots* own = CurrentThreadSlots();
    if (!own)
        own = &s_Shared;
    // Stores value minus the other slots' sum: with others summing to 7, a value of 10 leaves 3
    // here.
    own->counts[m_Id].store(static_cast<uint32_t>(value) - SumExcept(m_Id, own), std::memory_order_relaxed);
}
