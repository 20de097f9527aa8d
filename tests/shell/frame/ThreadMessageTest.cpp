// The cross-thread message as the real frame handles it.
#include "FrameFixture.h"

#include "platform/ribbon/CommandIds.h"
#include "platform/threadmsg/ThreadMessage.h"

#include <QDockWidget>
#include <QLabel>
#include "shell/OutputWnd.h"

#include <thread>

namespace {

class FrameThreadMessageTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        Make();
    }
    QString Pane(int i) { return frame->StatusPane(i)->text(); }
    void Flush() { QCoreApplication::processEvents(); }
};

TEST_F(FrameThreadMessageTest, TextsAndMousePositionReachTheStatusBar)
{
    ASSERT_TRUE(PostThreadText(THREADMSG_STATUS_PANE1, "Plotted 10 points"));
    ASSERT_TRUE(PostThreadText(THREADMSG_STATUS_PANE2, "second pane"));
    Flush();
    EXPECT_EQ(Pane(1), "Plotted 10 points");
    EXPECT_EQ(Pane(2), "second pane");

    ASSERT_TRUE(PostThreadMessage(THREADMSG_MOUSE_POSITION, std::make_unique<CThreadMsgPoint>(-5, 12)));
    Flush();
    EXPECT_EQ(Pane(1), "X=-5 : Y=12");
    EXPECT_EQ(Pane(2), "second pane");
}

TEST_F(FrameThreadMessageTest, ResetAllEmptiesTheListsAndLeavesPaneTwo)
{
    // From a worker, as a run reports.
    std::thread worker([] {
        PostThreadText(THREADMSG_ADD_OPERATION_STATUS, "step 1");
        PostThreadText(THREADMSG_ADD_OPERATION_STATUS, "step 2");
        EXPECT_EQ(SendThreadText(THREADMSG_ADD_ERROR, "bad value"), 1);
        PostThreadText(THREADMSG_ADD_RESULT, "n = 1.33");
        PostThreadText(THREADMSG_STATUS_PANE2, "kept");
    });
    while (Pane(2) != "kept")
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    worker.join();
    Flush();

    COutputWnd* output = frame->GetOutputPane();
    ASSERT_TRUE(output);
    const auto tail = [](COutputList* list, int n) {
        QStringList lines;
        for (int i = std::max(0, list->GetCount() - n); i < list->GetCount(); ++i)
            lines << list->GetText(i);
        return lines;
    };
    EXPECT_EQ(tail(output->GetStatusList(), 2), (QStringList{"step 1", "step 2"}));
    EXPECT_EQ(tail(output->GetErrorList(), 1), QStringList{"bad value"});
    EXPECT_EQ(tail(output->GetResultList(), 1), QStringList{"n = 1.33"});
    const QList<COutputList*> lists = {output->GetStatusList(), output->GetErrorList(), output->GetResultList()};

    EXPECT_EQ(SendThreadMessage(THREADMSG_RESET_ALL), 1);
    EXPECT_EQ(Pane(1), "Resetting all Outout Windows");
    EXPECT_EQ(Pane(2), "kept");
    for (COutputList* list : lists)
        EXPECT_EQ(list->GetCount(), 0);
}

TEST_F(FrameThreadMessageTest, UnknownCodesChangeNothingAndAreAnswered)
{
    for (int code : {0, 13}) {
        EXPECT_EQ(SendThreadMessage(code, std::make_unique<CThreadMsgText>("ignored")), 1);
    }
    EXPECT_EQ(Pane(1), "Pane 1");
    EXPECT_EQ(Pane(2), "Pane 2");
    // Graph data for an index outside the graph array calls nothing.
    EXPECT_EQ(SendThreadMessage(THREADMSG_GRAPH_DATA), 1);
    ASSERT_TRUE(frame->CreateGraphs(4, 0));
    EXPECT_EQ(frame->GetGraphCount(), 4);
    EXPECT_EQ(SendThreadMessage(THREADMSG_GRAPH_DATA), 1);
    // Code 9 destroys the hosted graphs.
    EXPECT_EQ(SendThreadMessage(THREADMSG_RESET_GRAPHS), 1);
    EXPECT_EQ(frame->GetGraphCount(), 0);
}

} // namespace
