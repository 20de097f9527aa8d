#pragma once
// A session bus of the test's own: a dbus-daemon started for the test (with
// the test's XDG folders, so it finds activation files written there) and
// stopped with the object. Tests that run the program as a bus server use it
// so that parallel tests never meet on one bus.

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QUuid>

namespace tvtest {

class PrivateBus {
public:
    PrivateBus()
    {
        m_Daemon.setProgram(QStringLiteral("dbus-daemon"));
        m_Daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                               QStringLiteral("--nosyslog"), QStringLiteral("--print-address=1")});
        m_Daemon.setProcessChannelMode(QProcess::SeparateChannels);
        m_Daemon.start();
        if (!m_Daemon.waitForStarted(10000))
            return;
        while (!m_Daemon.canReadLine() && m_Daemon.waitForReadyRead(10000)) {
        }
        m_strAddress = QString::fromUtf8(m_Daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        for (const QString& name : m_Connections)
            QDBusConnection::disconnectFromBus(name);
        m_Daemon.terminate();
        if (!m_Daemon.waitForFinished(5000))
            m_Daemon.kill();
        m_Daemon.waitForFinished(2000);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool IsRunning() const { return !m_strAddress.isEmpty(); }
    QString Address() const { return m_strAddress; }

    // A new connection of this process (a client of its own: its own unique name).
    QDBusConnection Connect()
    {
        const QString name = QStringLiteral("tvtest-") + QUuid::createUuid().toString(QUuid::Id128);
        m_Connections << name;
        return QDBusConnection::connectToBus(m_strAddress, name);
    }
    void Disconnect(const QDBusConnection& connection)
    {
        m_Connections.removeAll(connection.name());
        QDBusConnection::disconnectFromBus(connection.name());
    }

    // The environment of a process that is to use this bus as its session bus.
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_strAddress);
        return env;
    }

private:
    QProcess m_Daemon;
    QString m_strAddress;
    QStringList m_Connections;
};

} // namespace tvtest
