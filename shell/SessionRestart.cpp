#include "shell/SessionRestart.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace {

class CQtStateRequest : public ISessionStateRequest {
public:
    explicit CQtStateRequest(QSessionManager& manager) : m_Manager(manager) {}
    QString SessionId() const override { return m_Manager.sessionId(); }
    void SetRestartCommand(const QStringList& command) override { m_Manager.setRestartCommand(command); }
    void SetRestartHint(QSessionManager::RestartHint hint) override { m_Manager.setRestartHint(hint); }

private:
    QSessionManager& m_Manager;
};

} // namespace

CSessionRestart::CSessionRestart(std::function<QString()> identifier, QString program)
    : m_Identifier(std::move(identifier)), m_strProgram(std::move(program))
{
}

CSessionRestart::~CSessionRestart() { Stop(); }

void CSessionRestart::Start()
{
    KeepSessionLossHarmless();
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!gui || m_StateConnection)
        return;
    const auto answer = [this](QSessionManager& manager) {
        CQtStateRequest request(manager);
        OnSaveStateRequest(request);
    };
    // A save of the data alone (the session manager's "Global") asks only for the data, one of
    // the state alone ("Local") only for the state; "Both" asks for the data, then the state.
    m_DataConnection = QObject::connect(gui, &QGuiApplication::commitDataRequest, gui, answer);
    m_StateConnection = QObject::connect(gui, &QGuiApplication::saveStateRequest, gui, answer);
}

void CSessionRestart::Stop()
{
    QObject::disconnect(m_DataConnection);
    QObject::disconnect(m_StateConnection);
    m_DataConnection = {};
    m_StateConnection = {};
}

QStringList CSessionRestart::RestartCommand(const QString& identifier) const
{
    const QString program = m_strProgram.isEmpty() ? QCoreApplication::applicationFilePath() : m_strProgram;
    return {program, QLatin1Char('-') + RestartSwitch(), identifier};
}

void CSessionRestart::OnSaveStateRequest(ISessionStateRequest& request) const
{
    QString identifier = m_Identifier ? m_Identifier() : QString();
    if (identifier.isEmpty())
        identifier = request.SessionId();
    if (identifier.isEmpty())
        identifier = QStringLiteral("0");
    request.SetRestartCommand(RestartCommand(identifier));
    request.SetRestartHint(QSessionManager::RestartIfRunning);
}
