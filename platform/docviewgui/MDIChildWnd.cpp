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
    // The manager forgets this window while it is still whole; the view goes
    // afterwards, with the widgets.
    if (m_pManager)
        m_pManager->OnFrameDestroyed(this);
}

void CMDIChildWnd::SetView(CView* pView)
{
    m_pView = pView;
    if (pView)
        setWidget(pView->GetViewWidget());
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
    if (m_pView && !m_pView->RequestClose([self] {
            if (self)
                self->close();
        })) {
        event->ignore();
        return;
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
