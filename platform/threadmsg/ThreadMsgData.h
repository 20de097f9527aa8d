#pragma once
// The data blocks of the cross-thread message. Each block is allocated for its
// one message and owned by whoever holds it: the sender until the message is
// handed over, then the receiving frame, which frees it before it answers.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <new>

class CThreadMsgData {
public:
    virtual ~CThreadMsgData() = default;
};

// Text of the status-pane and list codes (1, 2, 3, 4, 12).
//
// A block freed on another thread than the one that made it (the frame
// freeing a worker's report) goes back, with its text's storage, to the
// thread that made it, which releases it when it makes its next text blocks
// (or when it ends). The memory allocator then never sees one thread free
// what another is allocating at the same moment: a run reporting hundreds of
// thousands of steps a second would otherwise keep both threads waiting on
// the allocator's locks. The freeing thread hands the blocks home in lots.
class CThreadMsgText final : public CThreadMsgData {
public:
    explicit CThreadMsgText(QString text);
    ~CThreadMsgText() override;
    CThreadMsgText(const CThreadMsgText&) = delete;
    CThreadMsgText& operator=(const CThreadMsgText&) = delete;
    // Takes the memory of a block from another thread home (see above).
    static void* operator new(std::size_t size);
    static void operator delete(void* block);

    QString Text;

    // Hands the blocks of other threads that this thread freed to their
    // threads now (the message window does at the end of each turn).
    static void ReturnFreedTexts();

    struct Home;

private:
    Home* m_pHome;
};

// Client co-ordinates of the mouse in the simulation view (code 6).
class CThreadMsgPoint final : public CThreadMsgData {
public:
    CThreadMsgPoint(int32_t px, int32_t py) : x(px), y(py) {}
    int32_t x;
    int32_t y;
};
