#pragma once
// One program per desktop session for the files the desktop opens: the
// running program offers "OpenDocument" at /Application on the session bus,
// and a second start with a file hands the path over and ends. Without a
// session bus every start runs on its own.
//
// The object is served by the program's bus server, under the bounds of the
// object model's calls: a call is answered as soon as it waits (the caller
// never waits for the document, nor for a message box about it), and the
// files are opened one after another as the server serves the calls, never
// while another open waits for its message box to be answered.

#include "platform/dbus/BusServer.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class CDocManager;

class CSingleInstance : public QObject, private tvdbus::IFixedObject {
    Q_OBJECT
public:
    static const QString& ServiceName();   // "org.tarvelin.Tarvelin"
    static const QString& ObjectPath();    // "/Application"
    static const QString& InterfaceName(); // "org.tarvelin.Tarvelin.Application"
    // The longest path taken, in bytes (UTF-8): the system's path limit
    // less its terminating null.
    static const qsizetype kMaxPathBytes;

    // Asks a running program to open the file; true when one took it.
    static bool HandOff(const QString& path);

    // Serves OpenDocument through the server, opening each file with
    // openDocument; with documents, no file is opened while one of their
    // opens is under way (its message box shown). False when the server or
    // the name is not available; the program then simply runs alone.
    bool Start(tvdbus::CBusServer* server, std::function<void(const QString&)> openDocument,
               CDocManager* documents = nullptr);
    void Stop();
    bool IsServing() const { return m_bServing; }

    ~CSingleInstance() override;

private:
    Admission Admit(const QDBusMessage& call) const override;
    bool IsReady() const override;
    void Serve(const QDBusMessage& call, const QDBusConnection& connection, bool answered) override;
    QString Introspection() const override;

    QPointer<tvdbus::CBusServer> m_pServer;
    QPointer<CDocManager> m_pDocuments;
    QMetaObject::Connection m_OpenEnded;
    std::function<void(const QString&)> m_OpenDocument;
    bool m_bServing = false;
};
