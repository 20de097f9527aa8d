#pragma once
// Texts that one thread posts to the main window at a high rate (a run's step
// reports and counts), in buffers that come back to that thread. A posted
// text shares its buffer with the pool (Qt's implicit sharing); once the
// window has handled the message and let go of the block, and nobody kept a
// copy, the pool is the buffer's only holder again and the next text is
// written into it. The sending thread thus neither allocates a buffer per
// message nor has the window's thread free it: no allocator lock is met
// across the two threads, and no fresh memory is touched in a long run.
//
// A buffer is written only while the pool holds it alone, so a text still
// queued, or kept by the window, never changes. A buffer still in use when
// the pool wants it again is let go of (freed by its last holder) and a new
// one takes its place. One thread uses a pool.
//
// A pool that goes leaves up to 1,024 of its buffers for the next pool made
// (the next run's), which then starts with memory already in use rather
// than fresh pages, and the ending run frees few.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <deque>

class CThreadTextPool {
public:
    // At most maxBuffers buffers are kept for reuse.
    explicit CThreadTextPool(size_t maxBuffers = 8192);
    ~CThreadTextPool();
    CThreadTextPool(const CThreadTextPool&) = delete;
    CThreadTextPool& operator=(const CThreadTextPool&) = delete;

    // Posts the Latin-1 text as the message code with a text block, as
    // PostThreadText does; the same answer.
    bool PostText(int32_t code, const char* latin1, qsizetype size);

    // Buffers kept (for tests).
    size_t BufferCount() const { return m_Buffers.size(); }

private:
    // A buffer of at least size characters that nobody else holds.
    QString TakeBuffer(qsizetype size);

    size_t m_nMaxBuffers;
    // Oldest first: the window hands them back in the order they were posted.
    std::deque<QString> m_Buffers;
};
