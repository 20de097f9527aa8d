#pragma once
// What the bus server's tests share: a bus of the test's own, a server on it
// in this process, a client connection (a client of its own), calls that wait
// for their answer while this thread goes on serving, creating objects
// through the class-object factory, and "av" argument lists for Invoke.

#include "platform/dbus/BusNames.h"
#include "platform/dbus/BusServer.h"
#include "tests/support/BusArguments.h"
#include "tests/support/PrivateBus.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QEventLoop>
#include <QtCore/qtestsupport_core.h>

#include <memory>

#include <gtest/gtest.h>

namespace tvtest {

class BusServerFixture : public ::testing::Test {
protected:
    static inline const QString kDispatch = QStringLiteral("org.tarvelin.Dispatch");

    void SetUp() override
    {
        ASSERT_TRUE(m_Bus.IsRunning());
        m_Server = std::make_unique<tvdbus::CBusServer>(m_Bus.Connect());
        ASSERT_TRUE(m_Server->Start(true));
        m_Client = m_Bus.Connect();
        ASSERT_TRUE(m_Client.isConnected());
    }
    void TearDown() override { m_Server.reset(); }

    // Calls and waits while this thread goes on serving.
    QDBusMessage Call(const QDBusConnection& c, const QString& path, const QString& itf, const QString& member,
                      const QList<QVariant>& args = {})
    {
        QDBusMessage m = QDBusMessage::createMethodCall(tvdbus::kServiceName, path, itf, member);
        m.setArguments(args);
        return c.call(m, QDBus::BlockWithGui, 120000);
    }
    QDBusMessage Call(const QString& path, const QString& itf, const QString& member, const QList<QVariant>& args = {})
    {
        return Call(m_Client, path, itf, member, args);
    }
    // A new object of the client (the test's own by default); its path.
    QString Create(const QString& name, const QDBusConnection* c = nullptr)
    {
        const QDBusMessage r = Call(c ? *c : m_Client, tvdbus::kClassObjectsPath, tvdbus::kClassFactoryInterface,
                                    QStringLiteral("CreateInstance"), {name});
        EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
        return r.arguments().value(0).value<QDBusObjectPath>().path();
    }
    // Waits until the condition holds, serving meanwhile. Calls of tens of
    // megabytes cross the bus slowly on a busy machine: the deadline only
    // bounds a hang.
    template <class F>
    bool WaitFor(F f, int ms = 120000)
    {
        return QTest::qWaitFor(f, ms);
    }

    // Invoke's argument list.
    static QVariant Av(const QList<QVariant>& items) { return tvtest::Av(items); }

    // The DISPID of a member, through the proxy.
    static DISPID DispidOf(IDispatch* d, const char16_t* name)
    {
        LPOLESTR names[1] = {const_cast<LPOLESTR>(reinterpret_cast<const OLECHAR*>(name))};
        DISPID id = DISPID_UNKNOWN;
        EXPECT_EQ(d->GetIDsOfNames(IID_NULL, names, 1, 0x409, &id), S_OK);
        return id;
    }

    PrivateBus m_Bus;
    std::unique_ptr<tvdbus::CBusServer> m_Server;
    QDBusConnection m_Client{QString()};
};

} // namespace tvtest
