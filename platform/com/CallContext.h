#pragma once
// Whether the member running on this thread was called by another process
// (through the bus server) rather than by code in this process, and by which
// client. Members that would use an argument's VARIANT value field as a
// memory address refuse such arguments from other processes: an address
// chosen by another process means nothing here and must never be read or
// written. Members that keep per-client state (a bracket of calls opened by
// one client) tell clients apart by RemoteCaller() and forget a client's
// state when it leaves (AddRemoteCallerGoneHandler).

#include <QString>

#include <cstddef>
#include <functional>

namespace tvcom {

namespace detail {
// initial-exec: read with one instruction, no call, in position-independent code.
extern constinit thread_local bool t_bRemote __attribute__((tls_model("initial-exec")));
}

// Inline: the OpenGL members ask it on every call.
inline bool IsRemoteCall()
{
    return detail::t_bRemote;
}
// The unique bus name of the client whose call is being served (e.g.
// ":1.42"); empty for calls made in this process.
QString RemoteCaller();

// Marks the calls made while it lives as coming from another process, the
// client named by `caller`.
class RemoteCallScope {
public:
    RemoteCallScope();
    explicit RemoteCallScope(const QString& caller);
    ~RemoteCallScope();
    RemoteCallScope(const RemoteCallScope&) = delete;
    RemoteCallScope& operator=(const RemoteCallScope&) = delete;

private:
    bool m_bPrevious;
    QString m_strPrevious;
};

// The storage the bus server gives a pointer parameter of a call from
// another process: how many elements of the parameter's type may be read or
// written at `pointer` (at least 4096). 0 for any other pointer, and for
// every pointer of a call made in this process. Members that take a count
// next to a pointer check it against this for remote calls.
size_t RemoteBufferElements(const void* pointer);

// Announces one such buffer while it lives (used by the bus server).
class RemoteBuffer {
public:
    RemoteBuffer(const void* pointer, size_t elements);
    ~RemoteBuffer();
    RemoteBuffer(const RemoteBuffer&) = delete;
    RemoteBuffer& operator=(const RemoteBuffer&) = delete;

private:
    const void* m_pPointer;
};

// Handlers told (on the user-interface thread) that a client left the bus;
// its objects have been released by then. Returns an id for removal.
int AddRemoteCallerGoneHandler(std::function<void(const QString& caller)> handler);
void RemoveRemoteCallerGoneHandler(int id);
// Called by the bus server when a client has gone.
void NotifyRemoteCallerGone(const QString& caller);

} // namespace tvcom
