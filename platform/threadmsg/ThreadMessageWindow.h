#pragma once
// The receiving end of the cross-thread message: a QObject living on the
// user-interface thread that the main frame creates and installs as the
// application's main window. It hands every message to its handler on its own
// thread, in the order they came, a few milliseconds' worth per turn of the
// event loop, and counts the posted messages still waiting, so that a flood
// of posts (a run with no pause) fails instead of exhausting memory or
// holding the thread.

#include "platform/threadmsg/ThreadMsgData.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <vector>

class IThreadMessageHandler {
public:
    virtual ~IThreadMessageHandler() = default;
    // Handles one message on the user-interface thread; the handler owns the
    // block (may be null) and frees it before it returns. The result is the
    // message's answer.
    virtual intptr_t OnThreadMessage(int32_t code, std::unique_ptr<CThreadMsgData> data) = 0;
    // Called after the messages of one turn of the window (or a message sent
    // on the window's own thread) were handled, before the thread goes on to
    // anything else: what only the last of many messages decides (a status
    // pane's text) can be shown once per turn rather than once per message.
    virtual void OnThreadMessagesHandled() {}
};

class CThreadMessageWindow : public QObject {
    Q_OBJECT
public:
    // The handler is not owned and must outlive the window.
    explicit CThreadMessageWindow(IThreadMessageHandler* handler, QObject* parent = nullptr);
    ~CThreadMessageWindow() override;

    // Makes this window the target of PostThreadMessage/SendThreadMessage;
    // destroying it clears the target again.
    void SetAsMainWindow();
    static bool HasMainWindow();

    // Posted messages not yet handled.
    int PendingCount() const;
    // Posts refused because the queue was full, since the window was made.
    long DroppedCount() const;

    bool event(QEvent* e) override;

    struct Shared;

private:
    friend bool PostThreadMessage(int32_t, std::unique_ptr<CThreadMsgData>);
    friend intptr_t SendThreadMessage(int32_t, std::unique_ptr<CThreadMsgData>);
    friend void SendThreadMessages(int32_t, std::vector<std::unique_ptr<CThreadMsgData>>);
    friend bool HandOverThreadMessages(int32_t, std::vector<std::unique_ptr<CThreadMsgData>>);
    friend class CThreadMessageBatch;
    friend void NudgeThreadMessageWindow();

    IThreadMessageHandler* m_pHandler;
    std::shared_ptr<Shared> m_Shared;
};
