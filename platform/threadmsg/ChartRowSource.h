#pragma once
// The rows of a run's real-time graph, handed to the graph in place of an
// array of all of them. The rows live in columns that only grow at the end
// and never move, shared by the run and every source handed out, so a graph
// that already shows the first m rows takes only the rest: a graph update
// costs the same early and late in a run. A source fixes its row count and
// scale factor when it is made; later rows of the run do not change it.

#include "platform/com/Interfaces.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

// A column of doubles that grows at the end. Rows are written once, before
// any source counts them, and stay where they are: the column is made of
// chunks of growing size that are never moved or freed while it lives. The
// first three chunks (224 KB in all) take small pages, as a short run needs
// few; every later one is 2 MB or a multiple and asks for huge pages, so a
// long run's pages cost the same early and late. The pages of the huge page
// after the one being written are taken ahead, on another thread.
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
            take(m_Chunks[p.Chunk].load(std::memory_order_acquire) + p.Offset, n);
            from += n;
        }
    }

private:
    static constexpr size_t kFirstChunk = 4096;    // rows of chunk 0; chunks 1 and 2 double it
    static constexpr size_t kSmallRows = 7 * kFirstChunk; // rows of chunks 0 to 2
    static constexpr size_t kLargeChunk = size_t(1) << 18; // rows of chunk 3 (2 MB); each later one doubles it
    static constexpr int kChunks = 48;
    struct Place {
        int Chunk;
        size_t Offset;
    };
    static Place PlaceOf(size_t row);
    static size_t ChunkRows(int chunk) { return chunk < 3 ? kFirstChunk << chunk : kLargeChunk << (chunk - 3); }
    // Goes on at row m_Count: in its chunk, made if need be, up to the
    // chunk's end or, in a large chunk, the end of its huge page.
    void NextChunk();
    // The chunk, made if it is not yet (null when no memory is left).
    double* Chunk(int index);
    std::atomic<double*> m_Chunks[kChunks] = {};
    size_t m_Count = 0;
    // The writer's place: the next row's slot and the slots left in its chunk.
    double* m_pNext = nullptr;
    size_t m_nFree = 0;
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
