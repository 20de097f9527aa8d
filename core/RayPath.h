#pragma once
// The points of a run's light path, as one thread appends them and any
// number of readers (the views that draw the path) take them. The points lie
// in blocks of a fixed size (2 MB) that never move and are never copied: the
// path grows by one block at a time, so it costs 12 bytes a point however
// long it gets, and appending never pauses to copy what is there. A path's
// blocks after its first ask for huge pages: a long run then takes its pages
// 512 times less often (each first touch of a page costs a fault).
//
// One thread writes (Clear, Append). Readers on any thread take the points
// added since they last looked; a point, once counted, never changes until
// the path is emptied, which starts a new generation. A reader holds the
// blocks it reads, so the writer may empty the path meanwhile: the old blocks
// go when the last reader lets go of them.
//
// Each stored point counts as a live `vector`, as a path of `vector` values
// would. Each block is charged to the run's memory budget: a block refused
// there ends the run (Append throws tvmem::CRunMemoryExhausted).

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/threadmsg/RunMemory.h"

class vector;

class CRayPath {
public:
    // Points per block: as many as 2 MB hold.
    static constexpr size_t kBlockBytes = size_t(2) << 20;
    static constexpr size_t kBlockPoints = kBlockBytes / (3 * sizeof(float));

    CRayPath() = default;
    ~CRayPath();
    CRayPath(const CRayPath&) = delete;
    CRayPath& operator=(const CRayPath&) = delete;

    // ---- the writer ----
    // Empties the path (a new generation) and makes first its one point.
    void Clear(const vector& first);
    void Append(const vector& point);
    void Append(float x, float y, float z);

    // ---- readers (any thread) ----
    size_t size() const { return m_Count.load(std::memory_order_acquire); }
    // Calls take(xyz, count) for the points [from, size()) in order, block by
    // block, xyz being count points of three floats each; answers the number
    // of points of the path. When generation differs from the path's, every
    // point is taken and the path's generation is handed back (already when
    // take is first called). No lock is held while take runs.
    template <class Take>
    size_t ReadFrom(uint64_t& generation, size_t from, Take&& take) const
    {
        Blocks blocks;
        size_t count = 0;
        {
            std::lock_guard guard(m_Lock);
            if (generation != m_nGeneration) {
                generation = m_nGeneration;
                from = 0;
            }
            count = m_Count.load(std::memory_order_acquire);
            from = std::min(from, count);
            blocks = m_Blocks;
        }
        while (from < count) {
            const size_t offset = from % kBlockPoints;
            const size_t n = std::min(count - from, kBlockPoints - offset);
            take(static_cast<const float*>(blocks->at(from / kBlockPoints).get()) + offset * 3, n);
            from += n;
        }
        return count;
    }
    // Every point as a `vector` (for tests and tools; copies the whole path).
    std::vector<vector> Copy() const;

private:
    using Block = std::shared_ptr<float>;
    // The block table of one generation; replaced, never changed, when a
    // block is added, so a reader's copy stays valid.
    using Blocks = std::shared_ptr<const std::vector<Block>>;

    void AddBlock();
    static void Uncount(size_t points);

    mutable std::mutex m_Lock; // the table, the generation
    Blocks m_Blocks = std::make_shared<const std::vector<Block>>();
    uint64_t m_nGeneration = 1;
    std::atomic<size_t> m_Count{0};
    // The writer's own view of the block it fills.
    float* m_pOpen = nullptr;
    size_t m_nOpenUsed = kBlockPoints;
    tvmem::CRunMemoryCharge m_Charge; // the blocks of the current generation
};
