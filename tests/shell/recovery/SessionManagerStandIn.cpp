/*
 * Runs an XSMP session manager on ICE listening sockets that admit only local connections, so a
 * test can drive a real client through checkpoints, shutdowns and broken connections. A background
 * thread in Private::Run polls the listen sockets and the open connections, accepts new clients,
 * feeds incoming messages to ICE, and runs jobs posted by the test thread, so only that thread
 * sends protocol messages once it has started. SMlib callbacks, handed Private through
 * manager_data, record registration, save completions and properties under Lock and signal
 * Changed, which the public waits block on. The constructor initializes SMlib, then listens, then
 * starts the thread; the destructor stops and joins it before closing connections and freeing the
 * listen objects.
 */
#include "SessionManagerStandIn.h"

#include <X11/ICE/ICElib.h>
#include <X11/ICE/ICEproto.h>
#include <X11/ICE/ICEmsg.h>
#include <X11/SM/SMlib.h>

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Only the program on this machine, over the local socket, may connect.
Bool LocalOnly(char* hostName)
{
    // ICE names local-transport peers with a "local/" prefix; a null name or any other transport,
    // such as tcp/, is refused.
    return hostName && std::strncmp(hostName, "local/", 6) == 0;
}

} // namespace

// Fields under Lock are written by callbacks on the protocol thread and read by the test thread;
// Changed is notified after each such write.
struct CSessionManagerStandIn::Private {
    int ListenCount = 0;
    IceListenObj* ListenObjs = nullptr;
    QString Error;
    QString Address;

    std::thread Thread;
    std::atomic<bool> Stop{false};
    mutable std::mutex Lock;
    std::condition_variable Changed;
    std::deque<std::function<void()>> Jobs; // run on the protocol's thread

    // Guarded by Lock.
    SmsConn Client = nullptr;
    IceConn ClientIce = nullptr;
    bool Registered = false;
    bool Gone = false;
    int SavesDone = 0;
    bool LastSuccess = false;
    QStringList Restart;
    // Stays -1 until a client sets SmRestartStyleHint with a nonempty value.
    int Hint = -1;

    // The protocol's thread only.
    std::vector<IceConn> Connections;

    // Only queues the job; nothing wakes the poll, so it runs after the current poll returns, at
    // most about 20 ms later.
    void Post(std::function<void()> job)
    {
        std::lock_guard guard(Lock);
        Jobs.push_back(std::move(job));
    }

    // The poll set is rebuilt on every pass with the listen sockets first and the connections
    // after, so fds[ListenCount + k] belongs to Connections[k]; the 20 ms timeout bounds how late
    // Stop and posted jobs are noticed.
    void Run()
    {
        while (!Stop) {
            std::vector<pollfd> fds;
            for (int i = 0; i < ListenCount; ++i)
                fds.push_back({IceGetListenConnectionNumber(ListenObjs[i]), POLLIN, 0});
            for (IceConn c : Connections)
                fds.push_back({IceConnectionNumber(c), POLLIN, 0});
            ::poll(fds.data(), fds.size(), 20);
            for (int i = 0; i < ListenCount; ++i) {
                if (!(fds[size_t(i)].revents & POLLIN))
                    continue;
                IceAcceptStatus status;
                // The accept status is not checked; a returned connection is kept and joins the
                // poll set on the next pass.
                if (IceConn c = IceAcceptConnection(ListenObjs[i], &status))
                    Connections.push_back(c);
            }
            for (size_t k = 0; k < Connections.size(); ++k) {
                const pollfd& p = fds[size_t(ListenCount) + k];
                // Hangup and error are handled as well, so a peer that vanished makes
                // IceProcessMessages report the I/O error and the connection is removed.
                if (!(p.revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                IceConn c = Connections[k];
                if (IceProcessMessages(c, nullptr, nullptr) == IceProcessMessagesIOError) {
                    {
                        std::lock_guard guard(Lock);
                        // Only the registered client's connection clears Client and sets Gone; any
                        // other broken connection is just closed.
                        if (c == ClientIce) {
                            if (Client)
                                SmsCleanUp(Client);
                            Client = nullptr;
                            ClientIce = nullptr;
                            Gone = true;
                        }
                    }
                    Changed.notify_all();
                    // Without negotiation, IceCloseConnection closes at once instead of exchanging
                    // messages with a peer that is already gone.
                    IceSetShutdownNegotiation(c, False);
                    IceCloseConnection(c);
                    Connections.erase(Connections.begin() + long(k));
                    // Erasing shifts the later connections against fds, so the loop stops here;
                    // the others are still readable on the next pass because poll is
                    // level-triggered.
                    break; // the poll set no longer matches
                }
            }
            std::deque<std::function<void()>> jobs;
            {
                std::lock_guard guard(Lock);
                // Jobs run outside the guard because each job takes Lock itself, and std::mutex is
                // not recursive.
                jobs.swap(Jobs);
            }
            for (auto& job : jobs)
                job();
        }
    }

    static Private* Of(SmPointer data) { return static_cast<Private*>(data); }

    // Accepts every new SM connection by returning 1. Only register_client, save_yourself_done and
    // set_properties get Private as manager_data; the memset leaves it null for the others, which
    // do not use it.
    static Status NewClient(SmsConn, SmPointer data, unsigned long* mask, SmsCallbacks* cb, char**)
    {
        std::memset(cb, 0, sizeof *cb);
        // Replies with an ID from SMlib, or the fixed fallback when that fails, then records the
        // connection so that jobs and waits can reach it.
        cb->register_client.callback = [](SmsConn conn, SmPointer d, char* previousId) -> Status {
            if (previousId)
                std::free(previousId);
            char* id = SmsGenerateClientID(conn);
            char fallback[] = "1standin";
            SmsRegisterClientReply(conn, id ? id : fallback);
            if (id)
                std::free(id);
            Private* self = Of(d);
            {
                std::lock_guard guard(self->Lock);
                self->Client = conn;
                self->ClientIce = SmsGetIceConnection(conn);
                self->Registered = true;
            }
            self->Changed.notify_all();
            return 1;
        };
        cb->register_client.manager_data = data;
        // Interaction is granted at once; the interact_done that follows is ignored.
        cb->interact_request.callback = [](SmsConn conn, SmPointer, int) { SmsInteract(conn); };
        cb->interact_done.callback = [](SmsConn, SmPointer, Bool) {};
        cb->save_yourself_request.callback = [](SmsConn, SmPointer, int, Bool, int, Bool, Bool) {};
        // Phase 2 is granted at once, so a client asking for it is never left waiting.
        cb->save_yourself_phase2_request.callback = [](SmsConn conn, SmPointer) { SmsSaveYourselfPhase2(conn); };
        cb->save_yourself_done.callback = [](SmsConn, SmPointer d, Bool success) {
            Private* self = Of(d);
            {
                std::lock_guard guard(self->Lock);
                ++self->SavesDone;
                self->LastSuccess = success;
            }
            self->Changed.notify_all();
        };
        cb->save_yourself_done.manager_data = data;
        // Only frees the reasons; the end of the connection is detected in Run through the I/O
        // error.
        cb->close_connection.callback = [](SmsConn, SmPointer, int count, char** reasons) {
            SmFreeReasons(count, reasons);
        };
        cb->set_properties.callback = [](SmsConn, SmPointer d, int count, SmProp** props) {
            Private* self = Of(d);
            for (int i = 0; i < count; ++i) {
                // Each value becomes one argument, read with its explicit length since values need
                // not end in a null; a later set replaces the whole command.
                if (std::strcmp(props[i]->name, SmRestartCommand) == 0) {
                    QStringList command;
                    for (int v = 0; v < props[i]->num_vals; ++v)
                        command << QString::fromUtf8(static_cast<const char*>(props[i]->vals[v].value),
                                                     props[i]->vals[v].length);
                    std::lock_guard guard(self->Lock);
                    self->Restart = command;
                } else if (std::strcmp(props[i]->name, SmRestartStyleHint) == 0 && props[i]->num_vals > 0
                           && props[i]->vals[0].length > 0) {
                    // A CARD8: the first byte of the value.
                    std::lock_guard guard(self->Lock);
                    // For example, a single byte of 3 gives Hint 3.
                    self->Hint = *static_cast<const unsigned char*>(props[i]->vals[0].value);
                }
                // The callback owns every property and the array, so each one is freed whether or
                // not it was read.
                SmFreeProperty(props[i]);
            }
            std::free(props);
        };
        cb->set_properties.manager_data = data;
        cb->delete_properties.callback = [](SmsConn, SmPointer, int count, char** names) {
            for (int i = 0; i < count; ++i)
                std::free(names[i]);
            std::free(names);
        };
        // Reports no properties at all.
        cb->get_properties.callback = [](SmsConn conn, SmPointer) { SmsReturnProperties(conn, 0, nullptr); };
        *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask
            | SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask
            | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask
            | SmsGetPropertiesProcMask;
        return 1;
    }
};

CSessionManagerStandIn::CSessionManagerStandIn() : d(std::make_unique<Private>())
{
    // A connection that breaks (the program ending) is noted, not the end of the test's process.
    IceSetIOErrorHandler([](IceConn) {});
    char error[256] = {};
    // LocalOnly guards SMlib's host check; on failure the text from the 256-byte buffer becomes
    // Error() and no thread starts.
    if (!SmsInitialize("tarvelin-tests", "1.0", &Private::NewClient, d.get(), &LocalOnly, sizeof error, error)) {
        d->Error = QString::fromLocal8Bit(error);
        return;
    }
    // ListenCount is reset to 0 on failure so that no later loop indexes ListenObjs.
    if (!IceListenForConnections(&d->ListenCount, &d->ListenObjs, sizeof error, error)) {
        d->Error = QString::fromLocal8Bit(error);
        d->ListenCount = 0;
        return;
    }
    QStringList local;
    for (int i = 0; i < d->ListenCount; ++i) {
        // Every listen object gets the local-only check, so non-local transports stay open but
        // refuse their peers.
        IceSetHostBasedAuthProc(d->ListenObjs[i], &LocalOnly);
        char* id = IceGetListenConnectionString(d->ListenObjs[i]);
        const QString address = QString::fromLocal8Bit(id);
        std::free(id);
        // Of several local addresses, the first is the one handed out as SESSION_MANAGER.
        if (address.startsWith(QStringLiteral("local/")))
            local << address;
    }
    if (local.isEmpty()) {
        d->Error = QStringLiteral("no local socket");
        return;
    }
    d->Address = local.first();
    // Started last, so Listening() is true only when every earlier step succeeded; the destructor
    // joins this thread before d is freed.
    d->Thread = std::thread([p = d.get()] { p->Run(); });
}

CSessionManagerStandIn::~CSessionManagerStandIn()
{
    // Join first: Connections is touched by the protocol thread only, so it is closed here after
    // that thread has ended. Jobs still queued never run.
    d->Stop = true;
    if (d->Thread.joinable())
        d->Thread.join();
    for (IceConn c : d->Connections) {
        IceSetShutdownNegotiation(c, False);
        IceCloseConnection(c);
    }
    if (d->ListenObjs)
        IceFreeListenObjs(d->ListenCount, d->ListenObjs);
}

bool CSessionManagerStandIn::Listening() const { return d->Thread.joinable(); }
QString CSessionManagerStandIn::Error() const { return d->Error; }
QString CSessionManagerStandIn::Address() const { return d->Address; }

bool CSessionManagerStandIn::WaitForClient(int milliseconds)
{
    std::unique_lock lock(d->Lock);
    // True once any client has registered, even if it has since gone; false on timeout.
    return d->Changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return d->Registered; });
}

const char* CSessionManagerStandIn::SaveTypeName(SaveType type)
{
    switch (type) {
    case SaveType::Global: return "Global";
    case SaveType::Local: return "Local";
    case SaveType::Both: return "Both";
    }
    return "?";
}

bool CSessionManagerStandIn::SaveYourself(SaveType type, bool shutdown, int milliseconds)
{
    // Taken before posting, so that any done that arrives afterwards counts. With before at 1, a
    // second done raises SavesDone to 2 and ends the wait.
    int before = 0;
    {
        std::lock_guard guard(d->Lock);
        before = d->SavesDone;
    }
    const int saveType = type == SaveType::Global ? SmSaveGlobal : type == SaveType::Local ? SmSaveLocal : SmSaveBoth;
    d->Post([p = d.get(), saveType, shutdown] {
        std::lock_guard guard(p->Lock);
        if (p->Client)
            SmsSaveYourself(p->Client, saveType, shutdown ? True : False, SmInteractStyleNone, False);
    });
    std::unique_lock lock(d->Lock);
    // Wakes on a new done or on the client going away; the final check makes a client that
    // disconnected without answering return false.
    return d->Changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                               [&] { return d->SavesDone > before || d->Gone; })
        && d->SavesDone > before;
}

bool CSessionManagerStandIn::LastSaveSucceeded() const
{
    std::lock_guard guard(d->Lock);
    // Comes from the most recent save_yourself_done; false before the first one.
    return d->LastSuccess;
}

void CSessionManagerStandIn::Die()
{
    // Does not wait; the client's exit shows up later through ClientGone().
    d->Post([p = d.get()] {
        std::lock_guard guard(p->Lock);
        if (p->Client)
            SmsDie(p->Client);
    });
}

void CSessionManagerStandIn::DropClient()
{
    d->Post([p = d.get()] {
        std::lock_guard guard(p->Lock);
        // Its socket shut as a dying manager's is; the end is then read on both sides.
        if (p->ClientIce)
            ::shutdown(IceConnectionNumber(p->ClientIce), SHUT_RDWR);
    });
}

void CSessionManagerStandIn::SendFatalError()
{
    d->Post([p = d.get()] {
        std::lock_guard guard(p->Lock);
        if (!p->ClientIce)
            return;
        // Sends an error message citing the Ping opcode and the last sequence number received,
        // marked fatal to the connection, and flushes it at once rather than leaving it buffered.
        IceErrorHeader(p->ClientIce, 0, ICE_Ping, IceLastReceivedSequenceNumber(p->ClientIce), IceFatalToConnection,
                       IceBadState, 0);
        IceFlush(p->ClientIce);
    });
}

QStringList CSessionManagerStandIn::RestartCommand() const
{
    std::lock_guard guard(d->Lock);
    // Returned by value while the lock is held, so the caller never shares the list with the
    // protocol thread.
    return d->Restart;
}

int CSessionManagerStandIn::RestartHint() const
{
    std::lock_guard guard(d->Lock);
    return d->Hint;
}

bool CSessionManagerStandIn::ClientGone() const
{
    std::lock_guard guard(d->Lock);
    return d->Gone;
}
