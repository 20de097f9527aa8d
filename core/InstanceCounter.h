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
#include <cstdint>

class InstanceCounter {
public:
    enum Id : int { VectorCount = 0, QuaternionCount = 1, MatrixCount = 2, NumberOfCounts = 3 };

    explicit constexpr InstanceCounter(Id id) noexcept : m_Id(id) {}
    InstanceCounter(const InstanceCounter&) = delete;
    InstanceCounter& operator=(const InstanceCounter&) = delete;

    void Increment() noexcept { Add(1u); }
    void Decrement() noexcept { Add(~0u); } // adds -1 modulo 2^32, as a 32-bit count wraps

    // The count over all threads.
    int32_t load() const noexcept;
    // Sets the count over all threads to value.
    void store(int32_t value) noexcept;
    operator int32_t() const noexcept { return load(); }
    InstanceCounter& operator=(int32_t value) noexcept
    {
        store(value);
        return *this;
    }

    // One thread's slots; public only for the thread's registration in the source file.
    struct ThreadSlots {
        std::atomic<uint32_t> counts[NumberOfCounts] = {};
        ThreadSlots* next = nullptr;      // set before the slots join the list, then constant
        std::atomic<bool> inUse{false};   // a live thread counts into them
    };

private:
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
    static ThreadSlots* CurrentThreadSlots() noexcept;

    // Constant-initialised, so that reaching it from any source needs no initialisation check.
    static inline constinit thread_local ThreadSlots* t_Slots = nullptr;
    friend struct InstanceCounterThreadExit;

    Id m_Id;
};
