#include "platform/docviewgui/MDIChildWnd.h"

#include "platform/docview/Document.h"
#include "platform/docviewgui/DocManager.h"
#include "platform/docviewgui/View.h"
#include "platform/ribbon/CommandIds.h"

#include <QCloseEvent>
#include <QPointer>

CMDIChildWnd::CMDIChildWnd(CDocManager& manager, CDocument* pDocument, QWidget* parent)
    : QMdiSubWindow(parent), m_Manager(manager), m_pDocument(pDocument)
{
    setAttribute(Qt::WA_DeleteOnClose);
    MapCommand(ID_FILE_SAVE, [this] { m_Manager.DoFileSave(m_pDocument); });
    MapCommand(ID_FILE_SAVE_AS, [this] { m_Manager.DoSave(m_pDocument, true); });
    MapCommand(ID_FILE_CLOSE, [this] { m_Manager.CloseDocument(m_pDocument); });
}

CMDIChildWnd::~CMDIChildWnd() = default;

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
        QMdiSubWindow::closeEvent(event);
        return;
    }
    // The document decides: the last window of a document closes the document.
    // That may destroy this window, so it happens after this handler returns.
    event->ignore();
    QPointer<CMDIChildWnd> self(this);
    QMetaObject::invokeMethod(
        &m_Manager, [self] {
            if (self)
                self->m_Manager.CloseFrame(self.data());
        },
        Qt::QueuedConnection);
}
