// The cross-thread message as the real frame handles it.
#include "FrameFixture.h"

#include "platform/ribbon/CommandIds.h"
#include "graphs/GraphCtrl2d.h"
#include "platform/chartkit/ChartCtrl.h"
#include "platform/threadmsg/ThreadMessage.h"
#include "platform/threadmsg/ThreadMsgGraphData.h"

#include <QDockWidget>
#include <QLabel>
#include "shell/OutputWnd.h"

#include <atomic>
#include <thread>

namespace {

// Each test starts from a frame built by Make(), so the status panes hold their starting texts
// ("Pane 1", "Pane 2") until a message changes them.
class FrameThreadMessageTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        Make();
    }
    QString Pane(int i) { return frame->StatusPane(i)->text(); }
    // Posted messages are only handled when the event loop runs, so each check on the panes after
    // a post comes after this.
    void Flush() { QCoreApplication::processEvents(); }
};

TEST_F(FrameThreadMessageTest, TextsAndMousePositionReachTheStatusBar)
{
    // Both texts are queued here; neither pane changes until Flush() runs.
    ASSERT_TRUE(PostThreadText(THREADMSG_STATUS_PANE1, "Plotted 10 points"));
    ASSERT_TRUE(PostThreadText(THREADMSG_STATUS_PANE2, "second pane"));
    Flush();
    EXPECT_EQ(Pane(1), "Plotted 10 points");
    EXPECT_EQ(Pane(2), "second pane");

    // The mouse position takes over pane 1 in the form "X=<x> : Y=<y>". For (-5, 12) that gives
    // "X=-5 : Y=12", and pane 2 keeps its text.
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
        // A send waits for the frame to handle the message and returns its answer, 1 here. The
        // worker therefore needs the main thread to keep running events.
        EXPECT_EQ(SendThreadText(THREADMSG_ADD_ERROR, "bad value"), 1);
        PostThreadText(THREADMSG_ADD_RESULT, "n = 1.33");
        PostThreadText(THREADMSG_STATUS_PANE2, "kept");
    });
    // The loop runs events in waits of up to 50 ms until "kept" shows. That text comes from the
    // worker's last message, and without the loop the send above would never be answered.
    while (Pane(2) != "kept")
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    worker.join();
    // Handles anything still queued once the worker has finished.
    Flush();

    COutputWnd* output = frame->GetOutputPane();
    ASSERT_TRUE(output);
    // Returns the last n lines, or all of them when the list is shorter. For 5 lines and n = 2 it
    // reads indexes 3 and 4, and std::max keeps the start at 0.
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

    // Sent from the main thread, the reset is handled right away, so the checks after it need no
    // Flush().
    EXPECT_EQ(SendThreadMessage(THREADMSG_RESET_ALL), 1);
    EXPECT_EQ(Pane(1), "Resetting all Outout Windows");
    EXPECT_EQ(Pane(2), "kept");
    for (COutputList* list : lists)
        EXPECT_EQ(list->GetCount(), 0);
}

TEST_F(FrameThreadMessageTest, UnknownCodesChangeNothingAndAreAnswered)
{
    // Codes the frame does not know still get the answer 1, and their text reaches no pane.
    for (int code : {0, 13}) {
        EXPECT_EQ(SendThreadMessage(code, std::make_unique<CThreadMsgText>("ignored")), 1);
    }
    EXPECT_EQ(Pane(1), "Pane 1");
    EXPECT_EQ(Pane(2), "Pane 2");
    // Graph data for an index outside the graph array calls nothing.
    EXPECT_EQ(SendThreadMessage(THREADMSG_GRAPH_DATA), 1);
    // GRAPH_DATA is sent with no payload both before and after the four graphs exist, and both
    // times it is answered without touching them.
    ASSERT_TRUE(frame->CreateGraphs(4, 0));
    EXPECT_EQ(frame->GetGraphCount(), 4);
    EXPECT_EQ(SendThreadMessage(THREADMSG_GRAPH_DATA), 1);
    // Code 9 destroys the hosted graphs.
    EXPECT_EQ(SendThreadMessage(THREADMSG_RESET_GRAPHS), 1);
    EXPECT_EQ(frame->GetGraphCount(), 0);
}

// A block of code 7: the graph index and `rows` points.
std::unique_ptr<CThreadMsgGraphData> GraphData(int32_t index, int rows)
{
    auto block = std::make_unique<CThreadMsgGraphData>(index);
    // Each bound is {element count, lower bound}, so this is a rows × 2 array indexed from 1.
    SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(rows), 1}, {2, 1}};
    SAFEARRAY* sa = SafeArrayCreate(VT_R8, 2, bounds);
    for (LONG r = 1; r <= rows; ++r)
        for (LONG c = 1; c <= 2; ++c) {
            const LONG at[2] = {r, c};
            // Column 1 holds r and column 2 holds r/2. For 20 rows that is (1, 0.5) up to (20,
            // 10).
            double v = c == 1 ? r : r * 0.5;
            SafeArrayPutElement(sa, at, &v);
        }
    // The array is not destroyed here; it leaves inside the block's variant.
    block->ChartData.vt = VT_ARRAY | VT_R8;
    block->ChartData.parray = sa;
    return block;
}

TEST_F(FrameThreadMessageTest, ListCodesAndGraphDataReachTheOutputPane)
{
    // The 2-D graph control's class object, as the server registers it.
    static const bool registered = [] {
        DWORD cookie = 0;
        // Being a static, the class object is registered once per process, however many times the
        // test runs.
        return SUCCEEDED(CGraphCtrl2d::RegisterClassObject(&cookie));
    }();
    ASSERT_TRUE(registered);
    COutputWnd* output = frame->GetOutputPane();
    ASSERT_TRUE(output);
    ASSERT_TRUE(frame->CreateGraphs(4, 0));
    const auto points = [&](int i) {
        CChartCtrl* chart = output->GetGraph(i)->findChild<CChartCtrl*>();
        // -1 means no chart or no series was found, which keeps that case apart from a series with
        // 0 points.
        return chart && chart->GetFirstSerie() ? int(chart->GetFirstSerie()->GetPointsCount()) : -1;
    };
    // Sent from a worker, as the run sends its graph data: only the third
    // graph takes the points; indexes outside the array call no graph.
    std::atomic<bool> done = false;
    std::thread worker([&done] {
        // Only 2 is inside the four graphs (0–3); 4 and -1 are outside.
        for (int32_t index : {2, 4, -1})
            EXPECT_EQ(SendThreadMessage(THREADMSG_GRAPH_DATA, GraphData(index, 20)), 1) << index;
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    worker.join();
    // Only graph 2 takes the 20 points.
    EXPECT_EQ((QList<int>{points(0), points(1), points(2), points(3)}), (QList<int>{0, 0, 20, 0}));

    // Each reset code empties its own list only.
    struct Case {
        int code;
        COutputList* emptied;
    };
    const Case cases[] = {
        {THREADMSG_RESET_OPERATION_STATUS, output->GetStatusList()},
        {THREADMSG_RESET_RESULTS, output->GetResultList()},
        {THREADMSG_RESET_ERRORS, output->GetErrorList()},
    };
    const QList<COutputList*> lists = {output->GetStatusList(), output->GetErrorList(), output->GetResultList()};
    for (const Case& c : cases) {
        // All three lists are refilled first, so each case sees one list empty and the other two
        // not.
        EXPECT_EQ(SendThreadText(THREADMSG_ADD_OPERATION_STATUS, "status"), 1);
        EXPECT_EQ(SendThreadText(THREADMSG_ADD_ERROR, "error"), 1);
        EXPECT_EQ(SendThreadText(THREADMSG_ADD_RESULT, "result"), 1);
        EXPECT_EQ(SendThreadMessage(c.code), 1);
        for (COutputList* list : lists)
            EXPECT_EQ(list->GetCount() == 0, list == c.emptied) << c.code;
    }
    EXPECT_EQ(frame->GetGraphCount(), 4); // none of them touches the graphs
}

} // namespace
