// The main frame's handling of the cross-thread message codes.
#include "RunFixture.h"

#include "platform/com/SafeArray.h"
#include "platform/threadmsg/ThreadMessage.h"
#include "platform/threadmsg/ThreadMsgGraphData.h"

#include <gtest/gtest.h>

namespace {

// Builds a graph-data message for slot index whose ChartData holds a rows-by-2 array of doubles
// with both bounds starting at 1. Column 1 holds i and column 2 holds 10*i, so for rows 3 the
// graph should receive (1,10), (2,20), (3,30).
std::unique_ptr<CThreadMsgGraphData> GraphBlock(int32_t index, int rows)
{
    auto block = std::make_unique<CThreadMsgGraphData>(index);
    // Each SAFEARRAYBOUND is {element count, lower bound}, so the first dimension has rows
    // elements from 1 and the second has 2 elements from 1.
    SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(rows), 1}, {2, 1}};
    // Tags the variant as an array of doubles, matching the VT_R8 array created on the next line.
    block->ChartData.vt = VT_ARRAY | VT_R8;
    block->ChartData.parray = SafeArrayCreate(VT_R8, 2, bounds);
    for (LONG i = 1; i <= rows; ++i) {
        const double x = i, y = 10.0 * i;
        // Indexes are {row, column}, and both start at 1 to match the lower bounds set above.
        LONG ix[2] = {i, 1}, iy[2] = {i, 2};
        SafeArrayPutElement(block->ChartData.parray, ix, &x);
        SafeArrayPutElement(block->ChartData.parray, iy, &y);
    }
    return block;
}

std::unique_ptr<CThreadMsgText> Text(const char* t) { return std::make_unique<CThreadMsgText>(t); }

class ThreadMessageHandlerTest : public ::testing::Test {
protected:
    // frame is declared before handler, so it is constructed first and is already alive when
    // handler is bound to it.
    FakeFrame frame;
    CThreadMessageHandler handler{frame};
};

} // namespace

// Each text code is sent once, and each frame list ends up holding only its own string, so no code
// writes into another code's list.
TEST_F(ThreadMessageHandlerTest, TextCodesReachTheirPlaces)
{
    EXPECT_EQ(handler.OnThreadMessage(THREADMSG_STATUS_PANE1, Text("one")), 1);
    EXPECT_EQ(handler.OnThreadMessage(THREADMSG_ADD_OPERATION_STATUS, Text("status")), 1);
    EXPECT_EQ(handler.OnThreadMessage(THREADMSG_ADD_ERROR, Text("error")), 1);
    EXPECT_EQ(handler.OnThreadMessage(THREADMSG_ADD_RESULT, Text("result")), 1);
    EXPECT_EQ(handler.OnThreadMessage(THREADMSG_STATUS_PANE2, Text("two")), 1);
    EXPECT_EQ(frame.Pane1, QStringList{"one"});
    EXPECT_EQ(frame.Status, QStringList{"status"});
    EXPECT_EQ(frame.Errors, QStringList{"error"});
    EXPECT_EQ(frame.Results, QStringList{"result"});
    EXPECT_EQ(frame.Pane2, QStringList{"two"});
}

TEST_F(ThreadMessageHandlerTest, UnknownCodesChangeNothing)
{
    // The test treats these codes as unknown; with a payload or without one, each call answers 1
    // and the frame lists stay empty.
    for (int32_t code : {0, 13, -1}) {
        EXPECT_EQ(handler.OnThreadMessage(code, Text("x")), 1);
        EXPECT_EQ(handler.OnThreadMessage(code, nullptr), 1);
    }
    EXPECT_TRUE(frame.Pane1.isEmpty() && frame.Status.isEmpty() && frame.Log.isEmpty());
}

// RESET_ALL writes a line to pane 1 and logs resets of errors, status and results in that order,
// leaving pane 2 and the graphs alone. Each single reset code then logs only its own reset.
TEST_F(ThreadMessageHandlerTest, ResetsAndMousePosition)
{
    frame.MakeGraphs(2);
    frame.Pane2 << "kept";
    frame.Status << "s";
    frame.Errors << "e";
    frame.Results << "r";
    EXPECT_EQ(handler.OnThreadMessage(THREADMSG_RESET_ALL, nullptr), 1);
    EXPECT_EQ(frame.Pane1, QStringList{"Resetting all Outout Windows"});
    EXPECT_EQ(frame.Log, QStringList({"reset errors", "reset status", "reset results"}));
    EXPECT_EQ(frame.Pane2, QStringList{"kept"});
    EXPECT_EQ(frame.Graphs.size(), 2u);

    frame.Log.clear();
    for (int32_t code : {THREADMSG_RESET_OPERATION_STATUS, THREADMSG_RESET_RESULTS, THREADMSG_RESET_ERRORS,
                         THREADMSG_RESET_GRAPHS})
        EXPECT_EQ(handler.OnThreadMessage(code, nullptr), 1);
    EXPECT_EQ(frame.Log, QStringList({"reset status", "reset results", "reset errors", "reset graphs"}));

    // The point payload is written to pane 1 as "X=-5 : Y=12", keeping the sign of the negative
    // coordinate.
    EXPECT_EQ(handler.OnThreadMessage(THREADMSG_MOUSE_POSITION, std::make_unique<CThreadMsgPoint>(-5, 12)), 1);
    EXPECT_EQ(frame.Pane1.last(), "X=-5 : Y=12");
}

TEST_F(ThreadMessageHandlerTest, GraphDataIndexChecks)
{
    // No graphs at all.
    EXPECT_EQ(handler.OnThreadMessage(THREADMSG_GRAPH_DATA, GraphBlock(0, 3)), 1);

    // With four graphs the valid indexes are 0..3, so -1 and 4 fall just outside the range and
    // reach no graph.
    frame.MakeGraphs(4);
    EXPECT_EQ(handler.OnThreadMessage(THREADMSG_GRAPH_DATA, GraphBlock(-1, 3)), 1);
    EXPECT_EQ(handler.OnThreadMessage(THREADMSG_GRAPH_DATA, GraphBlock(4, 3)), 1);
    for (auto& g : frame.Graphs)
        EXPECT_TRUE(g->Calls.empty());

    // Index 2 reaches only graph 2, which receives the array's lower bounds, its column count and
    // the three rows built by GraphBlock.
    EXPECT_EQ(handler.OnThreadMessage(THREADMSG_GRAPH_DATA, GraphBlock(2, 3)), 1);
    for (int i : {0, 1, 3})
        EXPECT_TRUE(frame.Graphs[i]->Calls.empty()) << i;
    ASSERT_EQ(frame.Graphs[2]->Received.size(), 1u);
    EXPECT_EQ(frame.Graphs[2]->Calls, std::vector<DISPID>{2});
    const ChartData& d = frame.Graphs[2]->Received[0];
    EXPECT_EQ(d.Lower1, 1);
    EXPECT_EQ(d.Lower2, 1);
    EXPECT_EQ(d.Columns, 2);
    EXPECT_EQ(d.Rows, (std::vector<std::pair<double, double>>{{1, 10}, {2, 20}, {3, 30}}));

    // An element that holds no window is skipped.
    frame.Graphs[1].reset();
    // With slot 1 emptied, a block for index 1 is still answered with 1 and changes no other
    // graph.
    EXPECT_EQ(handler.OnThreadMessage(THREADMSG_GRAPH_DATA, GraphBlock(1, 3)), 1);
    // A graph code without a graph block does nothing.
    EXPECT_EQ(handler.OnThreadMessage(THREADMSG_GRAPH_DATA, Text("x")), 1);
    // Neither the block for the empty slot nor the text payload reached graph 2, which still holds
    // its one block.
    EXPECT_EQ(frame.Graphs[2]->Received.size(), 1u);
}

// Posted messages reach the handler only once the window is registered as the main window and
// events are pumped. The two status texts arrive in the order they were posted.
TEST_F(ThreadMessageHandlerTest, PostedThroughTheMainWindow)
{
    RecordingHandler recording(frame);
    CThreadMessageWindow window(&recording);
    window.SetAsMainWindow();
    ASSERT_TRUE(PostThreadText(THREADMSG_ADD_OPERATION_STATUS, "first"));
    ASSERT_TRUE(PostThreadText(THREADMSG_ADD_OPERATION_STATUS, "second"));
    ASSERT_TRUE(PostThreadMessage(THREADMSG_MOUSE_POSITION, std::make_unique<CThreadMsgPoint>(-5, 12)));
    // Pumps events until all three codes are recorded; checking any earlier could see only some of
    // them.
    ASSERT_TRUE(PumpUntil([&] { return recording.Codes.size() == 3; }));
    EXPECT_EQ(frame.Status, QStringList({"first", "second"}));
    EXPECT_EQ(frame.Pane1, QStringList{"X=-5 : Y=12"});
}
