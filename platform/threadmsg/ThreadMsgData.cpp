#include "platform/threadmsg/ThreadMsgData.h"

#include <atomic>
#include <new>
#include <utility>

namespace {

// Size classes of 16 bytes up to 64; larger blocks go to the allocator.
constexpr size_t kClassBytes = 16;
constexpr size_t kClasses = 4;

struct FreeBlock {
    FreeBlock* Next;
};

// Blocks freed and not yet taken back, per class: any thread pushes one; a
// thread that runs out takes the whole list at once (so no block is ever
// taken from the middle of it, and a push never races with a partial pop).
struct alignas(64) ReturnedList {
    std::atomic<FreeBlock*> Head{nullptr};
};
ReturnedList g_Returned[kClasses];

// The blocks a thread has taken back and not yet reused; given back to the
// shared lists, each in one piece, when the thread ends.
struct LocalLists {
    FreeBlock* Head[kClasses] = {};
    ~LocalLists()
    {
        for (size_t c = 0; c < kClasses; ++c) {
            FreeBlock* first = std::exchange(Head[c], nullptr);
            if (!first)
                continue;
            FreeBlock* last = first;
            while (last->Next)
                last = last->Next;
            std::atomic<FreeBlock*>& head = g_Returned[c].Head;
            last->Next = head.load(std::memory_order_relaxed);
            while (!head.compare_exchange_weak(last->Next, first, std::memory_order_release,
                                               std::memory_order_relaxed)) {
            }
        }
    }
};
thread_local LocalLists t_Local;

size_t ClassOf(size_t size) { return (size + kClassBytes - 1) / kClassBytes - 1; }

} // namespace

// Under AddressSanitizer every block comes from the allocator, so that a
// block used after it was freed is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kRecycle = false;
#else
constexpr bool kRecycle = true;
#endif

void* AllocateMessageBlock(size_t size)
{
    if (!kRecycle || size == 0 || size > kClasses * kClassBytes)
        return ::operator new(size);
    const size_t c = ClassOf(size);
    FreeBlock*& local = t_Local.Head[c];
    if (!local)
        local = g_Returned[c].Head.exchange(nullptr, std::memory_order_acquire);
    if (FreeBlock* b = local) {
        local = b->Next;
        // The next one was last written on another processor: fetch it now,
        // not when it is wanted.
        if (local)
            __builtin_prefetch(local, 1);
        return b;
    }
    return ::operator new((c + 1) * kClassBytes);
}

void FreeMessageBlock(void* block, size_t size) noexcept
{
    if (!block)
        return;
    if (!kRecycle || size == 0 || size > kClasses * kClassBytes) {
        ::operator delete(block);
        return;
    }
    auto* b = static_cast<FreeBlock*>(block);
    std::atomic<FreeBlock*>& head = g_Returned[ClassOf(size)].Head;
    b->Next = head.load(std::memory_order_relaxed);
    while (!head.compare_exchange_weak(b->Next, b, std::memory_order_release, std::memory_order_relaxed)) {
    }
}
