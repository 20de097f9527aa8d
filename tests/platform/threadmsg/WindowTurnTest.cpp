// The window tells its handler when a turn of messages is over: after every
// turn, the ones cut short by the time slice included, and after a message
// sent on the window's own thread; never in the middle of a turn.
#include "platform/threadmsg/ThreadMessage.h"
#include "platform/threadmsg/ThreadMessageWindow.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <thread>
#include <vector>

namespace {

class TurnHandler : public IThreadMessageHandler {
public:
    intptr_t OnThreadMessage(int32_t, std::unique_ptr<CThreadMsgData>) override
    {
        ++Handled;
        std::this_thread::sleep_for(Delay);
        return 1;
    }
    void OnThreadMessagesHandled() override { TurnEnds.push_back(Handled); }
    int Handled = 0;
    std::vector<int> TurnEnds; // messages handled when each turn ended
    std::chrono::milliseconds Delay{1};
};

} // namespace

TEST(WindowTurn, EveryTurnEndsWithTheHandlerToldAndNoTurnIsSplit)
{
    TurnHandler handler;
    CThreadMessageWindow window(&handler);
    window.SetAsMainWindow();
    constexpr int kPosts = 40;
    for (int i = 0; i < kPosts; ++i)
        ASSERT_TRUE(PostThreadMessage(THREADMSG_STATUS_PANE1));
    // One turn at a time: each ends with the handler told, at once.
    int turns = 0;
    while (handler.Handled < kPosts) {
        const int before = handler.Handled;
        QCoreApplication::sendPostedEvents(&window, ThreadMessageId());
        if (handler.Handled == before)
            continue;
        ++turns;
        ASSERT_EQ(handler.TurnEnds.size(), size_t(turns));
        EXPECT_EQ(handler.TurnEnds.back(), handler.Handled);
    }
    EXPECT_GT(turns, 1) << "the slice should have cut the flood into several turns";

    // A message sent on the window's own thread is a turn of its own.
    handler.Delay = std::chrono::milliseconds(0);
    EXPECT_EQ(SendThreadMessage(THREADMSG_STATUS_PANE1), 1);
    ASSERT_EQ(handler.TurnEnds.size(), size_t(turns + 1));
    EXPECT_EQ(handler.TurnEnds.back(), kPosts + 1);
}
