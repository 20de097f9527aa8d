#include "shell/SingleInstance.h"

#include "platform/dbus/BusNames.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

const QString& CSingleInstance::ServiceName()
{
    return tvdbus::kServiceName;
}

const QString& CSingleInstance::ObjectPath()
{
    static const QString path = QStringLiteral("/Application");
    return path;
}

const QString& CSingleInstance::InterfaceName()
{
    static const QString name = QStringLiteral("org.tarvelin.Tarvelin.Application");
    return name;
}

bool CSingleInstance::HandOff(const QString& path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (!bus.interface()->isServiceRegistered(ServiceName()).value())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(ServiceName(), ObjectPath(), InterfaceName(),
                                                       QStringLiteral("OpenDocument"));
    call << QFileInfo(path).absoluteFilePath();
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().constFirst().toBool();
}

CSingleInstance::~CSingleInstance()
{
    Stop();
}

bool CSingleInstance::Start(std::function<void(const QString&)> openDocument)
{
    m_OpenDocument = std::move(openDocument);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    if (!bus.registerObject(ObjectPath(), this, QDBusConnection::ExportScriptableSlots))
        return false;
    if (!bus.registerService(ServiceName())) {
        bus.unregisterObject(ObjectPath());
        return false;
    }
    m_bServing = true;
    return true;
}

void CSingleInstance::Stop()
{
    if (!m_bServing)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(ServiceName());
    bus.unregisterObject(ObjectPath());
    m_bServing = false;
}

bool CSingleInstance::OpenDocument(const QString& path)
{
    // Only a full path means the same file for both programs.
    if (!m_OpenDocument || path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    // The caller must not wait for the document (or a message box about it).
    QMetaObject::invokeMethod(this, [this, path] { m_OpenDocument(path); }, Qt::QueuedConnection);
    return true;
}
