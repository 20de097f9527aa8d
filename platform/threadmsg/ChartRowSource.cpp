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
    for (auto& chunk : m_Chunks)
        std::free(chunk.load(std::memory_order_relaxed));
}

CGrowingColumn::Place CGrowingColumn::PlaceOf(size_t row)
{
    if (row < kSmallRows) {
        // Chunk k (0 to 2) holds kFirstChunk << k rows and starts at row kFirstChunk * (2^k - 1).
        const size_t q = row + kFirstChunk;
        const int chunk = int(std::bit_width(q)) - 1 - int(std::bit_width(kFirstChunk) - 1);
        return {chunk, q - (kFirstChunk << chunk)};
    }
    // Chunk 3 + j holds kLargeChunk << j rows and starts kLargeChunk * (2^j - 1) rows past kSmallRows.
    const size_t q = row - kSmallRows + kLargeChunk;
    const int j = int(std::bit_width(q)) - 1 - int(std::bit_width(kLargeChunk) - 1);
    return {3 + j, q - (kLargeChunk << j)};
}

void CGrowingColumn::NextChunk()
{
    const Place p = PlaceOf(m_Count);
    double* chunk = Chunk(p.Chunk);
    if (!chunk)
        throw std::bad_alloc();
    m_pNext = chunk + p.Offset;
    const size_t rows = ChunkRows(p.Chunk);
    if (p.Chunk < 3) {
        m_nFree = rows - p.Offset;
        return;
    }
    // In a large chunk the writer comes back here at each huge page, and has
    // the pages of the next one taken meanwhile (the first of the next chunk
    // after the last), so that it never waits for the kernel to clear them.
    constexpr size_t kPageRows = tvmem::kHugePageBytes / sizeof(double);
    const size_t pageEnd = (p.Offset / kPageRows + 1) * kPageRows;
    m_nFree = pageEnd - p.Offset;
    if (pageEnd < rows)
        tvmem::TakePagesAhead(chunk + pageEnd, tvmem::kHugePageBytes);
    else if (p.Chunk + 1 < kChunks)
        if (double* next = Chunk(p.Chunk + 1))
            tvmem::TakePagesAhead(next, tvmem::kHugePageBytes);
}

double* CGrowingColumn::Chunk(int index)
{
    double* chunk = m_Chunks[index].load(std::memory_order_relaxed);
    if (!chunk) {
        // Pages of a large block are only taken as rows reach them, or ahead.
        chunk = static_cast<double*>(tvmem::AllocateLargeBlock(ChunkRows(index) * sizeof(double)));
        m_Chunks[index].store(chunk, std::memory_order_release);
    }
    return chunk;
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
    return new CChartRowSource(std::move(columns), (historyId << 2) | uint64_t(graph & 3), graph & 3, factor,
                               rowCount);
}

uint64_t NewPlotHistoryId()
{
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}
