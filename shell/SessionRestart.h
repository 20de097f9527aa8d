#pragma once
// CSessionRestart: the program's registration with the desktop session manager. Whenever the
// session manager asks the program to save itself (before the session ends, or at a checkpoint),
// whatever it asks for (the user's data, the program's state, or both), the program gives it the
// command that starts it again, "<program> -RestartByRestartManager <id>", and asks to be
// restarted if it was running then. <id> names what the session's end keeps for that start: the
// recovery session of this program (CRecoveryManager), whose documents the restarted program
// restores without asking.
//
// Losing the session manager never ends the program: when its connection breaks (the manager
// died) or the manager reports a fatal error, the connection is dropped and the program goes on
// without it, the user's documents as they were.

#include <QSessionManager>
#include <QString>
#include <QStringList>

#include <functional>

// What a save-state request lets the program register (QSessionManager, or a test's own).
class ISessionStateRequest {
public:
    virtual ~ISessionStateRequest() = default;
    virtual QString SessionId() const = 0;
    virtual void SetRestartCommand(const QStringList& command) = 0;
    virtual void SetRestartHint(QSessionManager::RestartHint hint) = 0;
};

class CSessionRestart {
public:
    // The switch of the restart command.
    static QString RestartSwitch() { return QStringLiteral("RestartByRestartManager"); }

    // identifier: what the restarted program is to restore (empty: the session manager's id).
    // program: the program file (default: this executable).
    explicit CSessionRestart(std::function<QString()> identifier, QString program = QString());
    ~CSessionRestart();
    CSessionRestart(const CSessionRestart&) = delete;
    CSessionRestart& operator=(const CSessionRestart&) = delete;

    // Answers the application's save requests from now on (and keeps a lost session manager
    // harmless, see KeepSessionLossHarmless).
    void Start();
    void Stop();

    // One save request, for the data or the state: the restart command and the hint. The
    // toolkit sets a restart command of its own before each, so every one sets this one again.
    void OnSaveStateRequest(ISessionStateRequest& request) const;

    // Replaces the session connection's error handlers, which would end the process, by ones that
    // drop the connection and let the program go on. Called before the QApplication is made,
    // it also covers the start-up.
    static void KeepSessionLossHarmless();

    // The command that restarts the program for that identifier.
    QStringList RestartCommand(const QString& identifier) const;

private:
    std::function<QString()> m_Identifier;
    QString m_strProgram;
    QMetaObject::Connection m_StateConnection;
    QMetaObject::Connection m_DataConnection;
};
