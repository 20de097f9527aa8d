#include "platform/threadmsg/RunMemory.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <sys/resource.h>
#include <unistd.h>

namespace tvmem {

namespace {
constexpr size_t kMB = size_t(1) << 20;
// Below this a run could not show anything worth seeing.
constexpr size_t kLeastLimit = 16 * kMB;
} // namespace

size_t CRunMemoryBudget::LimitFromMachine()
{
    if (const char* text = std::getenv("TARVELIN_RUN_MEMORY_MB"); text && *text) {
        char* end = nullptr;
        errno = 0;
        const unsigned long long mb = std::strtoull(text, &end, 10);
        if (errno == 0 && end && *end == '\0' && mb > 0 && mb < (size_t(-1) >> 20))
            return size_t(mb) * kMB;
    }
    size_t limit = size_t(-1);
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        limit = size_t(pages) / 4 * size_t(pageSize);
    // A capped address space holds the program itself too: its threads'
    // stacks and the allocator's arenas take much of it before any run.
    rlimit as{};
    if (getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY)
        limit = std::min(limit, size_t(as.rlim_cur / 4));
    if (limit == size_t(-1))
        limit = 1024 * kMB;
    return std::max(limit, kLeastLimit);
}

CRunMemoryBudget::CRunMemoryBudget() : m_nLimit(LimitFromMachine()) {}

CRunMemoryBudget& CRunMemoryBudget::Instance()
{
    // Never destroyed: stores let go of their bytes up to the process's end.
    static auto* budget = new CRunMemoryBudget;
    return *budget;
}

size_t CRunMemoryBudget::StopAt() const
{
    const size_t limit = Limit();
    return limit - limit / 16;
}

bool CRunMemoryBudget::TryCharge(size_t bytes)
{
    const size_t stop = StopAt();
    size_t used = m_nUsed.load(std::memory_order_relaxed);
    do {
        if (bytes > stop || used > stop - bytes) {
            MarkReached();
            return false;
        }
    } while (!m_nUsed.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
    return true;
}

void CRunMemoryBudget::Charge(size_t bytes)
{
    const size_t used = m_nUsed.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    if (used > StopAt())
        MarkReached();
}

} // namespace tvmem
