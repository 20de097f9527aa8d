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
// Calls are served on the thread the server lives on (the user-interface
// thread), one at a time: a call that arrives while a member runs a nested
// event loop (a message box) waits until that member has returned. Around
// every member the call is marked as coming from the client
// (tvcom::RemoteCallScope). Pointer parameters get storage of the server's
// own, at least kMinPointerElements elements, so no member ever reaches
// memory the client named.

#include "platform/com/Com.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <deque>
#include <map>
#include <memory>

class QDBusServiceWatcher;

namespace tvcom {
struct InterfaceInfo;
struct FuncInfo;
}

namespace tvdbus {

struct ObjectMapper;

class CBusServer : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMinPointerElements = 4096;

    explicit CBusServer(const QDBusConnection& connection = QDBusConnection::sessionBus(),
                        QObject* parent = nullptr);
    ~CBusServer() override;

    // Registers the factory and the objects' paths; with ownName also asks
    // for the well-known name. False when the bus or a path is not available.
    bool Start(bool ownName);
    // Releases every object and leaves the bus.
    void Stop();
    bool IsServing() const { return m_bServing; }

    int ObjectCount() const { return int(m_Objects.size()); }
    int ObjectCount(const QString& client) const;

signals:
    // An object was released (by its client, or because the client left).
    void objectReleased();

public:
    // Used by the bus's object nodes.
    bool HandleMessage(const QDBusMessage& message, const QDBusConnection& connection);
    QString Introspect(const QString& path) const;

private:
    struct BusObject;
    struct CallArgs;

    void Serve(const QDBusMessage& message, const QDBusConnection& connection);
    void DrainPending();
    void CreateInstance(const QDBusMessage& message, const QDBusConnection& connection);
    void CallObject(const std::shared_ptr<BusObject>& object, const QDBusMessage& message,
                    const QDBusConnection& connection);
    void CallTyped(const std::shared_ptr<BusObject>& object, const tvcom::FuncInfo& f,
                   const QDBusMessage& message, const QDBusConnection& connection);
    void CallInvoke(const std::shared_ptr<BusObject>& object, const QDBusMessage& message,
                    const QDBusConnection& connection);
    HRESULT InvokeMember(BusObject& object, const QString& client, DISPID dispid, WORD flags,
                         std::vector<VARIANT>& args, VARIANT* result, QString& description);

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
    std::deque<std::pair<QDBusMessage, QDBusConnection>> m_Pending;
    QSet<QString> m_GoneWhileBusy;
    quint64 m_nNextId = 1;
    std::map<quint64, std::shared_ptr<BusObject>> m_Objects;
    QHash<QString, QSet<quint64>> m_ByClient;
    QDBusServiceWatcher* m_pWatcher = nullptr;
    class CNode;
    std::unique_ptr<CNode> m_pFactoryNode;
    std::unique_ptr<CNode> m_pObjectsNode;
};

// The D-Bus error message of a failed member: "0x%08X" and, when given, a
// blank and the description.
QString HResultMessage(HRESULT hr, const QString& description = QString());

} // namespace tvdbus
