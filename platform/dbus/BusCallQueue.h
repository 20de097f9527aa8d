#pragma once
// CBusCallQueue: the calls that wait to be served by the bus server, and the
// policy that decides which get in and which is served next. A call is an
// opaque item of a client with a size in bytes; the queue never looks into it.
//
// Admission: what waits is bounded per client (calls and bytes) and in all
// (calls and bytes). A call larger than a client may hold is refused as too
// large (kTooLarge); a call beyond the client's bounds, or beyond the bounds
// in all, is refused for now (kRetryLater). A client with nothing waiting
// always gets one small call in, however full the queue is, so one client's
// flood never shuts the others out.
//
// Service: one client's calls are served in the order they came. The clients
// with calls waiting take turns (a client goes to the back of the line after
// each call); a client whose first call is small goes before clients whose
// first call is large, unless small calls have passed large ones over too
// often in a row. A client whose first call is not ready (the owner says so)
// is passed by, keeping its place in the line.
//
// A client that leaves the bus keeps its waiting calls: they are served in
// its turns like any others (a call may have been answered when it came and
// still have its work to do), and once they are, nothing of it remains.
//
// Not thread-safe: the owner guards it.

#include "platform/com/Com.h"

#include <QHash>
#include <QString>

#include <any>
#include <deque>
#include <functional>
#include <optional>

namespace tvdbus {

class CBusCallQueue {
public:
    struct Call {
        QString client;
        qsizetype bytes = 0;
        std::any item; // the owner's
    };

    // What may wait: per client, and of all clients together.
    static constexpr int kMaxClientCalls = 64;
    static constexpr qsizetype kMaxClientBytes = qsizetype(16) << 20;
    static constexpr int kMaxWaitingCalls = 1024;
    static constexpr qsizetype kMaxWaitingBytes = qsizetype(48) << 20;
    // Calls up to this size are small.
    static constexpr qsizetype kSmallCallBytes = qsizetype(64) << 10;
    // Small calls served in a row while large ones wait before a large one goes.
    static constexpr int kMaxPassedOver = 16;

    // Refusals: a call larger than kMaxClientBytes (E_OUTOFMEMORY); a call
    // while the client's or the queue's bounds are full (RPC_E_SERVERCALL_RETRYLATER).
    static constexpr HRESULT kTooLarge = MakeHResult(0x8007000Eu);
    static constexpr HRESULT kRetryLater = MakeHResult(0x8001010Au);
    // The description sent with a refusal.
    static QString RefusalText(HRESULT refusal);

    // S_OK when the call waits, else the refusal (the call is dropped).
    HRESULT Add(Call call);
    // The next call to serve, taken out of the queue; none when nothing waits
    // or no client's first call is ready.
    std::optional<Call> Take(const std::function<bool(const Call&)>& ready = {});
    // Drops everything.
    void Clear();

    bool IsEmpty() const { return m_Turns.empty(); }
    int Calls() const { return m_nCalls; }
    qsizetype Bytes() const { return m_nBytes; }
    // Clients with calls waiting.
    int Clients() const { return int(m_Turns.size()); }

private:
    struct ClientQueue {
        std::deque<Call> calls;
        qsizetype bytes = 0;
    };

    QHash<QString, ClientQueue> m_Waiting;
    std::deque<QString> m_Turns;
    int m_nCalls = 0;
    qsizetype m_nBytes = 0;
    // Small calls served in a row while large ones waited.
    int m_nPassedOver = 0;
};

} // namespace tvdbus
