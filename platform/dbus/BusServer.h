#pragma once
// CBusServer: the program's objects served to other processes on the session
// bus. A client creates an object through the class-object factory at
// /ClassObjects (org.tarvelin.ClassFactory.CreateInstance with a ProgID or a
// braced CLSID of the program's own classes) and gets the path of a new
// object that belongs to it. Every object offers its typed interface
// (org.tarvelin.<interface>, one method per member as the type library
// declares them), org.tarvelin.Dispatch (GetIDsOfNames, Invoke, Release) and
// introspection. Only the client that created an object may call it;
// interface pointers a member hands back become new objects of that client.
// A client's objects are released when it calls Release, and all of them
// when it leaves the bus.
//
// Calls are received on a thread of the server's own and served on the
// thread the server lives on (the user-interface thread), one at a time, the
// clients that have calls waiting taking turns and a small call going
// before large ones: a call that arrives while a member runs a nested event
// loop (a message box) waits until that member has returned. What waits is bounded per client and in all (calls and
// bytes); a call beyond the bounds is answered at once with an error and
// never held, so the connection goes on reading and other clients are
// served. A reply larger than the bus carries is answered with an error.
// Around every member the call is marked as coming from the client
// (tvcom::RemoteCallScope). Pointer parameters get storage of the server's
// own, at least kMinPointerElements elements (and as many as the client
// sent), so no member ever reaches memory the client named.
//
// Besides the created objects the server serves objects of the program's
// own at fixed paths, which every client may call (IFixedObject: the
// document hand-over of a second start). Their calls wait under the same
// bounds and are served in the same turns, one at a time.

#include "platform/com/Com.h"
#include "platform/dbus/BusCallQueue.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QThread>

#include <map>
#include <memory>

class QDBusServiceWatcher;

namespace tvcom {
struct InterfaceInfo;
struct FuncInfo;
}

namespace tvdbus {

struct ObjectMapper;

// An object of the program at a fixed path, served by CBusServer.
class IFixedObject {
public:
    virtual ~IFixedObject() = default;

    struct Admission {
        // Whether the call waits to be served (within the server's bounds).
        bool wait = true;
        // Sent at once when the call does not wait, or as soon as it waits;
        // none (an invalid message): the answer comes when it is served.
        QDBusMessage answer;
    };
    // On the server's receiving thread, before the bounds are looked at.
    virtual Admission Admit(const QDBusMessage& call) const = 0;
    // False while its waiting calls are to go on waiting; the owner calls
    // CBusServer::ResumeServing once it is true again. Asked on the server's
    // thread with no lock of the server held: it may call the server.
    virtual bool IsReady() const { return true; }
    // Serves a call that waited (on the server's thread); answers it unless
    // its answer was sent on admission.
    virtual void Serve(const QDBusMessage& call, const QDBusConnection& connection, bool answered) = 0;
    // The interfaces it offers, as introspection data.
    virtual QString Introspection() const = 0;
};

class CBusServer : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMinPointerElements = 4096;

    // What may wait to be served: per client, and of all clients together
    // (CBusCallQueue has the policy). Bytes count the texts' characters and
    // the other values' bytes of a call's arguments. A client with nothing
    // waiting always gets one call of up to kSmallCallBytes in, however full
    // the server is.
    static constexpr int kMaxClientCalls = CBusCallQueue::kMaxClientCalls;
    static constexpr qsizetype kMaxClientBytes = CBusCallQueue::kMaxClientBytes;
    static constexpr int kMaxWaitingCalls = CBusCallQueue::kMaxWaitingCalls;
    static constexpr qsizetype kMaxWaitingBytes = CBusCallQueue::kMaxWaitingBytes;
    static constexpr qsizetype kSmallCallBytes = CBusCallQueue::kSmallCallBytes;
    // The largest reply sent: the bus's message limit (128 MiB) less room
    // for the header.
    static constexpr qsizetype kMaxReplyBytes = (qsizetype(128) << 20) - (qsizetype(64) << 10);
    // Refusals: a call larger than kMaxClientBytes, or a reply larger than
    // kMaxReplyBytes (E_OUTOFMEMORY); a call while the client's or the
    // server's bounds are full (RPC_E_SERVERCALL_RETRYLATER).
    static constexpr HRESULT kTooLarge = CBusCallQueue::kTooLarge;
    static constexpr HRESULT kRetryLater = CBusCallQueue::kRetryLater;
    // The bytes of received messages the connection holds before it stops
    // reading: far above what may wait here and the largest message.
    static constexpr qsizetype kReceiveLimit = qsizetype(1) << 30;

    explicit CBusServer(const QDBusConnection& connection = QDBusConnection::sessionBus(),
                        QObject* parent = nullptr);
    ~CBusServer() override;

    // Registers the factory and the objects' paths; with ownName also asks
    // for the well-known name. False when the bus or a path is not available.
    bool Start(bool ownName);
    // Releases every object and leaves the bus.
    void Stop();
    bool IsServing() const { return m_bServing; }

    // Serves the object (not owned) at the path until it is removed or the
    // server stops; calls of it that still wait are then answered as calls
    // of an unknown object.
    bool AddFixedObject(const QString& path, IFixedObject* object);
    void RemoveFixedObject(const QString& path);
    // A fixed object that was not ready is ready again.
    void ResumeServing() { PostServeNext(); }
    const QDBusConnection& Connection() const { return m_Connection; }

    int ObjectCount() const { return int(m_Objects.size()); }
    // The calls waiting to be served, of all clients.
    int WaitingCalls() const
    {
        QMutexLocker lock(&m_WaitLock);
        return m_Waiting.Calls();
    }
    int ObjectCount(const QString& client) const;

signals:
    // An object was released (by its client, or because the client left).
    void objectReleased();

public:
    // Used by the bus's object nodes, on the receiving thread: the call is
    // queued for the user-interface thread or refused at once.
    bool HandleMessage(const QDBusMessage& message, const QDBusConnection& connection);
    QString Introspect(const QString& path) const;

private:
    struct BusObject;
    struct CallArgs;
    // A waiting call, as the queue holds it.
    struct Waiting {
        QDBusMessage message;
        bool fixed = false;    // a call of a fixed object
        bool answered = false; // its answer went on admission
    };

    void Serve(const Waiting& call, const QDBusConnection& connection);
    // The paths of the fixed objects that are not ready now.
    QSet<QString> FixedNotReady() const;
    // Whether a waiting call may be served now.
    static bool CanServe(const CBusCallQueue::Call& call, const QSet<QString>& notReady);
    // Serves the next waiting call (the clients take turns) and asks for
    // another turn while calls wait.
    void ServeNext();
    void PostServeNext();
    // Stops the receiving thread and drops what waits.
    void StopReceiving();
    void CreateInstance(const QDBusMessage& message, const QDBusConnection& connection);
    void CallObject(const std::shared_ptr<BusObject>& object, const QDBusMessage& message,
                    const QDBusConnection& connection);
    void CallTyped(const std::shared_ptr<BusObject>& object, const tvcom::FuncInfo& f,
                   const QDBusMessage& message, const QDBusConnection& connection);
    void CallInvoke(const std::shared_ptr<BusObject>& object, const QDBusMessage& message,
                    const QDBusConnection& connection);
    HRESULT InvokeMember(BusObject& object, const QString& client, DISPID dispid, WORD flags,
                         std::vector<VARIANT>& args, VARIANT* result, QString& description);
    // Runs the member (f when the type library names it) with the arguments
    // made for the call; when it fails, answers the call and returns false.
    bool RunMember(BusObject& object, const tvcom::FuncInfo* f, DISPID dispid, WORD flags, CallArgs& a,
                   VARIANT* result, const QDBusMessage& message, const QDBusConnection& connection);

    // A new object of the client; its path.
    QString AddObject(const QString& client, IUnknown* object, const tvcom::InterfaceInfo* info);
    std::shared_ptr<BusObject> FindObject(const QString& path) const;
    // Object paths of the client and its interface pointers, both ways; a
    // path names only that client's own objects.
    ObjectMapper ObjectsOf(const QString& client);
    void ReleaseObject(quint64 id);
    void ClientGone(const QString& client);
    void WatchClient(const QString& client);

    QDBusConnection m_Connection;
    bool m_bServing = false;
    bool m_bOwnsName = false;
    int m_nDepth = 0;
    // The calls waiting to be served, guarded by m_WaitLock (the receiving
    // thread adds, the user-interface thread takes).
    mutable QMutex m_WaitLock;
    CBusCallQueue m_Waiting;
    bool m_bServePosted = false;
    bool m_bLargeServed = false;
    QThread m_Receiver;
    QSet<QString> m_GoneWhileBusy;
    quint64 m_nNextId = 1;
    std::map<quint64, std::shared_ptr<BusObject>> m_Objects;
    QHash<QString, QSet<quint64>> m_ByClient;
    QDBusServiceWatcher* m_pWatcher = nullptr;
    class CNode;
    std::unique_ptr<CNode> m_pFactoryNode;
    std::unique_ptr<CNode> m_pObjectsNode;
    // The fixed objects, guarded by m_FixedLock (the receiving thread admits
    // their calls); their nodes stay until the receiving thread has stopped.
    mutable QMutex m_FixedLock;
    QHash<QString, IFixedObject*> m_Fixed;
    std::map<QString, std::unique_ptr<CNode>> m_FixedNodes;
};

// The D-Bus error message of a failed member: "0x%08X" and, when given, a
// blank and the description.
QString HResultMessage(HRESULT hr, const QString& description = QString());

// Sets the bytes of received messages the connection holds before it stops
// reading, through the bus library's function of that name (the default is
// the library's setter). When the library has no such function it says so
// in a warning (once per name) and returns false: the connection keeps the
// library's default limit.
inline constexpr char kReceiveLimitSetter[] = "dbus_connection_set_max_received_size";
bool SetReceiveLimit(const QDBusConnection& connection, qsizetype bytes, const char* setter = kReceiveLimitSetter);

// About how many bytes a call's arguments take: texts count their
// characters, other values their bytes.
qsizetype CallBytes(const QDBusMessage& message);
// About how many bytes these values take in a message on the bus (texts as
// UTF-8), at least as many as they do.
qsizetype ReplyBytes(const QList<QVariant>& values);

} // namespace tvdbus
