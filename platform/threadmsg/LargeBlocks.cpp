#include "platform/threadmsg/LargeBlocks.h"
#include "platform/threadmsg/RunMemory.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/mman.h>

namespace tvmem {

namespace {

void* AllocateNow(size_t bytes)
{
    if (bytes < kHugePageBytes || bytes % kHugePageBytes != 0)
        return std::malloc(bytes);
    void* block = std::aligned_alloc(kHugePageBytes, bytes);
    if (block)
        madvise(block, bytes, MADV_HUGEPAGE); // a hint: without it the block works all the same
    return block;
}

// Blocks of one huge page whose memory is in place already: a thread of its
// own takes their pages (the kernel clears each one first, milliseconds per
// block), so that the threads that fill them never wait for that. It makes a
// new one whenever one is taken, and sleeps otherwise.
class CReadyBlocks {
public:
    static CReadyBlocks& Instance()
    {
        // Never destroyed: the thread may still be sleeping at exit.
        static CReadyBlocks* blocks = new CReadyBlocks;
        return *blocks;
    }

    // Room for every ready block from the start: the filling thread never
    // allocates for its list (a failure there would end the program).
    CReadyBlocks() { m_Ready.reserve(kReady); }

    void* Take()
    {
        void* block = nullptr;
        {
            std::lock_guard guard(m_Lock);
            if (!m_Ready.empty()) {
                block = m_Ready.back();
                m_Ready.pop_back();
            }
            if (!m_Started) {
                m_Started = true;
                std::thread([this] { Fill(); }).detach();
            }
        }
        m_Wanted.notify_one();
        if (!block)
            return AllocateNow(kHugePageBytes);
        // The store that takes it charges it from now on.
        RunMemory().Release(kHugePageBytes);
        return block;
    }

private:
    // A run's five graph columns each take a block at the same row, beside
    // the blocks of its path and of the charts.
    static constexpr size_t kReady = 8;

    void Fill()
    {
        std::unique_lock guard(m_Lock);
        for (;;) {
            m_Wanted.wait(guard, [this] { return m_Ready.size() < kReady; });
            guard.unlock();
            auto* block = static_cast<volatile char*>(AllocateNow(kHugePageBytes));
            if (block)
                for (size_t at = 0; at < kHugePageBytes; at += 4096)
                    block[at] = 0;
            guard.lock();
            if (!block)
                continue;
            // Blocks made ready are taken by the run's stores alone: they
            // count against its budget while they wait.
            RunMemory().Charge(kHugePageBytes);
            m_Ready.push_back(const_cast<char*>(block));
        }
    }

    std::mutex m_Lock;
    std::condition_variable m_Wanted;
    std::vector<void*> m_Ready;
    bool m_Started = false;
};

} // namespace

void* AllocateLargeBlock(size_t bytes)
{
    if (bytes == kHugePageBytes)
        return CReadyBlocks::Instance().Take();
    return AllocateNow(bytes);
}

} // namespace tvmem
