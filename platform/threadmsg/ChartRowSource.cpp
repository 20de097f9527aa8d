/*
 * Maps column rows to fixed chunks, makes those chunks as a column grows, and hands out
 * reference-counted chart row sources over the shared columns. A column's writer calls push_back,
 * which reaches NextChunk when the current chunk is full. NextChunk charges the run budget,
 * allocates, and publishes the chunk with release stores. Readers find rows through PlaceOf and
 * ChunkAt with acquire loads. CopyRows walks chunk by chunk, scaling X and copying Y unchanged.
 */
#include "platform/threadmsg/ChartRowSource.h"
#include "platform/threadmsg/ThreadMsgData.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <new>

#include "platform/threadmsg/LargeBlocks.h"

CGrowingColumn::~CGrowingColumn()
{
    // Chunk slots never made stay null, and std::free ignores null, so every slot can be freed
    // without checking it.
    for (auto& chunk : m_Small)
        std::free(chunk.load(std::memory_order_relaxed));
    for (auto& entry : m_Directories) {
        Directory* directory = entry.load(std::memory_order_relaxed);
        if (!directory)
            break; // made in order
        for (auto& chunk : directory->Chunks)
            std::free(chunk.load(std::memory_order_relaxed));
        delete directory;
    }
}

CGrowingColumn::Place CGrowingColumn::PlaceOf(size_t row)
{
    if (row < kSmallRows) {
        // Chunk k (0 to 2) holds kFirstChunk << k rows and starts at row kFirstChunk * (2^k - 1).
        const size_t q = row + kFirstChunk;
        // Shifting the row by kFirstChunk gives chunk k the q range [4096·2^k, 4096·2^(k+1)); for
        // example, row 5000 gives q = 9096, bit width 14, chunk 14 − 1 − 12 = 1 and offset 9096 −
        // 8192 = 904, which is 5000 − 4096.
        const int chunk = int(std::bit_width(q)) - 1 - int(std::bit_width(kFirstChunk) - 1);
        return {size_t(chunk), q - (kFirstChunk << chunk)};
    }
    const size_t large = row - kSmallRows;
    // Large chunks are all the same size, so plain division places a row; row 28672, the first
    // past the small chunks, lands in chunk 3 at offset 0.
    return {3 + large / kLargeChunk, large % kLargeChunk};
}

void CGrowingColumn::NextChunk()
{
    // Only runs when the current chunk is full, so m_Count is the first row of a new chunk.
    const Place p = PlaceOf(m_Count);
    std::atomic<double*>* slot = nullptr;
    if (p.Chunk < 3) {
        slot = &m_Small[p.Chunk];
    } else {
        const size_t at = (p.Chunk - 3) / kDirectoryChunks;
        if (at >= kDirectories)
            throw std::bad_alloc();
        Directory* directory = m_Directories[at].load(std::memory_order_relaxed);
        if (!directory) {
            directory = new Directory;
            // The directory is published before any chunk in it, so a reader's acquire load in
            // ChunkAt never finds null for a counted row.
            m_Directories[at].store(directory, std::memory_order_release);
        }
        slot = &directory->Chunks[(p.Chunk - 3) % kDirectoryChunks];
    }
    const size_t bytes = ChunkRows(p.Chunk) * sizeof(double);
    // The charge comes before the allocation, so a refused budget throws before any memory is
    // taken; a failed allocation gives the charge back before throwing.
    m_Charge.AddOrThrow(bytes);
    auto* chunk = static_cast<double*>(tvmem::AllocateLargeBlock(bytes));
    if (!chunk) {
        m_Charge.Remove(bytes);
        throw std::bad_alloc();
    }
    // The release store pairs with ChunkAt's acquire load.
    slot->store(chunk, std::memory_order_release);
    m_pNext = chunk + p.Offset;
    m_nFree = ChunkRows(p.Chunk) - p.Offset;
}

namespace {

class CChartRowSource final : public IChartRowSource {
public:
    CChartRowSource(std::shared_ptr<const CPlotColumns> columns, uint64_t key, int graph, double factor,
                    size_t rows)
        : m_Columns(std::move(columns)), m_Key(key), m_Graph(graph), m_Factor(factor), m_Rows(rows)
    {
    }

    // Made on the worker and let go of on the window's thread, ten times a
    // second and more: from the message blocks' store.
    static void* operator new(size_t size) { return AllocateMessageBlock(size); }
    static void operator delete(void* block, size_t size) noexcept { FreeMessageBlock(block, size); }

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IChartRowSource) {
            *object = static_cast<IChartRowSource*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_Refs; }
    STDMETHODIMP_(ULONG) Release() override
    {
        // The count is kept in a local before delete, so returning it does not read the freed
        // object.
        const ULONG left = --m_Refs;
        if (left == 0)
            delete this;
        return left;
    }

    uint64_t STDMETHODCALLTYPE Key() override { return m_Key; }
    double STDMETHODCALLTYPE Factor() override { return m_Factor; }
    size_t STDMETHODCALLTYPE RowCount() override { return m_Rows; }
    void STDMETHODCALLTYPE CopyRows(size_t from, size_t to, double* x, double* y) override
    {
        // The request is clamped to the rows fixed when the source was made; rows the writer adds
        // later are never read.
        to = std::min(to, m_Rows);
        if (from >= to)
            return;
        const double factor = m_Factor;
        double* xo = x;
        m_Columns->R2.ForEachBlock(from, to, [&](const double* block, size_t n) {
            for (size_t i = 0; i < n; ++i)
                xo[i] = factor * block[i];
            xo += n;
        });
        double* yo = y;
        m_Columns->Y[m_Graph].ForEachBlock(from, to, [&](const double* block, size_t n) {
            std::memcpy(yo, block, n * sizeof(double));
            yo += n;
        });
    }

private:
    std::atomic<ULONG> m_Refs{1};
    std::shared_ptr<const CPlotColumns> m_Columns;
    uint64_t m_Key;
    int m_Graph;
    double m_Factor;
    size_t m_Rows;
};

} // namespace

IChartRowSource* CreateChartRowSource(std::shared_ptr<const CPlotColumns> columns, uint64_t historyId, int graph,
                                      double factor, size_t rowCount)
{
    // The graph takes the key's low two bits; for example, history 5 and graph 2 give the key (5
    // << 2) | 2 = 22, so each graph of a history has its own key.
    return new CChartRowSource(std::move(columns), (historyId << 2) | uint64_t(graph & 3), graph & 3, factor,
                               rowCount);
}

uint64_t NewPlotHistoryId()
{
    // The counter starts at 1, so no id is ever 0.
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}
