#include "shell/SingleInstance.h"

#include "platform/dbus/BusNames.h"
#include "platform/docviewgui/DocManager.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>

#include <climits>

namespace {

const QString kOpenDocument = QStringLiteral("OpenDocument");

// The bytes of the text in UTF-8 (never fewer than its UTF-16 units); stops
// counting once past limit.
qsizetype Utf8Bytes(QStringView text, qsizetype limit)
{
    if (text.size() > limit)
        return text.size();
    qsizetype n = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        n += u < 0x80 ? 1 : (u < 0x800 || c.isSurrogate()) ? 2 : 3;
        if (n > limit)
            break;
    }
    return n;
}

} // namespace

const qsizetype CSingleInstance::kMaxPathBytes = PATH_MAX - 1;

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
    QDBusMessage call = QDBusMessage::createMethodCall(ServiceName(), ObjectPath(), InterfaceName(), kOpenDocument);
    call << QFileInfo(path).absoluteFilePath();
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().constFirst().toBool();
}

CSingleInstance::~CSingleInstance()
{
    Stop();
}

bool CSingleInstance::Start(tvdbus::CBusServer* server, std::function<void(const QString&)> openDocument,
                            CDocManager* documents)
{
    if (m_bServing || !server || !server->IsServing())
        return false;
    m_OpenDocument = std::move(openDocument);
    m_pServer = server;
    m_pDocuments = documents;
    if (!server->AddFixedObject(ObjectPath(), this))
        return false;
    QDBusConnection bus = server->Connection();
    if (!bus.registerService(ServiceName())) {
        server->RemoveFixedObject(ObjectPath());
        return false;
    }
    if (documents)
        m_OpenEnded = connect(documents, &CDocManager::openEnded, server, &tvdbus::CBusServer::ResumeServing);
    m_bServing = true;
    return true;
}

void CSingleInstance::Stop()
{
    if (!m_bServing)
        return;
    m_bServing = false;
    disconnect(m_OpenEnded);
    if (m_pServer) {
        QDBusConnection bus = m_pServer->Connection();
        bus.unregisterService(ServiceName());
        m_pServer->RemoveFixedObject(ObjectPath());
    }
}

// On the bus server's receiving thread: looks only at the call.
tvdbus::IFixedObject::Admission CSingleInstance::Admit(const QDBusMessage& call) const
{
    Admission a;
    if ((!call.interface().isEmpty() && call.interface() != InterfaceName()) || call.member() != kOpenDocument) {
        a.wait = false;
        a.answer = call.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                         QStringLiteral("No such method"));
        return a;
    }
    if (call.signature() != QStringLiteral("s")) {
        a.wait = false;
        a.answer = call.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                         QStringLiteral("OpenDocument takes (s)"));
        return a;
    }
    const QString path = call.arguments().value(0).toString();
    // No file of the system has a longer name: refused before it waits.
    if (Utf8Bytes(path, kMaxPathBytes) > kMaxPathBytes) {
        a.wait = false;
        a.answer = call.createErrorReply(
            tvdbus::kHResultError, tvdbus::HResultMessage(E_INVALIDARG, QStringLiteral("The path is too long.")));
        return a;
    }
    // Only a full path means the same file for both programs.
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
        a.wait = false;
        a.answer = call.createReply(false);
        return a;
    }
    // Taken: the caller goes on while the file waits for its turn.
    a.answer = call.createReply(true);
    return a;
}

bool CSingleInstance::IsReady() const
{
    return !m_pDocuments || !m_pDocuments->IsOpening();
}

void CSingleInstance::Serve(const QDBusMessage& call, const QDBusConnection& connection, bool answered)
{
    if (!answered)
        connection.send(call.createReply(m_bServing && m_OpenDocument));
    if (m_bServing && m_OpenDocument)
        m_OpenDocument(call.arguments().value(0).toString());
}

QString CSingleInstance::Introspection() const
{
    return QStringLiteral("  <interface name=\"%1\">\n"
                          "    <method name=\"OpenDocument\">\n"
                          "      <arg name=\"path\" type=\"s\" direction=\"in\"/>\n"
                          "      <arg type=\"b\" direction=\"out\"/>\n"
                          "    </method>\n"
                          "  </interface>\n")
        .arg(InterfaceName());
}
