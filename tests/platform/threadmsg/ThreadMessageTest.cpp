// Posting and sending the cross-thread message: ordering, the bounded queue,
// a missing main window, the blocking send and ownership of the blocks.
#include "platform/threadmsg/ThreadMessage.h"
#include "platform/threadmsg/ThreadMessageWindow.h"
#include "tests/support/SpinUntil.h"

#include <gtest/gtest.h>

#include <chrono>

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

// A block that counts its live instances, so every test can see who freed it.
std::atomic<int> g_LiveBlocks{0};
class CountedBlock : public CThreadMsgData {
public:
    explicit CountedBlock(int v) : Value(v) { ++g_LiveBlocks; }
    ~CountedBlock() override { --g_LiveBlocks; }
    int Value;
};

struct Received {
    int32_t Code;
    QString Text;
    int Value;
    bool OnUiThread;
};

class RecordingHandler : public IThreadMessageHandler {
public:
    intptr_t OnThreadMessage(int32_t code, std::unique_ptr<CThreadMsgData> data) override
    {
        Received r{code, {}, -1, QThread::currentThread() == QCoreApplication::instance()->thread()};
        if (auto* t = dynamic_cast<CThreadMsgText*>(data.get()))
            r.Text = t->Text;
        if (auto* c = dynamic_cast<CountedBlock*>(data.get()))
            r.Value = c->Value;
        Messages.push_back(r);
        if (During)
            During();
        ++Handled;
        // Handling made slow on purpose, where a test needs a backlog.
        std::this_thread::sleep_for(Delay);
        return Answer;
    }
    std::vector<Received> Messages;
    std::atomic<int> Handled{0}; // read by other threads
    intptr_t Answer = 1;
    std::chrono::milliseconds Delay{0};
    std::function<void()> During; // called while a message is handled
};

void Pump() { QCoreApplication::processEvents(QEventLoop::AllEvents); QCoreApplication::sendPostedEvents(); }

using tvtest::SpinUntil;

class ThreadMessageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_LiveBlocks = 0;
        window = std::make_unique<CThreadMessageWindow>(&handler);
        window->SetAsMainWindow();
    }
    void TearDown() override
    {
        window.reset();
        EXPECT_EQ(g_LiveBlocks.load(), 0) << "a data block was leaked";
    }
    RecordingHandler handler;
    std::unique_ptr<CThreadMessageWindow> window;
};

} // namespace

TEST(ThreadMessageIdTest, NameRegisteredOnce)
{
    EXPECT_STREQ(kThreadMessageName, "TV_THREAD_MSG_111111000011");
    const QEvent::Type id = ThreadMessageId();
    EXPECT_GE(int(id), int(QEvent::User));
    EXPECT_EQ(RegisterWindowMessage(QStringLiteral("TV_THREAD_MSG_111111000011")), id);
    EXPECT_NE(RegisterWindowMessage(QStringLiteral("SomeOtherMessage")), id);
}

TEST_F(ThreadMessageTest, PostsArriveInOrderWithTheirOwnText)
{
    QString buffer = QStringLiteral("first");
    ASSERT_TRUE(PostThreadText(THREADMSG_ADD_OPERATION_STATUS, buffer));
    buffer = QStringLiteral("second"); // the sender reuses its buffer at once
    ASSERT_TRUE(PostThreadText(THREADMSG_ADD_OPERATION_STATUS, buffer));
    ASSERT_TRUE(PostThreadMessage(THREADMSG_RESET_ALL));
    EXPECT_TRUE(handler.Messages.empty()) << "a post must not be handled before the loop runs";
    EXPECT_EQ(window->PendingCount(), 3);
    Pump();
    ASSERT_EQ(handler.Messages.size(), 3u);
    EXPECT_EQ(handler.Messages[0].Text, "first");
    EXPECT_EQ(handler.Messages[1].Text, "second");
    EXPECT_EQ(handler.Messages[2].Code, THREADMSG_RESET_ALL);
    EXPECT_EQ(window->PendingCount(), 0);
}

TEST_F(ThreadMessageTest, FullQueueRefusesThePostAndFreesTheBlock)
{
    for (int i = 0; i < kThreadMessageQueueLimit; ++i)
        ASSERT_TRUE(PostThreadMessage(THREADMSG_STATUS_PANE1, std::make_unique<CountedBlock>(i)));
    EXPECT_EQ(g_LiveBlocks.load(), kThreadMessageQueueLimit);
    EXPECT_FALSE(PostThreadMessage(THREADMSG_STATUS_PANE1, std::make_unique<CountedBlock>(-1)));
    EXPECT_EQ(g_LiveBlocks.load(), kThreadMessageQueueLimit) << "the refused block must be freed by the post";
    EXPECT_EQ(window->DroppedCount(), 1);
    EXPECT_EQ(ThreadMessagesDropped(), 1);
    while (window->PendingCount() > 0)
        Pump();
    EXPECT_EQ(handler.Messages.size(), size_t(kThreadMessageQueueLimit));
    EXPECT_EQ(handler.Messages.back().Value, kThreadMessageQueueLimit - 1);
    EXPECT_EQ(g_LiveBlocks.load(), 0);
    // Room again once the window has caught up.
    EXPECT_TRUE(PostThreadMessage(THREADMSG_STATUS_PANE1, std::make_unique<CountedBlock>(7)));
    Pump();
}

TEST_F(ThreadMessageTest, AFloodIsHandledInSlicesThatLeaveTheThreadFree)
{
    handler.Delay = std::chrono::milliseconds(1);
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(PostThreadMessage(THREADMSG_STATUS_PANE1, std::make_unique<CountedBlock>(i)));
    // One turn of the loop handles a few milliseconds' worth, not all.
    QCoreApplication::sendPostedEvents(window.get(), ThreadMessageId());
    EXPECT_GT(handler.Messages.size(), 0u);
    EXPECT_LT(handler.Messages.size(), 100u);
    while (handler.Messages.size() < 100)
        Pump();
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(handler.Messages[size_t(i)].Value, i);
    EXPECT_EQ(window->PendingCount(), 0);
}

// The window looks at the blocks of the messages ahead of the one it
// handles: texts of any length (none, short, longer than what it fetches
// ahead), other blocks and none at all, mixed, each arrive whole, once and in
// order, also across the ends of the window's slices.
TEST_F(ThreadMessageTest, MixedBlocksArriveWholeInOrderPastTheLookAhead)
{
    handler.Delay = std::chrono::milliseconds(1); // several slices
    const QString texts[] = {QString(), QStringLiteral("short"), QString(1000, u'x')};
    for (int i = 0; i < 30; ++i) {
        switch (i % 4) {
        case 0:
            ASSERT_TRUE(PostThreadText(THREADMSG_ADD_OPERATION_STATUS, texts[(i / 4) % 3] + QString::number(i)));
            break;
        case 1:
            ASSERT_TRUE(PostThreadMessage(THREADMSG_STATUS_PANE1, std::make_unique<CountedBlock>(i)));
            break;
        case 2:
            ASSERT_TRUE(PostThreadMessage(THREADMSG_RESET_ALL));
            break;
        default:
            ASSERT_TRUE(PostThreadText(THREADMSG_STATUS_PANE1, texts[2]));
            break;
        }
    }
    while (handler.Messages.size() < 30)
        Pump();
    ASSERT_EQ(handler.Messages.size(), 30u);
    for (int i = 0; i < 30; ++i) {
        const Received& r = handler.Messages[size_t(i)];
        switch (i % 4) {
        case 0:
            EXPECT_EQ(r.Text, texts[(i / 4) % 3] + QString::number(i)) << i;
            break;
        case 1:
            EXPECT_EQ(r.Value, i);
            break;
        case 2:
            EXPECT_EQ(r.Code, THREADMSG_RESET_ALL);
            break;
        default:
            EXPECT_EQ(r.Text, texts[2]) << i;
            break;
        }
    }
    EXPECT_EQ(window->PendingCount(), 0);
}

TEST_F(ThreadMessageTest, NoMainWindowFailsBothWays)
{
    window.reset();
    EXPECT_FALSE(CThreadMessageWindow::HasMainWindow());
    EXPECT_FALSE(PostThreadMessage(THREADMSG_STATUS_PANE1, std::make_unique<CountedBlock>(1)));
    EXPECT_EQ(SendThreadMessage(THREADMSG_STATUS_PANE1, std::make_unique<CountedBlock>(2)), 0);
    EXPECT_EQ(g_LiveBlocks.load(), 0);
}

TEST_F(ThreadMessageTest, DestroyedWindowFreesQueuedBlocks)
{
    ASSERT_TRUE(PostThreadMessage(THREADMSG_STATUS_PANE1, std::make_unique<CountedBlock>(1)));
    EXPECT_EQ(g_LiveBlocks.load(), 1);
    window.reset();
    EXPECT_EQ(g_LiveBlocks.load(), 0);
    EXPECT_TRUE(handler.Messages.empty());
}

TEST_F(ThreadMessageTest, SendOnTheUiThreadIsHandledAtOnce)
{
    handler.Answer = 1;
    EXPECT_EQ(SendThreadMessage(THREADMSG_GRAPH_DATA, std::make_unique<CountedBlock>(5)), 1);
    ASSERT_EQ(handler.Messages.size(), 1u);
    EXPECT_EQ(handler.Messages[0].Value, 5);
    EXPECT_EQ(g_LiveBlocks.load(), 0);
}

TEST_F(ThreadMessageTest, SendFromAWorkerWaitsForTheUiThread)
{
    // The worker stays blocked until the user-interface thread has handled
    // its message: it has not returned while the handler runs, and it returns
    // the answer that only the handler knows.
    std::atomic<bool> returned{false};
    std::atomic<intptr_t> answer{-1};
    std::vector<bool> returnedDuring;
    handler.Answer = 42;
    handler.During = [&] { returnedDuring.push_back(returned.load()); };
    std::thread worker([&] {
        PostThreadText(THREADMSG_STATUS_PANE1, QStringLiteral("before"));
        answer = SendThreadMessage(THREADMSG_GRAPH_DATA, std::make_unique<CountedBlock>(3));
        returned = true;
    });
    ASSERT_TRUE(SpinUntil([&] { return window->PendingCount() > 0; }));
    while (!returned.load())
        Pump();
    worker.join();
    EXPECT_EQ(answer.load(), 42);
    EXPECT_EQ(returnedDuring, (std::vector<bool>{false, false}));
    ASSERT_EQ(handler.Messages.size(), 2u);
    EXPECT_EQ(handler.Messages[0].Text, "before");
    EXPECT_EQ(handler.Messages[1].Value, 3);
    EXPECT_TRUE(handler.Messages[1].OnUiThread);
}

TEST_F(ThreadMessageTest, SeveralSentTogetherArriveInOrderAfterEarlierPosts)
{
    // The call returns once the window has handled the last of them.
    std::atomic<bool> returned{false};
    std::atomic<int> handledAtReturn{-1};
    std::thread worker([&] {
        PostThreadText(THREADMSG_STATUS_PANE1, QStringLiteral("before"));
        std::vector<std::unique_ptr<CThreadMsgData>> blocks;
        for (int i = 0; i < 4; ++i)
            blocks.push_back(std::make_unique<CountedBlock>(i));
        SendThreadMessages(THREADMSG_GRAPH_DATA, std::move(blocks));
        handledAtReturn = handler.Handled.load();
        returned = true;
    });
    ASSERT_TRUE(SpinUntil([&] { return window->PendingCount() > 0; }));
    while (!returned.load())
        Pump();
    worker.join();
    EXPECT_EQ(handledAtReturn.load(), 5);
    ASSERT_EQ(handler.Messages.size(), 5u);
    EXPECT_EQ(handler.Messages[0].Text, "before");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(handler.Messages[size_t(i) + 1].Value, i);
    EXPECT_EQ(g_LiveBlocks.load(), 0);
}

TEST_F(ThreadMessageTest, SenderIsReleasedWhenTheWindowGoesAway)
{
    // The worker's batch goes to the window with its send, in one hand-over:
    // once the post is counted, the sent message waits in the window's queue.
    std::atomic<intptr_t> answer{-1};
    std::thread worker([&] {
        CThreadMessageBatch batch;
        PostThreadMessage(THREADMSG_STATUS_PANE1, std::make_unique<CountedBlock>(1));
        answer = SendThreadMessage(THREADMSG_GRAPH_DATA, std::make_unique<CountedBlock>(3));
    });
    ASSERT_TRUE(SpinUntil([&] { return window->PendingCount() > 0; }));
    window.reset();
    worker.join();
    EXPECT_EQ(answer.load(), 0);
    EXPECT_TRUE(handler.Messages.empty());
}

TEST_F(ThreadMessageTest, ABatchHoldsPostsUntilItIsHandedOverAndKeepsTheOrder)
{
    // An age no slow machine reaches here: only the hand-overs named below count.
    struct AgeScope {
        std::chrono::steady_clock::duration age = CThreadMessageBatch::SetMaxAge(std::chrono::seconds(30));
        ~AgeScope() { CThreadMessageBatch::SetMaxAge(age); }
    } ageScope;
    // Posted while a batch is open: nothing reaches the window until the
    // batch is handed over, then everything in order.
    {
        CThreadMessageBatch batch;
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(PostThreadMessage(THREADMSG_STATUS_PANE1, std::make_unique<CountedBlock>(i)));
        EXPECT_EQ(window->PendingCount(), 0);
        CThreadMessageBatch::Flush();
        EXPECT_EQ(window->PendingCount(), 3);
        ASSERT_TRUE(PostThreadMessage(THREADMSG_STATUS_PANE1, std::make_unique<CountedBlock>(3)));
        EXPECT_EQ(window->PendingCount(), 3);
    } // closing the batch hands over the rest
    EXPECT_EQ(window->PendingCount(), 4);
    Pump();
    ASSERT_EQ(handler.Messages.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(handler.Messages[size_t(i)].Value, i);
    handler.Messages.clear();

    // A worker's batch goes ahead of what it sends, in the same hand-over.
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        CThreadMessageBatch batch;
        PostThreadMessage(THREADMSG_STATUS_PANE1, std::make_unique<CountedBlock>(10));
        PostThreadMessage(THREADMSG_ADD_OPERATION_STATUS, std::make_unique<CountedBlock>(11));
        std::vector<std::unique_ptr<CThreadMsgData>> blocks;
        blocks.push_back(std::make_unique<CountedBlock>(12));
        blocks.push_back(std::make_unique<CountedBlock>(13));
        SendThreadMessages(THREADMSG_GRAPH_DATA, std::move(blocks));
        SendThreadMessage(THREADMSG_GRAPH_DATA, std::make_unique<CountedBlock>(14));
        PostThreadMessage(THREADMSG_STATUS_PANE1, std::make_unique<CountedBlock>(15));
        returned = true;
    });
    while (!returned.load())
        Pump();
    worker.join();
    Pump();
    ASSERT_EQ(handler.Messages.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(handler.Messages[size_t(i)].Value, 10 + i);
}

TEST_F(ThreadMessageTest, ABatchHandsOverWhenFullOrOldAndMeetsAFullQueueOrNoWindowThen)
{
    {
        // An age no slow machine reaches while posting: only the count and the
        // check after the wait below hand over.
        const auto age = CThreadMessageBatch::SetMaxAge(std::chrono::milliseconds(300));
        CThreadMessageBatch batch;
        // 256 messages make a hand-over by themselves.
        for (int i = 0; i < 256; ++i)
            PostThreadMessage(THREADMSG_STATUS_PANE1, std::make_unique<CountedBlock>(i));
        EXPECT_EQ(window->PendingCount(), 256);
        // One that has waited its time goes with the next check.
        PostThreadMessage(THREADMSG_STATUS_PANE1, std::make_unique<CountedBlock>(256));
        CThreadMessageBatch::FlushIfDue();
        EXPECT_EQ(window->PendingCount(), 256);
        // With the usual age it goes once a check finds it older than that.
        CThreadMessageBatch::SetMaxAge(age);
        EXPECT_TRUE(SpinUntil([&] {
            CThreadMessageBatch::FlushIfDue();
            return window->PendingCount() == 257;
        }));
    }
    while (window->PendingCount() > 0)
        Pump();
    handler.Messages.clear();

    // The bounded queue is met at the hand-over: what does not fit is freed
    // and counted as refused.
    for (int i = 0; i < kThreadMessageQueueLimit - 2; ++i)
        ASSERT_TRUE(PostThreadMessage(THREADMSG_STATUS_PANE1, std::make_unique<CountedBlock>(i)));
    {
        CThreadMessageBatch batch;
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(PostThreadMessage(THREADMSG_STATUS_PANE1, std::make_unique<CountedBlock>(-i)));
    }
    EXPECT_EQ(window->PendingCount(), kThreadMessageQueueLimit);
    EXPECT_EQ(window->DroppedCount(), 3);
    EXPECT_EQ(g_LiveBlocks.load(), kThreadMessageQueueLimit);
    while (window->PendingCount() > 0)
        Pump();

    // No window at the hand-over: the blocks are freed there.
    window.reset();
    {
        CThreadMessageBatch batch;
        EXPECT_TRUE(PostThreadMessage(THREADMSG_STATUS_PANE1, std::make_unique<CountedBlock>(1)));
        EXPECT_EQ(g_LiveBlocks.load(), 1);
    }
    EXPECT_EQ(g_LiveBlocks.load(), 0);
}

TEST_F(ThreadMessageTest, AHandOverReturnsAtOnceAndArrivesInOrderBehindTheBatch)
{
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        CThreadMessageBatch batch;
        PostThreadMessage(THREADMSG_STATUS_PANE1, std::make_unique<CountedBlock>(0));
        std::vector<std::unique_ptr<CThreadMsgData>> blocks;
        for (int i = 1; i <= 4; ++i)
            blocks.push_back(std::make_unique<CountedBlock>(i));
        EXPECT_TRUE(HandOverThreadMessages(THREADMSG_GRAPH_DATA, std::move(blocks)));
        PostThreadMessage(THREADMSG_STATUS_PANE1, std::make_unique<CountedBlock>(5));
        returned = true;
    });
    // Nothing handles messages on this thread meanwhile, yet the worker goes on.
    worker.join();
    EXPECT_TRUE(returned.load());
    EXPECT_TRUE(handler.Messages.empty());
    while (handler.Messages.size() < 6)
        Pump();
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(handler.Messages[size_t(i)].Value, i);
        EXPECT_EQ(handler.Messages[size_t(i)].Code, i == 0 || i == 5 ? THREADMSG_STATUS_PANE1 : THREADMSG_GRAPH_DATA);
        EXPECT_TRUE(handler.Messages[size_t(i)].OnUiThread);
    }
    EXPECT_EQ(window->PendingCount(), 0) << "handed-over messages take no place among the posts";

    // On the window's own thread they are handled at once; with no window the blocks are freed.
    std::vector<std::unique_ptr<CThreadMsgData>> blocks;
    blocks.push_back(std::make_unique<CountedBlock>(6));
    EXPECT_TRUE(HandOverThreadMessages(THREADMSG_GRAPH_DATA, std::move(blocks)));
    EXPECT_EQ(handler.Messages.back().Value, 6);
    window.reset();
    blocks.clear();
    blocks.push_back(std::make_unique<CountedBlock>(7));
    EXPECT_FALSE(HandOverThreadMessages(THREADMSG_GRAPH_DATA, std::move(blocks)));
    EXPECT_EQ(g_LiveBlocks.load(), 0);
    WaitForHandOvers(); // nothing left to wait for
}

TEST_F(ThreadMessageTest, AHandOverFarAheadOfTheWindowWaitsForItAndLosesNothing)
{
    // More than the bound, with batched posts in between, while this thread
    // handles nothing: the worker stops at the bound and goes on only as the
    // window catches up; every message arrives, in order.
    constexpr int kCount = 3000;
    std::atomic<int> handed{0};
    std::atomic<bool> drained{false};
    std::thread worker([&] {
        CThreadMessageBatch batch;
        for (int i = 0; i < kCount; ++i) {
            PostThreadMessage(THREADMSG_STATUS_PANE1, std::make_unique<CountedBlock>(-1));
            std::vector<std::unique_ptr<CThreadMsgData>> blocks;
            blocks.push_back(std::make_unique<CountedBlock>(i));
            HandOverThreadMessages(THREADMSG_GRAPH_DATA, std::move(blocks));
            ++handed;
        }
        WaitForHandOvers();
        drained = true;
    });
    // The hand-over that finds the bound reached first hands over the batch,
    // with the post after the bound's worth: once that post is counted the
    // worker waits, and nothing here lets it go on.
    const int bound = int(kThreadHandOverLimit);
    ASSERT_TRUE(SpinUntil([&] { return window->PendingCount() >= bound + 1; }));
    EXPECT_EQ(window->PendingCount(), bound + 1);
    EXPECT_EQ(handed.load(), bound) << "the hand-over must stop at its bound";
    EXPECT_EQ(window->DroppedCount(), 0);
    while (!drained.load())
        Pump();
    worker.join();
    EXPECT_EQ(window->DroppedCount(), 0) << "posts between hand-overs never meet a full queue";
    int next = 0;
    size_t posts = 0;
    for (const Received& r : handler.Messages) {
        if (r.Code == THREADMSG_STATUS_PANE1) {
            ++posts;
            continue;
        }
        ASSERT_EQ(r.Value, next) << "a hand-over lost or out of order";
        ++next;
    }
    EXPECT_EQ(next, kCount);
    // All hand-overs were handled when the wait ended; the last posts may still wait.
    while (posts < size_t(kCount)) {
        Pump();
        posts = size_t(std::count_if(handler.Messages.begin(), handler.Messages.end(),
                                     [](const Received& r) { return r.Code == THREADMSG_STATUS_PANE1; }));
    }
}

TEST_F(ThreadMessageTest, AWorkerHeldAtTheBoundGoesOnOnceAnEighthIsHandled)
{
    // The window, back from a paint, gets through the backlog faster than a
    // worker adds to it: the worker goes on as soon as the window has made
    // some room rather than when half the backlog is gone.
    const int bound = int(kThreadHandOverLimit);
    std::atomic<int> handed{0};
    std::thread worker([&] {
        for (int i = 0; i < bound + 10; ++i) {
            std::vector<std::unique_ptr<CThreadMsgData>> blocks;
            blocks.push_back(std::make_unique<CountedBlock>(i));
            HandOverThreadMessages(THREADMSG_GRAPH_DATA, std::move(blocks));
            ++handed;
        }
        WaitForHandOvers();
    });
    ASSERT_TRUE(SpinUntil([&] { return handed.load() == bound; }));
    int seen = 0;
    bool wentOn = false;
    handler.During = [&] {
        // Called while a message is handled: those before it are done.
        ++seen;
        if (seen == bound / 8) {
            EXPECT_EQ(handed.load(), bound) << "went on before an eighth was handled";
        }
        if (seen == bound / 8 + 1)
            wentOn = SpinUntil([&] { return handed.load() > bound; }, 10000);
    };
    while (handler.Handled.load() < bound + 10)
        Pump();
    worker.join();
    EXPECT_TRUE(wentOn) << "the worker still waited with an eighth handled";
}

TEST_F(ThreadMessageTest, AWaitForHandOversEndsWhenTheWindowGoesAway)
{
    // A post in the same batch shows when the hand-over has reached the
    // window: from then on, with nothing handled here, the wait cannot end.
    std::atomic<bool> waited{false};
    std::thread worker([&] {
        CThreadMessageBatch batch;
        PostThreadMessage(THREADMSG_STATUS_PANE1, std::make_unique<CountedBlock>(0));
        std::vector<std::unique_ptr<CThreadMsgData>> blocks;
        blocks.push_back(std::make_unique<CountedBlock>(1));
        HandOverThreadMessages(THREADMSG_GRAPH_DATA, std::move(blocks));
        WaitForHandOvers();
        waited = true;
    });
    ASSERT_TRUE(SpinUntil([&] { return window->PendingCount() > 0; }));
    EXPECT_FALSE(waited.load());
    window.reset(); // the message is discarded unhandled: the wait is over
    worker.join();
    EXPECT_TRUE(waited.load());
    EXPECT_TRUE(handler.Messages.empty());
}
