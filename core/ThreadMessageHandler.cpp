#include "core/ThreadMessageHandler.h"

#include "platform/threadmsg/RunMemory.h"
#include "platform/threadmsg/ThreadMessage.h"
#include "platform/threadmsg/ThreadMsgGraphData.h"

intptr_t CThreadMessageHandler::OnThreadMessage(int32_t code, std::unique_ptr<CThreadMsgData> data)
{
    // A missing or foreign block counts as no text.
    const QString* text = data ? data->TextOrNull() : nullptr;
    try {
        Handle(code, text, data.get());
    } catch (const std::bad_alloc&) {
        // A list or a graph that can't take what a run hands it: the run
        // ends at its next step, and the program goes on without the text.
        tvmem::RunMemory().MarkOutOfMemory();
    }
    // The block (and for graph data its VARIANT) is freed before the answer.
    data.reset();
    return 1;
}

void CThreadMessageHandler::Handle(int32_t code, const QString* text, CThreadMsgData* data)
{
    switch (code) {
    case THREADMSG_STATUS_PANE1:
        if (text)
            m_Frame.SetStatusbarMessage(*text);
        break;
    case THREADMSG_ADD_OPERATION_STATUS:
        if (text)
            m_Frame.AddOperationStatus(*text);
        break;
    case THREADMSG_ADD_ERROR:
        if (text)
            m_Frame.AddError(*text);
        break;
    case THREADMSG_ADD_RESULT:
        if (text)
            m_Frame.AddResult(*text);
        break;
    case THREADMSG_RESET_ALL:
        m_Frame.SetStatusbarMessage(ResettingAllOutputWindowsText());
        m_Frame.ResetErrors();
        m_Frame.ResetOperationStatus();
        m_Frame.ResetResults();
        break;
    case THREADMSG_MOUSE_POSITION:
        if (auto* point = dynamic_cast<CThreadMsgPoint*>(data))
            m_Frame.ShowMousePosition(point->x, point->y);
        break;
    case THREADMSG_GRAPH_DATA:
        PassGraphData(data);
        break;
    case THREADMSG_RESET_OPERATION_STATUS:
        m_Frame.ResetOperationStatus();
        break;
    case THREADMSG_RESET_GRAPHS:
        m_Frame.ResetGraphs();
        break;
    case THREADMSG_RESET_RESULTS:
        m_Frame.ResetResults();
        break;
    case THREADMSG_RESET_ERRORS:
        m_Frame.ResetErrors();
        break;
    case THREADMSG_STATUS_PANE2:
        if (text)
            m_Frame.Set2ndStatusbarMessage(*text);
        break;
    default:
        break;
    }
}

void CThreadMessageHandler::PassGraphData(CThreadMsgData* data)
{
    auto* graph = dynamic_cast<CThreadMsgGraphData*>(data);
    if (!graph)
        return;
    const int32_t index = graph->GraphIndex;
    if (index < 0 || index >= m_Frame.GetGraphCount())
        return;
    IDispatch* control = m_Frame.GetGraphDispatch(index);
    if (!control)
        return;
    VARIANTARG arg = graph->ChartData; // the control reads it; the block keeps ownership
    DISPPARAMS params{&arg, nullptr, 1, 0};
    control->Invoke(DISPID_SET2DCHARTDATA, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr,
                    nullptr, nullptr);
}
