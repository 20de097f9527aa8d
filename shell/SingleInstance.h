#pragma once
// One program per desktop session for the files the desktop opens: the
// running program offers "OpenDocument" on the session bus, and a second
// start with a file hands the path over and ends. Without a session bus every
// start runs on its own.

#include <QObject>
#include <QString>

#include <functional>

class CSingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tarvelin.Tarvelin.Application")
public:
    static const QString& ServiceName();   // "org.tarvelin.Tarvelin"
    static const QString& ObjectPath();    // "/Application"
    static const QString& InterfaceName(); // "org.tarvelin.Tarvelin.Application"

    // Asks a running program to open the file; true when one took it.
    static bool HandOff(const QString& path);

    // Serves OpenDocument with this handler (called from the event loop,
    // after the call has been answered). False when the bus or the name is
    // not available; the program then simply runs alone.
    bool Start(std::function<void(const QString&)> openDocument);
    void Stop();
    bool IsServing() const { return m_bServing; }

    ~CSingleInstance() override;

public slots:
    // Accepts the path when it is absolute; the file is opened afterwards.
    Q_SCRIPTABLE bool OpenDocument(const QString& path);

private:
    std::function<void(const QString&)> m_OpenDocument;
    bool m_bServing = false;
};
