#pragma once
// The live-instance count of one of the math classes (vector, quaternion, tmatrix).
//
// Their constructors and destructors run by the thousand, on the worker thread as on the
// user-interface thread, and the archive reads or replaces a count for every record it writes or
// reads; a locked instruction for each would cost more than the object. So each thread counts
// into slots of its own with plain (relaxed) stores, reading sums the slots of every thread, and
// storing a value, as an archive load does, sets the calling thread's slot so that the sum is that
// value. Slots are never freed: a thread that ends leaves its counts in them, and the next new
// thread takes them over and counts on from there.

#include <atomic>
#include <cstddef>
#include <cstdint>

// One thread's counts.
struct InstanceCounterSlots {
    std::atomic<uint32_t> counts[3] = {};
    InstanceCounterSlots* next = nullptr; // set before the slots join the list, then constant
    std::atomic<bool> inUse{false};       // a live thread counts into them
};

class InstanceCounter {
public:
    enum Id : int { VectorCount = 0, QuaternionCount = 1, MatrixCount = 2, NumberOfCounts = 3 };

    explicit constexpr InstanceCounter(Id id) noexcept : m_Id(id) {}
    InstanceCounter(const InstanceCounter&) = delete;
    InstanceCounter& operator=(const InstanceCounter&) = delete;

    void Increment() noexcept { Add(1u); }
    void Decrement() noexcept { Add(~0u); } // adds -1 modulo 2^32, as a 32-bit count wraps
    // As many decrements as there are objects going at once.
    void Decrement(size_t objects) noexcept { Add(0u - static_cast<uint32_t>(objects)); }

    // The count over all threads.
    int32_t load() const noexcept;
    // Sets the count over all threads to value (inline: an archive load stores one per record).
    void store(int32_t value) noexcept
    {
        ThreadSlots* own = t_Slots;
        if (!own) {
            StoreWithoutSlots(value);
            return;
        }
        uint32_t others = s_Shared.counts[m_Id].load(std::memory_order_relaxed);
        for (const ThreadSlots* s = s_Threads.load(std::memory_order_acquire); s; s = s->next)
            if (s != own)
                others += s->counts[m_Id].load(std::memory_order_relaxed);
        own->counts[m_Id].store(static_cast<uint32_t>(value) - others, std::memory_order_relaxed);
    }
    operator int32_t() const noexcept { return load(); }
    InstanceCounter& operator=(int32_t value) noexcept
    {
        store(value);
        return *this;
    }

    using ThreadSlots = InstanceCounterSlots;

private:
    // Every thread's slots, newest first; only ever grows.
    static inline constinit std::atomic<ThreadSlots*> s_Threads{nullptr};
    // Counts of threads past the end of their own slots (static math objects destroyed after the
    // main thread's thread-local data, or a thread whose slots could not be made): locked adds.
    static inline constinit ThreadSlots s_Shared;

    void Add(uint32_t delta) noexcept
    {
        if (ThreadSlots* own = t_Slots) {
            std::atomic<uint32_t>& count = own->counts[m_Id];
            // Only this thread writes its slot: a plain load and store, no locked instruction.
            count.store(count.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
        } else {
            AddFirstOrLast(delta);
        }
    }
    // The thread's first count (takes slots) or one after its slots were handed back.
    void AddFirstOrLast(uint32_t delta) noexcept;
    void StoreWithoutSlots(int32_t value) noexcept;
    static ThreadSlots* CurrentThreadSlots() noexcept;
    static ThreadSlots* TakeSlots() noexcept;
    static uint32_t SumExcept(int id, const ThreadSlots* skip) noexcept;

    // Constant-initialised, so that reaching it from any source needs no initialisation check.
    static inline constinit thread_local ThreadSlots* t_Slots = nullptr;
    friend struct InstanceCounterThreadExit;

    Id m_Id;
};
