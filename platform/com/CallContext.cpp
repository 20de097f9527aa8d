#include "platform/com/CallContext.h"

#include <map>
#include <mutex>
#include <vector>

namespace tvcom {

namespace detail {
constinit thread_local bool t_bRemote __attribute__((tls_model("initial-exec"))) = false;
}

using detail::t_bRemote;

namespace {
thread_local QString t_strCaller;
thread_local std::vector<std::pair<const void*, size_t>> t_Buffers;

struct GoneHandlers {
    std::mutex lock;
    int nextId = 1;
    std::map<int, std::function<void(const QString&)>> handlers;
};

GoneHandlers& Handlers()
{
    static GoneHandlers handlers;
    return handlers;
}
} // namespace

QString RemoteCaller()
{
    return t_bRemote ? t_strCaller : QString();
}

RemoteCallScope::RemoteCallScope()
    : RemoteCallScope(QString())
{
}

RemoteCallScope::RemoteCallScope(const QString& caller)
    : m_bPrevious(t_bRemote), m_strPrevious(t_strCaller)
{
    t_bRemote = true;
    t_strCaller = caller;
}

RemoteCallScope::~RemoteCallScope()
{
    t_bRemote = m_bPrevious;
    t_strCaller = m_strPrevious;
}

size_t RemoteBufferElements(const void* pointer)
{
    if (!t_bRemote)
        return 0;
    for (const auto& [p, n] : t_Buffers)
        if (p == pointer)
            return n;
    return 0;
}

RemoteBuffer::RemoteBuffer(const void* pointer, size_t elements)
    : m_pPointer(pointer)
{
    t_Buffers.emplace_back(pointer, elements);
}

RemoteBuffer::~RemoteBuffer()
{
    for (auto it = t_Buffers.begin(); it != t_Buffers.end(); ++it)
        if (it->first == m_pPointer) {
            t_Buffers.erase(it);
            break;
        }
}

int AddRemoteCallerGoneHandler(std::function<void(const QString& caller)> handler)
{
    GoneHandlers& h = Handlers();
    std::lock_guard guard(h.lock);
    const int id = h.nextId++;
    h.handlers.emplace(id, std::move(handler));
    return id;
}

void RemoveRemoteCallerGoneHandler(int id)
{
    GoneHandlers& h = Handlers();
    std::lock_guard guard(h.lock);
    h.handlers.erase(id);
}

void NotifyRemoteCallerGone(const QString& caller)
{
    // Called without the lock held: a handler may add or remove handlers.
    std::vector<std::function<void(const QString&)>> copy;
    {
        GoneHandlers& h = Handlers();
        std::lock_guard guard(h.lock);
        for (const auto& [id, handler] : h.handlers)
            copy.push_back(handler);
    }
    for (const auto& handler : copy)
        handler(caller);
}

} // namespace tvcom
