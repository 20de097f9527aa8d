// The bare reference of the round-trip benchmark: a trivial service on the
// session bus that answers every call at /Echo with the number 0, served the
// same way the program serves its objects (a virtual object, the main
// thread) but doing nothing else.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

namespace {

class CEcho : public QDBusVirtualObject {
public:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        connection.send(message.createReply(QVariant::fromValue(0)));
        return true;
    }
    QString introspect(const QString&) const override { return QString(); }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    CEcho echo;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerVirtualObject(QStringLiteral("/Echo"), &echo) ||
        !bus.registerService(QStringLiteral("org.tarvelin.BenchEcho")))
        return 1;
    return app.exec();
}
