#pragma once
// Routes a command id along the chain of command targets: the targets of the
// active document window (its view first), then the main frame, then the
// application. Also drives the idle-time refresh of update handlers: after
// user input or a posted event the ribbon is told to ask the handlers again
// once the event loop has nothing else to do (no polling, no busy loop).

#include "platform/ribbon/CmdTarget.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>

class CCommandRouter : public QObject {
    Q_OBJECT
public:
    // The router of the user-interface thread (made on first use).
    static CCommandRouter& Instance();

    // The targets of the active document window, most specific first (view,
    // document, child frame); empty when no document window is active.
    void SetActiveTargetsProvider(std::function<QList<CCmdTarget*>()> provider);
    void SetFrameTarget(CCmdTarget* pFrame);
    void SetAppTarget(CCmdTarget* pApp);
    CCmdTarget* FrameTarget() const { return m_pFrame; }
    CCmdTarget* AppTarget() const { return m_pApp; }

    // The whole chain in routing order.
    QList<CCmdTarget*> Chain() const;

    // Runs the command on the first target that handles it; false when none
    // does. Afterwards an idle refresh is due.
    bool Execute(int id);

    // Asks the first target with an update handler for id. When no handler
    // set the enabled state, the element is enabled when some target handles
    // the command, else disabled. True when an update handler answered.
    bool Update(CCmdUI& cmdUI) const;

    // Marks the refresh as due at the next idle moment.
    void RequestIdleUpdate();
    // Refreshes at once (used after a command and by tests).
    void UpdateNow();

signals:
    // The ribbon and the other command users refresh their elements.
    void idleUpdate();
    void commandExecuted(int id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CCommandRouter();
    void AttachToEventLoop();
    void OnAboutToBlock();
    void MarkDirty();

    std::function<QList<CCmdTarget*>()> m_ActiveTargets;
    CCmdTarget* m_pFrame = nullptr;
    CCmdTarget* m_pApp = nullptr;
    QTimer m_IdleTimer;
    // Input while the loop never gets to wait (a view drawing frame after
    // frame) still refreshes the elements, a little later.
    QTimer m_BusyTimer;
    bool m_bDirty = true;
    bool m_bAttached = false;
};
