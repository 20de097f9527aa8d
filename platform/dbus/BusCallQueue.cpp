/*
 * Implements the bounded wait queue with turns: Add admits or refuses a call and, for a client
 * with nothing waiting, adds it to the line of turns; Take picks and removes the next call. The
 * per-client map, the line of turns and the two totals change together. Every client in m_Turns
 * has at least one call in m_Waiting, and the totals equal the sums over the clients.
 */
#include "platform/dbus/BusCallQueue.h"

#include <utility>

namespace tvdbus {

QString CBusCallQueue::RefusalText(HRESULT refusal)
{
    return refusal == kTooLarge ? QStringLiteral("The call is too large to be held.")
                                : QStringLiteral("Too many of the client's calls are waiting.");
}

HRESULT CBusCallQueue::Add(Call call)
{
    auto it = m_Waiting.find(call.client);
    const bool idle = it == m_Waiting.end();
    const int calls = idle ? 0 : int(it->calls.size());
    const qsizetype held = idle ? 0 : it->bytes;
    const qsizetype bytes = call.bytes;
    if (bytes > kMaxClientBytes)
        return kTooLarge;
    if (calls >= kMaxClientCalls || held + bytes > kMaxClientBytes)
        return kRetryLater;
    // The global bounds are skipped for a small call from a client with nothing waiting. With 1024
    // calls already waiting, a new client's first call of 10 KB still gets in, while one of 100 KB
    // gets kRetryLater.
    if (!(idle && bytes <= kSmallCallBytes) &&
        (m_nCalls >= kMaxWaitingCalls || m_nBytes + bytes > kMaxWaitingBytes))
        return kRetryLater;
    if (idle) {
        it = m_Waiting.insert(call.client, ClientQueue());
        m_Turns.push_back(call.client);
    }
    it->calls.push_back(std::move(call));
    it->bytes += bytes;
    ++m_nCalls;
    m_nBytes += bytes;
    return S_OK;
}

std::optional<CBusCallQueue::Call> CBusCallQueue::Take(const std::function<bool(const Call&)>& ready)
{
    // The clients take turns; a small call goes before the large ones waiting
    // ahead of it (a getter waits for one large call at most), unless large
    // calls have been passed over too often.
    auto turn = m_Turns.end();
    for (auto t = m_Turns.begin(); t != m_Turns.end(); ++t) {
        const Call& first = m_Waiting[*t].calls.front();
        if (ready && !ready(first))
            continue;
        if (turn == m_Turns.end())
            turn = t;
        // After 16 small calls in a row have passed large ones over, the first ready client is
        // served, whether its call is large or small.
        if (m_nPassedOver >= kMaxPassedOver)
            break;
        if (first.bytes <= kSmallCallBytes) {
            turn = t;
            break;
        }
    }
    if (turn == m_Turns.end())
        return std::nullopt;
    const QString client = *turn;
    m_Turns.erase(turn);
    auto it = m_Waiting.find(client);
    Call next = std::move(it->calls.front());
    it->calls.pop_front();
    it->bytes -= next.bytes;
    --m_nCalls;
    m_nBytes -= next.bytes;
    if (it->calls.empty())
        m_Waiting.erase(it);
    else
        m_Turns.push_back(client);
    bool largeWaits = false;
    for (const QString& t : m_Turns)
        largeWaits = largeWaits || m_Waiting[t].calls.front().bytes > kSmallCallBytes;
    // The count rises only when a small call was served while some client's first call is large;
    // any other call resets it to 0.
    m_nPassedOver = next.bytes <= kSmallCallBytes && largeWaits ? m_nPassedOver + 1 : 0;
    return next;
}

void CBusCallQueue::Clear()
{
    m_Waiting.clear();
    m_Turns.clear();
    m_nCalls = 0;
    m_nBytes = 0;
}

} // namespace tvdbus
