#pragma once
// The registered cross-thread message through which the simulation worker,
// the simulation view and the automation objects report to the main frame.
// A message is a command code plus an owned data block; it is posted (queued,
// bounded like the window system's queue) or sent (the sender waits until the
// frame has handled it) to the application's main window, the one
// CThreadMessageWindow installed as such.

#include "platform/threadmsg/ThreadMsgData.h"

#include <QEvent>
#include <QString>

#include <cstdint>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QObject;

// Command codes carried in wParam.
enum : int32_t {
    THREADMSG_STATUS_PANE1 = 1,
    THREADMSG_ADD_OPERATION_STATUS = 2,
    THREADMSG_ADD_ERROR = 3,
    THREADMSG_ADD_RESULT = 4,
    THREADMSG_RESET_ALL = 5,
    THREADMSG_MOUSE_POSITION = 6,
    THREADMSG_GRAPH_DATA = 7,
    THREADMSG_RESET_OPERATION_STATUS = 8,
    THREADMSG_RESET_GRAPHS = 9,
    THREADMSG_RESET_RESULTS = 10,
    THREADMSG_RESET_ERRORS = 11,
    THREADMSG_STATUS_PANE2 = 12,
};

// The name under which the message is registered.
inline constexpr char kThreadMessageName[] = "TV_THREAD_MSG_111111000011";

// How many posted messages may wait for the main window at once.
inline constexpr int kThreadMessageQueueLimit = 10000;
// How many handed-over messages may wait for the window before the sender
// waits (HandOverThreadMessages). A run falls behind by up to 1,600 of them
// (400 graph updates of four, 4,000 steps) while the window paints; the step
// reports it posts meanwhile (two a step) still fit into the queue of posts.
inline constexpr long kThreadHandOverLimit = 1600;

// Registers a message name once per process: every call with the same name
// gives the same event type.
QEvent::Type RegisterWindowMessage(const QString& name);

// The id of the cross-thread message (registered on first use).
QEvent::Type ThreadMessageId();

// Queues the message for the main window and returns at once. Fails (false)
// when there is no main window or its queue is full; the block is then freed
// here, so the caller never has to keep or free it. While the calling thread
// has a batch open (CThreadMessageBatch), the message waits in the batch and
// the post answers true; the window's absence or a full queue is then met
// when the batch is handed over, and the block freed there.
bool PostThreadMessage(int32_t code, std::unique_ptr<CThreadMsgData> data = {});

// Posts of a thread that reports at a high rate, handed to the window in
// batches: a thread that has one open queues its posts in a list of its own
// and hands the list over in one go (one lock and at most one wake of the
// window) when it sends a message (the batch goes first, so the window sees
// every message in the order it was posted or sent), when the batch holds
// 256 messages or its oldest message has waited a millisecond (checked now
// and then as it posts, and by FlushIfDue), when Flush is called and when
// the batch closes. A thread that
// is about to wait for anything but a sent message calls Flush first.
class CThreadMessageBatch {
public:
    CThreadMessageBatch();
    ~CThreadMessageBatch();
    CThreadMessageBatch(const CThreadMessageBatch&) = delete;
    CThreadMessageBatch& operator=(const CThreadMessageBatch&) = delete;
    // Hands the calling thread's waiting posts to the window now.
    static void Flush();
    // Hands them over when the oldest has waited a millisecond: a thread that
    // may stop posting for a while calls this now and then.
    static void FlushIfDue();
    // How long a post may wait before its batch is handed over (a millisecond
    // unless changed, e.g. by a test that must not depend on the machine's
    // speed); answers the age it replaces.
    static std::chrono::steady_clock::duration SetMaxAge(std::chrono::steady_clock::duration age);
};

// Posts to the main window refused because its queue was full (0 without one).
long ThreadMessagesDropped();

// Hands the message to the main window and waits until the window has
// handled it; called on the window's own thread it is handled directly.
// Returns the window's answer, 0 when there is no main window (the block is
// freed either way).
intptr_t SendThreadMessage(int32_t code, std::unique_ptr<CThreadMsgData> data = {});

// Sends one message per block, in order, handing them over together: the
// window handles them one after the other in one go, and the call returns
// once it has handled the last (each block is freed either way). A sender of
// several messages in a row thus waits for one turn of the window's thread
// rather than one per message.
void SendThreadMessages(int32_t code, std::vector<std::unique_ptr<CThreadMsgData>> blocks);

// Hands one message per block to the main window, in order and behind the
// calling thread's waiting posts, and returns without waiting for the window
// to handle them; the window handles them as it handles sent ones and frees
// each block. The hand-over is bounded: while kThreadHandOverLimit handed-over
// messages wait for the window, the caller sleeps until it has handled an
// eighth of them, so a
// thread that reports faster than the window can take them never runs far
// ahead of it. False when there is no main window (the blocks are freed).
// Called on the window's own thread, the messages are handled at once.
bool HandOverThreadMessages(int32_t code, std::vector<std::unique_ptr<CThreadMsgData>> blocks);

// Hands the calling thread's waiting posts over and sleeps until the window
// has handled (or, going away, discarded) every message handed over so far.
void WaitForHandOvers();

// Convenience forms that allocate the block for the one message.
// Runs `call` later on the thread of `receiver`, through its event queue (a
// queued call from another thread).
void QueueCallTo(QObject* receiver, std::function<void()> call);

bool PostThreadText(int32_t code, const QString& text);
intptr_t SendThreadText(int32_t code, const QString& text);
