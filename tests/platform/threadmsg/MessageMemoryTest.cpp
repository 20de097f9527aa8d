// Memory that the reports of a fast sender reuse: pooled texts, recycled
// message blocks and the growing columns of a run's graph rows. Reuse must
// never change what a message or a kept copy holds.
#include "platform/threadmsg/ChartRowSource.h"
#include "platform/threadmsg/LargeBlocks.h"
#include "platform/threadmsg/ThreadMessage.h"
#include "platform/threadmsg/ThreadMessageWindow.h"
#include "platform/threadmsg/ThreadTextPool.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

// Keeps a copy of every text (as a frame that shows it keeps one) unless told
// to let go of them at once.
class TextHandler : public IThreadMessageHandler {
public:
    intptr_t OnThreadMessage(int32_t, std::unique_ptr<CThreadMsgData> data) override
    {
        auto* text = dynamic_cast<CThreadMsgText*>(data.get());
        Seen.push_back(text ? text->Text.toStdString() : std::string("<none>"));
        if (text && Keep)
            Kept.push_back(text->Text);
        return 1;
    }
    bool Keep = true;
    std::vector<std::string> Seen;
    QStringList Kept;
};

class MessageMemoryTest : public ::testing::Test {
protected:
    void SetUp() override { window.SetAsMainWindow(); }
    // Handles everything queued: a turn of the window may end before its
    // queue does (it gives way to the event loop after a few milliseconds).
    void Pump()
    {
        do
            QCoreApplication::sendPostedEvents();
        while (window.PendingCount() > 0);
    }
    bool Post(CThreadTextPool& pool, const std::string& text)
    {
        return pool.PostText(THREADMSG_ADD_OPERATION_STATUS, text.data(), qsizetype(text.size()));
    }

    TextHandler handler;
    CThreadMessageWindow window{&handler};
};

} // namespace

TEST_F(MessageMemoryTest, PooledTextsStayAsPostedWhileQueuedOrKept)
{
    CThreadTextPool pool;
    // Queued together: none may be written over by the next.
    std::vector<std::string> texts;
    for (int i = 0; i < 300; ++i)
        texts.push_back("step " + std::to_string(i) + std::string(size_t(i % 7) * 40, char('a' + i % 26)));
    for (const std::string& t : texts)
        ASSERT_TRUE(Post(pool, t));
    Pump();
    ASSERT_EQ(handler.Seen.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        ASSERT_EQ(handler.Seen[i], texts[i]) << "text " << i;
    // Kept by the frame: the next texts take other buffers.
    ASSERT_TRUE(Post(pool, "after"));
    Pump();
    ASSERT_EQ(handler.Kept.size(), texts.size() + 1);
    for (size_t i = 0; i < texts.size(); ++i)
        ASSERT_EQ(handler.Kept[qsizetype(i)].toStdString(), texts[i]);
    // Latin-1 beyond ASCII arrives as the same characters.
    ASSERT_TRUE(Post(pool, "r\xe9sum\xe9"));
    Pump();
    EXPECT_EQ(handler.Kept.back(), QString::fromLatin1("r\xe9sum\xe9"));
}

TEST_F(MessageMemoryTest, ABufferComesBackOnceTheWindowLetsGoAndThePoolStaysBounded)
{
    handler.Keep = false;
    CThreadTextPool pool;
    const size_t start = std::max<size_t>(pool.BufferCount(), 2); // what an earlier pool left
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(Post(pool, "count " + std::to_string(i)));
        Pump();
    }
    EXPECT_LE(pool.BufferCount(), start) << "handled texts' buffers are used again";
    EXPECT_EQ(handler.Seen.back(), "count 999");

    // A frame that keeps every text: a pool of two lets go of the old ones
    // and the kept copies stay as they were.
    handler.Keep = true;
    CThreadTextPool small(2);
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(Post(small, "kept " + std::to_string(i)));
    Pump();
    EXPECT_LE(small.BufferCount(), 2u);
    ASSERT_EQ(handler.Kept.size(), 50);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(handler.Kept[i].toStdString(), "kept " + std::to_string(i));
}

TEST_F(MessageMemoryTest, APooledPostWithoutAWindowFailsAndFreesItsBuffer)
{
    CThreadTextPool pool;
    const size_t start = std::max<size_t>(pool.BufferCount(), 1);
    {
        CThreadMessageWindow gone(&handler);
        gone.SetAsMainWindow();
    } // no main window now
    EXPECT_FALSE(Post(pool, "lost"));
    window.SetAsMainWindow();
    ASSERT_TRUE(Post(pool, "found"));
    Pump();
    EXPECT_EQ(handler.Seen, std::vector<std::string>{"found"});
    EXPECT_EQ(pool.BufferCount(), start) << "the failed post's buffer was taken again";
}

TEST_F(MessageMemoryTest, APoolThatGoesLeavesItsBuffersToTheNext)
{
    handler.Keep = false;
    {
        CThreadTextPool first;
        for (int i = 0; i < 3000; ++i) // all queued at once: as many buffers
            ASSERT_TRUE(Post(first, "queued " + std::to_string(i)));
        EXPECT_GE(first.BufferCount(), 3000u);
        Pump();
    }
    CThreadTextPool next;
    EXPECT_EQ(next.BufferCount(), 1024u);
    for (int i = 0; i < 1024; ++i) {
        ASSERT_TRUE(Post(next, "again " + std::to_string(i)));
        Pump();
    }
    EXPECT_EQ(next.BufferCount(), 1024u) << "the buffers left over are used, no new ones made";
    EXPECT_EQ(handler.Seen.back(), "again 1023");
}

// Blocks of every size class, made on one thread and freed on another, then
// made again: each live block is its own memory, and freed ones are reused.
TEST(MessageBlockStoreTest, BlocksFreedOnAnotherThreadAreReusedWithoutOverlap)
{
    struct Block {
        unsigned char* Memory;
        size_t Size;
    };
    const size_t sizes[] = {1, 8, 16, 17, 32, 33, 48, 63, 64, 65, 200};
    std::vector<Block> blocks;
    std::thread maker([&] {
        for (int round = 0; round < 50; ++round)
            for (size_t size : sizes)
                blocks.push_back({static_cast<unsigned char*>(AllocateMessageBlock(size)), size});
    });
    maker.join();
    std::set<void*> freed;
    for (size_t i = 0; i < blocks.size(); i += 2) {
        freed.insert(blocks[i].Memory);
        FreeMessageBlock(blocks[i].Memory, blocks[i].Size);
        blocks[i].Memory = nullptr;
    }
    size_t reused = 0;
    std::thread again([&] {
        for (size_t i = 0; i < blocks.size(); i += 2) {
            blocks[i].Memory = static_cast<unsigned char*>(AllocateMessageBlock(blocks[i].Size));
            reused += freed.count(blocks[i].Memory);
        }
    });
    again.join();
#if !defined(__SANITIZE_ADDRESS__) // there every block comes from the allocator
    EXPECT_GT(reused, blocks.size() / 4) << "freed small blocks are made again from the store";
#endif
    for (size_t i = 0; i < blocks.size(); ++i)
        std::memset(blocks[i].Memory, int(i % 251), blocks[i].Size);
    for (size_t i = 0; i < blocks.size(); ++i)
        for (size_t k = 0; k < blocks[i].Size; ++k)
            ASSERT_EQ(blocks[i].Memory[k], i % 251) << "block " << i << " of " << blocks[i].Size << " bytes";
    for (Block& b : blocks)
        FreeMessageBlock(b.Memory, b.Size);
}

// Rows written across the first small chunks and into the large ones read
// back exactly, in ranges that start and end on every side of a seam.
TEST(GrowingColumnTest, RowsReadBackAcrossEveryChunkSeam)
{
    constexpr size_t kSeams[] = {4096, 12288, 28672, 28672 + 262144, 28672 + 2 * 262144};
    const size_t rows = kSeams[4] + 10;
    auto columns = std::make_shared<CPlotColumns>();
    for (size_t i = 0; i < rows; ++i) {
        columns->R2.push_back(double(i) * 0.5);
        for (int g = 0; g < 4; ++g)
            columns->Y[g].push_back(double(i) * 10.0 + g);
    }
    ASSERT_EQ(columns->R2.size(), rows);
    IChartRowSource* source = CreateChartRowSource(columns, NewPlotHistoryId(), 2, 4.0, rows);
    const auto check = [&](size_t from, size_t to) {
        std::vector<double> x(to - from), y(to - from);
        source->CopyRows(from, to, x.data(), y.data());
        for (size_t i = from; i < to; ++i) {
            ASSERT_EQ(x[i - from], double(i) * 2.0) << "row " << i;
            ASSERT_EQ(y[i - from], double(i) * 10.0 + 2) << "row " << i;
        }
    };
    for (size_t seam : kSeams)
        check(seam - 3, std::min(rows, seam + 3));
    check(0, rows);
    source->Release();
}

// Past the sixteen large chunks that one directory of a column keeps, rows
// go on in the next, and every block read back is where it was written.
TEST(GrowingColumnTest, RowsGoOnPastADirectoryOfChunks)
{
    constexpr size_t kSeam = 28672 + 16 * 262144;
    const size_t rows = kSeam + 262144 + 5;
    CGrowingColumn column;
    for (size_t i = 0; i < rows; ++i)
        column.push_back(double(i));
    ASSERT_EQ(column.size(), rows);
    size_t next = kSeam - 2, blocks = 0;
    column.ForEachBlock(kSeam - 2, rows, [&](const double* block, size_t n) {
        ++blocks;
        for (size_t i = 0; i < n; ++i, ++next)
            ASSERT_EQ(block[i], double(next)) << "row " << next;
    });
    EXPECT_EQ(next, rows);
    EXPECT_EQ(blocks, 3u); // the end of one chunk, a whole one, the start of the last
}

TEST(LargeBlocks, HugePageBlocksAreAlignedWritableAndEachTheirOwn)
{
    // More blocks than are ever kept ready: those taken ahead and those made
    // on the spot alike are aligned, writable and distinct.
    std::vector<void*> blocks;
    for (int i = 0; i < 12; ++i) {
        void* block = tvmem::AllocateLargeBlock(tvmem::kHugePageBytes);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % tvmem::kHugePageBytes, 0u) << i;
        std::memset(block, i + 1, tvmem::kHugePageBytes);
        blocks.push_back(block);
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        const auto* bytes = static_cast<const unsigned char*>(blocks[i]);
        EXPECT_EQ(bytes[0], i + 1);
        EXPECT_EQ(bytes[tvmem::kHugePageBytes - 1], i + 1);
    }
    // Other sizes are plain blocks.
    void* small = tvmem::AllocateLargeBlock(4096);
    ASSERT_NE(small, nullptr);
    std::memset(small, 1, 4096);
    std::free(small);
    for (void* block : blocks)
        std::free(block);
}
