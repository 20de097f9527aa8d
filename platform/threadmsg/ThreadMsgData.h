#pragma once
// The data blocks of the cross-thread message. Each block is allocated for its
// one message and owned by whoever holds it: the sender until the message is
// handed over, then the receiving frame, which frees it before it answers.

#include <QString>

#include <cstdint>

class CThreadMsgData {
public:
    virtual ~CThreadMsgData() = default;
};

// Text of the status-pane and list codes (1, 2, 3, 4, 12).
class CThreadMsgText final : public CThreadMsgData {
public:
    explicit CThreadMsgText(QString text) : Text(std::move(text)) {}
    QString Text;
};

// Client co-ordinates of the mouse in the simulation view (code 6).
class CThreadMsgPoint final : public CThreadMsgData {
public:
    CThreadMsgPoint(int32_t px, int32_t py) : x(px), y(py) {}
    int32_t x;
    int32_t y;
};
