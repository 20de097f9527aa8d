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
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!gui || m_Connection)
        return;
    m_Connection = QObject::connect(gui, &QGuiApplication::saveStateRequest, gui, [this](QSessionManager& manager) {
        CQtStateRequest request(manager);
        OnSaveStateRequest(request);
    });
}

void CSessionRestart::Stop()
{
    if (m_Connection)
        QObject::disconnect(m_Connection);
    m_Connection = {};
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
