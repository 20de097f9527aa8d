#include "core/RayPath.h"

#include "core/Vector.h"

#include <cstdlib>
#include <new>

#include "platform/threadmsg/LargeBlocks.h"

CRayPath::~CRayPath() { Uncount(m_Count.load(std::memory_order_relaxed)); }

void CRayPath::Uncount(size_t points) { vector::s_nInstanceCount.Decrement(points); }

void CRayPath::Clear(const vector& first)
{
    // The old blocks are let go of after the lock is given back (and freed
    // there unless a reader still holds them).
    Blocks previous = std::make_shared<const std::vector<Block>>();
    size_t previousCount = 0;
    {
        std::lock_guard guard(m_Lock);
        previous.swap(m_Blocks);
        previousCount = m_Count.load(std::memory_order_relaxed);
        m_Count.store(0, std::memory_order_release);
        ++m_nGeneration;
        m_pOpen = nullptr;
        m_nOpenUsed = kBlockPoints;
    }
    Uncount(previousCount);
    previous.reset();
    m_Charge.Reset();
    Append(first);
}

namespace {

// A block's memory; pages are taken only as points reach them. The first
// block of a path takes small pages (a short run touches a few of them);
// later ones are aligned to, and ask for, huge pages.
float* AllocateBlock(bool first)
{
    void* block = first ? std::malloc(CRayPath::kBlockBytes) : tvmem::AllocateLargeBlock(CRayPath::kBlockBytes);
    if (!block)
        throw std::bad_alloc();
    return static_cast<float*>(block);
}

} // namespace

void CRayPath::AddBlock()
{
    m_Charge.AddOrThrow(kBlockBytes);
    Block block;
    std::shared_ptr<std::vector<Block>> table;
    try {
        block = Block(AllocateBlock(m_Blocks->empty()), [](float* b) { std::free(b); });
        table = std::make_shared<std::vector<Block>>(*m_Blocks);
        table->push_back(block);
    } catch (...) {
        m_Charge.Remove(kBlockBytes);
        throw;
    }
    std::lock_guard guard(m_Lock);
    m_Blocks = std::move(table);
    m_pOpen = block.get();
    m_nOpenUsed = 0;
}

void CRayPath::Append(const vector& point) { Append(point.x, point.y, point.z); }

void CRayPath::Append(float x, float y, float z)
{
    if (m_nOpenUsed == kBlockPoints)
        AddBlock();
    float* p = m_pOpen + m_nOpenUsed * 3;
    p[0] = x;
    p[1] = y;
    p[2] = z;
    ++m_nOpenUsed;
    vector::s_nInstanceCount.Increment();
    m_Count.store(m_Count.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

std::vector<vector> CRayPath::Copy() const
{
    std::vector<vector> out;
    out.reserve(size());
    uint64_t generation = 0;
    ReadFrom(generation, 0, [&](const float* xyz, size_t n) {
        for (size_t i = 0; i < n; ++i)
            out.emplace_back(xyz[i * 3], xyz[i * 3 + 1], xyz[i * 3 + 2]);
    });
    return out;
}
