#pragma once
// The memory a run may keep: one budget, in bytes, that the stores a run
// grows (the ray path, the plot history, the graphs' points, the lines of the
// output lists) charge as they take storage and are credited as they let it
// go. The limit comes from the machine: a quarter of its physical memory, and
// no more than a quarter of the address space the process may have when that
// is capped; the environment variable TARVELIN_RUN_MEMORY_MB sets another
// (in megabytes).
//
// A store on the run's own thread asks with TryCharge and, refused, stops
// growing (the run then ends as a failed run does). A store on the window's
// thread can't refuse what it is handed: it charges with Charge, which always
// succeeds but marks the budget as reached once the charges pass the limit, so
// that the run ends at its next step. An allocation that fails anyway in a
// run's path marks it reached as well (MarkOutOfMemory). Every member may be
// called on any thread.
//
// The run ends once the charges reach 15/16 of the limit: the rest is room
// for what the window still takes from the run after it ended (the reports
// and graph updates already on their way) and for the allocator's slack.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace tvmem {

class CRunMemoryBudget {
public:
    static CRunMemoryBudget& Instance();

    // The limit in bytes, and the same in whole megabytes for the messages.
    size_t Limit() const { return m_nLimit.load(std::memory_order_relaxed); }
    size_t LimitMB() const { return Limit() >> 20; }
    size_t Used() const { return m_nUsed.load(std::memory_order_relaxed); }

    // Where a run ends: 15/16 of the limit.
    size_t StopAt() const;
    // Charges bytes when they fit under StopAt(); otherwise charges nothing,
    // marks the budget reached and answers false.
    bool TryCharge(size_t bytes);
    // Charges bytes whatever the limit; past StopAt(), the budget is marked reached.
    void Charge(size_t bytes);
    void Release(size_t bytes) { m_nUsed.fetch_sub(bytes, std::memory_order_relaxed); }

    // Whether a charge was refused, or went past the limit, or an allocation
    // failed since the last Rearm: the run that sees it ends.
    bool Reached() const { return m_bReached.load(std::memory_order_relaxed); }
    void MarkReached() { m_bReached.store(true, std::memory_order_relaxed); }
    // An allocation failed in the run's path before the budget was reached
    // (the system had less to give): marks the budget reached too.
    void MarkOutOfMemory()
    {
        m_bOutOfMemory.store(true, std::memory_order_relaxed);
        MarkReached();
    }
    bool OutOfMemory() const { return m_bOutOfMemory.load(std::memory_order_relaxed); }
    // A new run starts with the budget not reached (what earlier runs still
    // keep stays charged).
    void Rearm()
    {
        m_bOutOfMemory.store(false, std::memory_order_relaxed);
        m_bReached.store(false, std::memory_order_relaxed);
    }

    // Replaces the limit (tests); answers the one it replaces.
    size_t SetLimit(size_t bytes) { return m_nLimit.exchange(bytes, std::memory_order_relaxed); }

    // The limit the machine and the environment give.
    static size_t LimitFromMachine();

private:
    CRunMemoryBudget();

    std::atomic<size_t> m_nLimit;
    std::atomic<size_t> m_nUsed{0};
    std::atomic<bool> m_bReached{false};
    std::atomic<bool> m_bOutOfMemory{false};
};

inline CRunMemoryBudget& RunMemory() { return CRunMemoryBudget::Instance(); }

// Thrown on the run's thread when a store of the run is refused its bytes.
class CRunMemoryExhausted : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "the run's memory limit is reached"; }
};

// Charges bytes for the run's thread: throws CRunMemoryExhausted when refused.
inline void ChargeOrThrow(size_t bytes)
{
    if (!RunMemory().TryCharge(bytes))
        throw CRunMemoryExhausted();
}

// The bytes one store holds charged: given back when it goes or is emptied.
class CRunMemoryCharge {
public:
    CRunMemoryCharge() = default;
    ~CRunMemoryCharge() { Reset(); }
    CRunMemoryCharge(CRunMemoryCharge&& other) noexcept : m_nBytes(std::exchange(other.m_nBytes, 0)) {}
    CRunMemoryCharge& operator=(CRunMemoryCharge&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_nBytes = std::exchange(other.m_nBytes, 0);
        }
        return *this;
    }

    size_t Bytes() const { return m_nBytes; }
    // Charges bytes whatever the limit (the window's stores).
    void Add(size_t bytes)
    {
        RunMemory().Charge(bytes);
        m_nBytes += bytes;
    }
    // Charges bytes, or throws CRunMemoryExhausted (the run's own thread).
    void AddOrThrow(size_t bytes)
    {
        ChargeOrThrow(bytes);
        m_nBytes += bytes;
    }
    void Remove(size_t bytes)
    {
        bytes = bytes < m_nBytes ? bytes : m_nBytes;
        RunMemory().Release(bytes);
        m_nBytes -= bytes;
    }
    void Reset() { Remove(m_nBytes); }

private:
    size_t m_nBytes = 0;
};

} // namespace tvmem
