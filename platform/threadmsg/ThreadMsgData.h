#pragma once
// The data blocks of the cross-thread message. Each block is allocated for its
// one message and owned by whoever holds it: the sender until the message is
// handed over, then the receiving frame, which frees it before it answers.
//
// Blocks are made by one thread and freed by another, as fast as a run
// reports: their memory comes from a store of its own (small blocks that the
// freeing thread hands back and the next allocation takes), so that neither
// thread meets the other at the allocator's locks.

#include <QString>

#include <cstddef>
#include <cstdint>

// Memory for a block of the given size: a recycled one of its size class, or
// new. Freed with FreeMessageBlock and the same size, from any thread.
void* AllocateMessageBlock(size_t size);
void FreeMessageBlock(void* block, size_t size) noexcept;

class CThreadMsgData {
public:
    virtual ~CThreadMsgData() = default;
    // The text a text block carries; null for every other block.
    virtual const QString* TextOrNull() const { return nullptr; }

    static void* operator new(size_t size) { return AllocateMessageBlock(size); }
    static void operator delete(void* block, size_t size) noexcept { FreeMessageBlock(block, size); }
};

// Text of the status-pane and list codes (1, 2, 3, 4, 12).
class CThreadMsgText final : public CThreadMsgData {
public:
    explicit CThreadMsgText(QString text) : Text(std::move(text)) {}
    const QString* TextOrNull() const override { return &Text; }
    QString Text;
};

// Client co-ordinates of the mouse in the simulation view (code 6).
class CThreadMsgPoint final : public CThreadMsgData {
public:
    CThreadMsgPoint(int32_t px, int32_t py) : x(px), y(py) {}
    int32_t x;
    int32_t y;
};
