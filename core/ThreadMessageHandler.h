#pragma once
// The main frame's handling of the cross-thread message: turns the twelve
// codes into status-bar texts, list lines, resets and graph data on the frame
// given, always answers 1, and frees each message's block before answering.

#include "core/FrameReports.h"
#include "platform/threadmsg/ThreadMessageWindow.h"

// DISPID of the 2-D graph control's Set2dChartData.
inline constexpr DISPID DISPID_SET2DCHARTDATA = 2;

class CThreadMessageHandler : public IThreadMessageHandler {
public:
    // The frame is not owned and must outlive the handler.
    explicit CThreadMessageHandler(IFrameReports& frame) : m_Frame(frame) {}

    intptr_t OnThreadMessage(int32_t code, std::unique_ptr<CThreadMsgData> data) override;

private:
    void PassGraphData(CThreadMsgData* data);
    void Handle(int32_t code, const QString* text, CThreadMsgData* data);

    IFrameReports& m_Frame;
};
