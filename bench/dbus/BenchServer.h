/*
 * Start brings up a private dbus-daemon whose config, data, cache and runtime folders sit in one
 * temporary directory. It reads the bus address from the daemon, runs the program once with
 * -Register, then starts it with -Embedding and waits for its bus name. Every child gets m_Env, so
 * all of them share that bus and those folders instead of the user's. Connect, WaitForName and
 * CreateObject all need m_strAddress, so Start must have succeeded first. The destructor stops the
 * program before the daemon.
 */
#pragma once
// What the bus benchmarks share: a private session bus, temporary XDG
// folders, the program registered there and started as a client's server,
// the echo service as the bare reference, and creating objects by ProgID.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <fstream>
#include <unistd.h>

class CBenchServer {
public:
    bool Start()
    {
        if (!m_Root.isValid())
            return false;
        for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            // Each folder is named after its variable in lower case, for example XDG_RUNTIME_DIR
            // becomes "<root>/xdg_runtime_dir".
            const QString dir = m_Root.path() + u'/' + QString::fromLatin1(var).toLower();
            QDir().mkpath(dir);
            m_Env.insert(QString::fromLatin1(var), dir);
        }
        // The XDG base directory rules expect the runtime folder to be readable and writable by
        // its owner only.
        QFile::setPermissions(m_Env.value(QStringLiteral("XDG_RUNTIME_DIR")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_Env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_Daemon.setProcessEnvironment(m_Env);
        m_Daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                        QStringLiteral("--nosyslog"), QStringLiteral("--print-address=1")});
        if (!m_Daemon.waitForStarted(10000))
            return false;
        // Waits until a whole line has arrived, because --print-address=1 writes the address to
        // stdout as one line. It gives up when a 10 s wait brings no data.
        while (!m_Daemon.canReadLine() && m_Daemon.waitForReadyRead(10000)) {
        }
        m_strAddress = QString::fromUtf8(m_Daemon.readLine()).trimmed();
        m_Env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_strAddress);

        QProcess reg;
        reg.setProcessEnvironment(m_Env);
        reg.start(QStringLiteral(TV_PROGRAM), {QStringLiteral("-Register")});
        // Registration has to finish with exit code 0 before the server starts, so that the class
        // factory's entries exist when clients ask for them.
        if (!reg.waitForFinished(60000) || reg.exitCode() != 0)
            return false;
        m_Program.setProcessEnvironment(m_Env);
        m_Program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_Program.start(QStringLiteral(TV_PROGRAM), {QStringLiteral("-Embedding")});
        return m_Program.waitForStarted(10000) && WaitForName(QStringLiteral("org.tarvelin.Tarvelin"));
    }
    ~CBenchServer()
    {
        // Each process gets a terminate request and 5 s to end, then is killed and given 2 s more.
        for (QProcess* p : {&m_Program, &m_Daemon}) {
            p->terminate();
            if (!p->waitForFinished(5000))
                p->kill();
            p->waitForFinished(2000);
        }
    }

    QDBusConnection Connect(const QString& name)
    {
        return QDBusConnection::connectToBus(m_strAddress, name);
    }
    bool WaitForName(const QString& name)
    {
        QDBusConnection c = Connect(QStringLiteral("bench-watch"));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 30000) {
            // interface() is null when the connection could not be made. Polling every 50 ms for
            // 30 s comes to about 600 checks.
            if (c.interface() && c.interface()->isServiceRegistered(name).value())
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    // Start(), then the trivial echo service (the bare reference) as `echo`
    // on the bus, waiting for its name; says on stderr what did not start.
    bool StartWithEcho(QProcess& echo, const QString& echoProgram)
    {
        if (!Start()) {
            std::fprintf(stderr, "the program did not start as a server\n");
            return false;
        }
        echo.setProcessEnvironment(m_Env);
        echo.start(echoProgram, {});
        if (!WaitForName(QStringLiteral("org.tarvelin.BenchEcho"))) {
            std::fprintf(stderr, "the echo service did not start\n");
            return false;
        }
        return true;
    }
    // A new object of the program's class by its ProgID; its object path.
    static QString CreateObject(const QDBusConnection& c, const QString& progId, int timeoutMs = -1)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.tarvelin.Tarvelin"),
                                                        QStringLiteral("/ClassObjects"),
                                                        QStringLiteral("org.tarvelin.ClassFactory"),
                                                        QStringLiteral("CreateInstance"));
        m << progId;
        // A failed or timed-out call has no arguments, so value(0) is an empty QVariant and the
        // returned path is an empty string. A timeoutMs of -1 uses the default D-Bus timeout.
        return c.call(m, QDBus::Block, timeoutMs).arguments().value(0).value<QDBusObjectPath>().path();
    }

    QProcessEnvironment Environment() const { return m_Env; }
    qint64 ProgramPid() const { return m_Program.processId(); }
    bool ProgramRunning() const { return m_Program.state() == QProcess::Running; }

    // Resident memory of a process in MiB.
    static double ResidentMiB(qint64 pid)
    {
        std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
        long pages = 0, resident = 0;
        // statm gives the total size first and the resident size second, both in pages. For
        // example, 25,600 resident pages of 4,096 bytes are 100 MiB. An unreadable file leaves
        // resident at 0.
        statm >> pages >> resident;
        return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
    }

private:
    QTemporaryDir m_Root;
    // Starting from the system environment keeps PATH and similar variables for the children.
    QProcessEnvironment m_Env = QProcessEnvironment::systemEnvironment();
    QProcess m_Daemon;
    QProcess m_Program;
    QString m_strAddress;
};
