#pragma once
// The rows of a run's real-time graph, handed to the graph in place of an
// array of all of them. The rows live in columns that only grow at the end
// and never move, shared by the run and every source handed out, so a graph
// that already shows the first m rows takes only the rest: a graph update
// costs the same early and late in a run. A source fixes its row count and
// scale factor when it is made; later rows of the run do not change it.

#include "platform/com/Interfaces.h"
#include "platform/threadmsg/LargeBlocks.h"
#include "platform/threadmsg/RunMemory.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

// A column of doubles that grows at the end. Rows are written once, before
// any source counts them, and stay where they are: the column is made of
// chunks that are never moved or freed while it lives. The first three
// chunks (224 KB in all) take small pages, as a short run needs few; every
// later one is a block of one huge page (2 MB) whose memory a thread of its
// own has put in place ahead (tvmem::AllocateLargeBlock), so the writer
// never waits for pages to be cleared and a long run's rows cost the same
// early and late. The large chunks' addresses are kept in directories made
// as the column reaches them. Each chunk is charged to the run's memory
// budget as it is made: push_back throws tvmem::CRunMemoryExhausted when the
// budget refuses the next one.
class CGrowingColumn {
public:
    CGrowingColumn() = default;
    ~CGrowingColumn();
    CGrowingColumn(const CGrowingColumn&) = delete;
    CGrowingColumn& operator=(const CGrowingColumn&) = delete;

    size_t size() const { return m_Count; }
    void push_back(double value)
    {
        if (m_nFree == 0)
            NextChunk();
        *m_pNext++ = value;
        --m_nFree;
        ++m_Count;
    }
    // Calls take(block, count) for the rows [from, to), chunk by chunk.
    template <typename Take>
    void ForEachBlock(size_t from, size_t to, Take&& take) const
    {
        while (from < to) {
            const Place p = PlaceOf(from);
            const size_t n = std::min(to - from, ChunkRows(p.Chunk) - p.Offset);
            take(ChunkAt(p.Chunk) + p.Offset, n);
            from += n;
        }
    }

private:
    static constexpr size_t kFirstChunk = 4096;           // rows of chunk 0; chunks 1 and 2 double it
    static constexpr size_t kSmallRows = 7 * kFirstChunk;  // rows of chunks 0 to 2
    static constexpr size_t kLargeChunk = tvmem::kHugePageBytes / sizeof(double); // rows of every later chunk
    static constexpr size_t kDirectoryChunks = 16;         // large chunks a directory holds (32 MB of rows)
    static constexpr size_t kDirectories = 4096;           // 128 GB of rows in all
    struct Place {
        size_t Chunk;
        size_t Offset;
    };
    struct Directory {
        std::atomic<double*> Chunks[kDirectoryChunks] = {};
    };
    static Place PlaceOf(size_t row);
    static size_t ChunkRows(size_t chunk) { return chunk < 3 ? kFirstChunk << chunk : kLargeChunk; }
    // The chunk of a row that the column counts.
    double* ChunkAt(size_t chunk) const
    {
        if (chunk < 3)
            return m_Small[chunk].load(std::memory_order_acquire);
        const Directory* directory = m_Directories[(chunk - 3) / kDirectoryChunks].load(std::memory_order_acquire);
        return directory->Chunks[(chunk - 3) % kDirectoryChunks].load(std::memory_order_acquire);
    }
    // Starts the chunk of row m_Count.
    void NextChunk();
    std::atomic<double*> m_Small[3] = {};
    std::atomic<Directory*> m_Directories[kDirectories] = {};
    size_t m_Count = 0;
    // The writer's place: the next row's slot and the slots left in its chunk.
    double* m_pNext = nullptr;
    size_t m_nFree = 0;
    tvmem::CRunMemoryCharge m_Charge;
};

// The plotted history of a run: the distance of each step's trial point from
// the origin (unscaled) and the four graphs' Y values.
struct CPlotColumns {
    CGrowingColumn R2;
    CGrowingColumn Y[4];
};

inline constexpr IID IID_IChartRowSource = GuidLiteral("5B0C7E4A-2F51-4C9D-9B7E-3A6D18C0F2E1");
struct IChartRowSource : IUnknown {
    // Which rows these are: two sources with the same key and factor agree on
    // every row both count (the same history, the same graph, X scaled alike).
    virtual uint64_t STDMETHODCALLTYPE Key() = 0;
    virtual double STDMETHODCALLTYPE Factor() = 0;
    virtual size_t STDMETHODCALLTYPE RowCount() = 0;
    // Copies X and Y of the rows [from, to) (0-based, to at most RowCount()).
    virtual void STDMETHODCALLTYPE CopyRows(size_t from, size_t to, double* x, double* y) = 0;
};
TV_COM_DECLARE_IID(IChartRowSource, IID_IChartRowSource)

// A source of the first rowCount rows of graph 0-3 of a history, X scaled by
// factor; one reference, owned by the caller. historyId names the history
// (NewPlotHistoryId) for as long as rows are only added to it.
IChartRowSource* CreateChartRowSource(std::shared_ptr<const CPlotColumns> columns, uint64_t historyId, int graph,
                                      double factor, size_t rowCount);

// A number no history of this process had before.
uint64_t NewPlotHistoryId();
