#include "platform/ribbon/CommandRouter.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QThread>

CCommandRouter& CCommandRouter::Instance()
{
    static CCommandRouter* router = new CCommandRouter;
    router->AttachToEventLoop();
    return *router;
}

CCommandRouter::CCommandRouter()
{
    // A timer event (not a queued call), so the refresh itself never counts as
    // activity that makes another refresh due.
    m_IdleTimer.setSingleShot(true);
    m_IdleTimer.setInterval(0);
    connect(&m_IdleTimer, &QTimer::timeout, this, [this] {
        m_bDirty = false;
        m_BusyTimer.stop();
        emit idleUpdate();
    });
    m_BusyTimer.setSingleShot(true);
    m_BusyTimer.setInterval(150);
    connect(&m_BusyTimer, &QTimer::timeout, this, [this] {
        if (m_bDirty)
            UpdateNow();
    });
}

void CCommandRouter::AttachToEventLoop()
{
    if (m_bAttached || !QCoreApplication::instance())
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (thread() != app->thread()) {
        moveToThread(app->thread());
        m_IdleTimer.moveToThread(app->thread());
        m_BusyTimer.moveToThread(app->thread());
    }
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(app->thread());
    if (!dispatcher)
        return;
    m_bAttached = true;
    app->installEventFilter(this);
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &CCommandRouter::OnAboutToBlock);
}

void CCommandRouter::SetActiveTargetsProvider(std::function<QList<CCmdTarget*>()> provider)
{
    m_ActiveTargets = std::move(provider);
    RequestIdleUpdate();
}

void CCommandRouter::SetFrameTarget(CCmdTarget* pFrame)
{
    m_pFrame = pFrame;
    RequestIdleUpdate();
}

void CCommandRouter::SetAppTarget(CCmdTarget* pApp)
{
    m_pApp = pApp;
    RequestIdleUpdate();
}

QList<CCmdTarget*> CCommandRouter::Chain() const
{
    QList<CCmdTarget*> chain;
    if (m_ActiveTargets)
        chain = m_ActiveTargets();
    if (m_pFrame)
        chain.append(m_pFrame);
    if (m_pApp)
        chain.append(m_pApp);
    chain.removeAll(nullptr);
    return chain;
}

bool CCommandRouter::Execute(int id)
{
    bool handled = false;
    for (CCmdTarget* target : Chain()) {
        if (target->OnCommand(id)) {
            handled = true;
            break;
        }
    }
    emit commandExecuted(id);
    RequestIdleUpdate();
    return handled;
}

bool CCommandRouter::Update(CCmdUI& cmdUI) const
{
    const QList<CCmdTarget*> chain = Chain();
    bool answered = false;
    for (CCmdTarget* target : chain) {
        if (target->OnUpdateCommand(&cmdUI)) {
            answered = true;
            break;
        }
    }
    // An update handler that leaves the enabled state alone (it only checks,
    // say) gets the same rule as an element without one.
    if (!cmdUI.m_Enabled) {
        bool hasHandler = false;
        for (CCmdTarget* target : chain) {
            if (target->HasCommandHandler(cmdUI.m_nID)) {
                hasHandler = true;
                break;
            }
        }
        cmdUI.Enable(hasHandler);
    }
    return answered;
}

void CCommandRouter::RequestIdleUpdate()
{
    m_bDirty = true;
    // Outside a running loop (start-up, tests driving widgets directly) the
    // refresh still comes at the next turn of the loop.
    if (!m_IdleTimer.isActive() && QThread::currentThread() == thread())
        m_IdleTimer.start();
}

void CCommandRouter::UpdateNow()
{
    m_IdleTimer.stop();
    m_BusyTimer.stop();
    m_bDirty = false;
    emit idleUpdate();
}

void CCommandRouter::OnAboutToBlock()
{
    if (m_bDirty && !m_IdleTimer.isActive())
        m_IdleTimer.start();
}

void CCommandRouter::MarkDirty()
{
    m_bDirty = true;
    if (!m_BusyTimer.isActive() && QThread::currentThread() == thread())
        m_BusyTimer.start();
}

bool CCommandRouter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::FocusIn:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::Close:
        MarkDirty();
        break;
    default:
        // Posted events of the program (cross-thread reports and the like).
        if (event->type() >= QEvent::User && event->type() <= QEvent::MaxUser)
            MarkDirty();
        break;
    }
    return QObject::eventFilter(watched, event);
}
