#pragma once
// CSessionRestart: the program's registration with the desktop session manager. When the session
// manager asks the program to save its state (before the session ends, or at a checkpoint), the
// program gives it the command that starts it again, "<program> -RestartByRestartManager <id>",
// and asks to be restarted if it was running then. <id> names what the session's end keeps for
// that start: the recovery session of this program (CRecoveryManager), whose documents the
// restarted program restores without asking.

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

    // Answers the application's save-state requests from now on.
    void Start();
    void Stop();

    // One save-state request: the restart command and the hint.
    void OnSaveStateRequest(ISessionStateRequest& request) const;
    // The command that restarts the program for that identifier.
    QStringList RestartCommand(const QString& identifier) const;

private:
    std::function<QString()> m_Identifier;
    QString m_strProgram;
    QMetaObject::Connection m_Connection;
};
