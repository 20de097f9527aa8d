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

// Handlers told (on the user-interface thread) that a client left the bus;
// its objects have been released by then. Returns an id for removal.
int AddRemoteCallerGoneHandler(std::function<void(const QString& caller)> handler);
void RemoveRemoteCallerGoneHandler(int id);
// Called by the bus server when a client has gone.
void NotifyRemoteCallerGone(const QString& caller);

} // namespace tvcom
