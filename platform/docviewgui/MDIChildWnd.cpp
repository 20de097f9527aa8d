#include "platform/docviewgui/MDIChildWnd.h"

#include "platform/docview/Document.h"
#include "platform/docviewgui/DocManager.h"
#include "platform/docviewgui/View.h"
#include "platform/ribbon/CommandIds.h"

#include <QCloseEvent>
#include <QPointer>

CMDIChildWnd::CMDIChildWnd(CDocManager& manager, CDocument* pDocument, QWidget* parent)
    : QMdiSubWindow(parent), m_Manager(manager), m_pManager(&manager), m_pDocument(pDocument)
{
    setAttribute(Qt::WA_DeleteOnClose);
    MapCommand(ID_FILE_SAVE, [this] { m_Manager.DoFileSave(m_pDocument); });
    MapCommand(ID_FILE_SAVE_AS, [this] { m_Manager.DoSave(m_pDocument, true); });
    MapCommand(ID_FILE_CLOSE, [this] { m_Manager.CloseDocument(m_pDocument); });
}

CMDIChildWnd::~CMDIChildWnd()
{
    // The views go with the widgets below this one; whoever remembers one
    // hears of it while this window is still whole.
    const QList<CView*> views = m_Views;
    m_Views.clear();
    for (CView* pView : views)
        emit viewClosing(pView);
    // The manager forgets this window while it is still whole; the view goes
    // afterwards, with the widgets.
    if (m_pManager)
        m_pManager->OnFrameDestroyed(this);
}

void CMDIChildWnd::SetView(CView* pView)
{
    m_pView = pView;
    m_Views.clear();
    if (pView) {
        m_Views.append(pView);
        // A derived window may hold the view inside a widget of its own.
        if (!widget())
            setWidget(pView->GetViewWidget());
    }
}

CView* CMDIChildWnd::CreatePaneView()
{
    CView* pView = m_MakeView ? m_MakeView() : nullptr;
    if (pView)
        m_Views.append(pView);
    return pView;
}

void CMDIChildWnd::RemovePaneView(CView* pView)
{
    if (!m_Views.removeOne(pView))
        return;
    if (m_pView == pView)
        m_pView = nullptr; // the next active view follows
    emit viewClosing(pView);
}

void CMDIChildWnd::SetActiveView(CView* pView)
{
    if (pView == m_pView)
        return;
    CView* pBefore = m_pView;
    m_pView = pView;
    emit activeViewChanged(pView, pBefore);
}

void CMDIChildWnd::UpdateTitle()
{
    if (m_pDocument)
        setWindowTitle(m_pDocument->GetTitle());
}

void CMDIChildWnd::CloseWithoutPrompt()
{
    m_bForceClose = true;
    close();
}

void CMDIChildWnd::closeEvent(QCloseEvent* event)
{
    if (m_bForceClose) {
        m_bClosing = true;
        QMdiSubWindow::closeEvent(event);
        return;
    }
    // A busy view keeps its window until it has wound down, then closes it.
    QPointer<CMDIChildWnd> self(this);
    for (CView* pView : GetViews()) {
        if (!pView->RequestClose([self] {
                if (self)
                    self->close();
            })) {
            event->ignore();
            return;
        }
    }
    // The save prompt comes now, so whoever closes the window (its tab, the
    // main window closing all of them) learns at once whether it closed.
    if (!m_Manager.CanCloseFrame(this)) {
        event->ignore();
        return;
    }
    m_bClosing = true;
    QMdiSubWindow::closeEvent(event);
    // Releasing the document may destroy windows, so it happens after this
    // handler returns.
    QPointer<CDocManager> manager(&m_Manager);
    CDocument* pDocument = m_pDocument;
    QMetaObject::invokeMethod(
        &m_Manager, [manager, pDocument] {
            if (manager)
                manager->OnFrameClosed(pDocument);
        },
        Qt::QueuedConnection);
}
