#include "platform/docviewgui/DocManager.h"

#include "platform/docview/Document.h"
#include "platform/docviewgui/DocTemplate.h"
#include "platform/docviewgui/MDIChildWnd.h"
#include "platform/docviewgui/View.h"
#include "platform/msgbox/MessageBoxService.h"
#include "platform/registry/AppProfile.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>

CDocManager::CDocManager()
{
    m_ChooseOpen = [this](const QString& suggested) {
        const CMultiDocTemplate* t = GetDocTemplate();
        const QString filter = t ? t->GetDocString(CMultiDocTemplate::filterName) : QString();
        return QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), suggested, filter);
    };
    m_ChooseSave = [this](const QString& suggested) {
        const CMultiDocTemplate* t = GetDocTemplate();
        const QString filter = t ? t->GetDocString(CMultiDocTemplate::filterName) : QString();
        return QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(), suggested, filter);
    };
}

CDocManager::~CDocManager()
{
    // Documents still open at the end belong to us. Their windows go first:
    // a view reads its document while it is destroyed.
    const QList<CMDIChildWnd*> frames = m_Frames;
    for (CMDIChildWnd* f : frames)
        delete f;
    const QList<CDocument*> docs = m_Documents;
    m_Documents.clear();
    qDeleteAll(docs);
}

void CDocManager::SetMdiArea(QMdiArea* pArea)
{
    m_pArea = pArea;
    if (pArea)
        connect(pArea, &QMdiArea::subWindowActivated, this, &CDocManager::OnSubWindowActivated);
}

void CDocManager::AddDocTemplate(CMultiDocTemplate* pTemplate)
{
    m_Templates.emplace_back(pTemplate);
}

CMDIChildWnd* CDocManager::CreateFrameWithView(CDocument* pDocument)
{
    CMultiDocTemplate* t = GetDocTemplate();
    CMDIChildWnd* pFrame = t->CreateFrame(*this, pDocument);
    CView* pView = t->CreateView(pDocument);
    if (pView) {
        pView->SetDocument(pDocument);
        pFrame->SetView(pView);
    }
    pFrame->SetViewFactory([t, pDocument] {
        CView* pPane = t->CreateView(pDocument);
        if (pPane)
            pPane->SetDocument(pDocument);
        return pPane;
    });
    if (m_pArea)
        m_pArea->addSubWindow(pFrame);
    m_Frames.append(pFrame);
    // A view that goes is forgotten before it is destroyed.
    connect(pFrame, &CMDIChildWnd::viewClosing, this, [this](CView* pGoing) {
        if (m_pLastActiveView == pGoing)
            m_pLastActiveView = nullptr;
    });
    connect(pFrame, &CMDIChildWnd::activeViewChanged, this, [this, pFrame](CView* pNow, CView*) {
        if (GetActiveFrame() == pFrame)
            ActivateView(pNow);
    });
    return pFrame;
}

void CDocManager::OnFrameDestroyed(CMDIChildWnd* pFrame)
{
    // Called from the window's own destructor, while it is still whole: the
    // pointer is only compared here.
    m_Frames.removeAll(pFrame);
    // Every view of the window goes with it, not only its active one.
    if (m_pLastActiveView && (m_pLastActiveView == pFrame->GetActiveView() ||
                              pFrame->isAncestorOf(m_pLastActiveView->GetViewWidget())))
        m_pLastActiveView = nullptr;
}

CDocument* CDocManager::OnFileNew()
{
    CMultiDocTemplate* t = GetDocTemplate();
    if (!t)
        return nullptr;
    CDocument* pDocument = CreateTrackedDocument(t);
    if (!pDocument)
        return nullptr;
    // As the class library does: the window exists before the document is set up.
    CMDIChildWnd* pFrame = CreateFrameWithView(pDocument);
    pDocument->SetTitle(t->NextUntitledTitle());
    if (!pDocument->OnNewDocument()) {
        DestroyDocument(pDocument);
        return nullptr;
    }
    ShowNewFrame(pFrame);
    emit documentsChanged();
    return pDocument;
}

CDocument* CDocManager::OpenDocumentFile(const QString& path)
{
    struct Opening {
        CDocManager& m;
        explicit Opening(CDocManager& manager) : m(manager) { ++m.m_nOpening; }
        ~Opening()
        {
            if (--m.m_nOpening == 0)
                emit m.openEnded();
        }
    } opening(*this);
    CMultiDocTemplate* t = GetDocTemplate();
    if (!t || path.isEmpty())
        return nullptr;
    const QString full = QFileInfo(path).absoluteFilePath();
    for (CDocument* d : std::as_const(m_Documents)) {
        if (!d->GetPathName().isEmpty() && QFileInfo(d->GetPathName()).absoluteFilePath() == full) {
            const QList<CMDIChildWnd*> frames = FramesOf(d);
            if (!frames.isEmpty() && m_pArea)
                m_pArea->setActiveSubWindow(frames.first());
            return d;
        }
    }
    if (!QFileInfo(full).isFile()) {
        AfxMessageBox(QStringLiteral("%1\nCannot open file.").arg(full), MB_ICONEXCLAMATION);
        return nullptr;
    }
    CDocument* pDocument = CreateTrackedDocument(t);
    if (!pDocument)
        return nullptr;
    CMDIChildWnd* pFrame = CreateFrameWithView(pDocument);
    if (!pDocument->OpenFrom(full)) {
        // A damaged file keeps what was read; only a file that could not be
        // opened at all ends here.
        DestroyDocument(pDocument);
        return nullptr;
    }
    ShowNewFrame(pFrame);
    AddToRecentFileList(full);
    emit documentsChanged();
    return pDocument;
}

CDocument* CDocManager::OpenDocumentCopy(const QString& copyPath, const QString& pathName, const QString& title)
{
    CMultiDocTemplate* t = GetDocTemplate();
    if (!t || copyPath.isEmpty())
        return nullptr;
    CDocument* pDocument = CreateTrackedDocument(t);
    if (!pDocument)
        return nullptr;
    CMDIChildWnd* pFrame = CreateFrameWithView(pDocument);
    if (!pDocument->OnOpenDocument(copyPath)) {
        DestroyDocument(pDocument);
        return nullptr;
    }
    if (!pathName.isEmpty()) {
        pDocument->SetPathName(pathName);
    } else {
        pDocument->SetTitle(title);
        t->NoteUntitledTitle(title);
    }
    pDocument->SetModifiedFlag(true);
    ShowNewFrame(pFrame);
    emit documentsChanged();
    return pDocument;
}

bool CDocManager::DoFileSave(CDocument* pDocument)
{
    if (!pDocument)
        return false;
    const bool bReplace = pDocument->GetPathName().isEmpty() || !QFileInfo(pDocument->GetPathName()).isWritable();
    return DoSave(pDocument, bReplace);
}

bool CDocManager::DoSave(CDocument* pDocument, bool bReplace)
{
    if (!pDocument)
        return false;
    QString path = pDocument->GetPathName();
    if (bReplace || path.isEmpty()) {
        QString suggested = path;
        const CMultiDocTemplate* t = GetDocTemplate();
        const QString ext = t ? t->GetDocString(CMultiDocTemplate::filterExt) : QString();
        if (suggested.isEmpty())
            suggested = pDocument->GetTitle() + ext;
        path = m_ChooseSave ? m_ChooseSave(suggested) : QString();
        if (path.isEmpty())
            return false;
        if (!ext.isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += ext;
    }
    if (!pDocument->SaveTo(path))
        return false;
    for (CMDIChildWnd* f : FramesOf(pDocument))
        f->UpdateTitle();
    AddToRecentFileList(path);
    return true;
}

bool CDocManager::SaveModified(CDocument* pDocument)
{
    if (!pDocument || !pDocument->IsModified())
        return true;
    QString name = pDocument->GetPathName();
    name = name.isEmpty() ? pDocument->GetTitle() : QFileInfo(name).fileName();
    switch (AfxMessageBox(QStringLiteral("Save changes to %1?").arg(name), MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL:
        return false;
    case IDYES:
        return DoFileSave(pDocument);
    default:
        return true;
    }
}

bool CDocManager::CloseDocument(CDocument* pDocument)
{
    if (!pDocument || !m_Documents.contains(pDocument))
        return false;
    // Busy views first: the document closes once they have wound down.
    QPointer<CDocManager> self(this);
    for (CMDIChildWnd* f : FramesOf(pDocument)) {
        for (CView* pView : f->GetViews()) {
            if (!pView->RequestClose([self, pDocument] {
                    if (self && self->m_Documents.contains(pDocument))
                        self->CloseDocument(pDocument);
                }))
                return false;
        }
    }
    if (!SaveModified(pDocument))
        return false;
    pDocument->OnCloseDocument();
    // A document without a close handler call (a derived class that did not
    // reach the base step) is still released here.
    if (m_Documents.contains(pDocument))
        DestroyDocument(pDocument);
    return true;
}

bool CDocManager::CloseFrame(CMDIChildWnd* pFrame)
{
    CDocument* pDocument = pFrame->GetActiveDocument();
    if (pDocument && FramesOf(pDocument).size() <= 1)
        return CloseDocument(pDocument);
    pFrame->CloseWithoutPrompt();
    return true;
}

bool CDocManager::CanCloseFrame(CMDIChildWnd* pFrame)
{
    CDocument* pDocument = pFrame->GetActiveDocument();
    if (pDocument && m_Documents.contains(pDocument) && FramesOf(pDocument).size() <= 1)
        return SaveModified(pDocument);
    return true;
}

void CDocManager::OnFrameClosed(CDocument* pDocument)
{
    if (!pDocument || !m_Documents.contains(pDocument) || !FramesOf(pDocument).isEmpty())
        return;
    pDocument->OnCloseDocument();
    if (m_Documents.contains(pDocument))
        DestroyDocument(pDocument);
}

void CDocManager::CloseAllDocuments()
{
    const QList<CDocument*> docs = m_Documents;
    for (CDocument* d : docs) {
        if (!m_Documents.contains(d))
            continue;
        d->OnCloseDocument();
        if (m_Documents.contains(d))
            DestroyDocument(d);
    }
}

CMDIChildWnd* CDocManager::CreateNewWindow(CDocument* pDocument)
{
    if (!pDocument || !m_Documents.contains(pDocument))
        return nullptr;
    CMDIChildWnd* pFrame = CreateFrameWithView(pDocument);
    ShowNewFrame(pFrame);
    return pFrame;
}

CDocument* CDocManager::CreateTrackedDocument(CMultiDocTemplate* pTemplate)
{
    CDocument* pDocument = pTemplate->CreateNewDocument();
    if (!pDocument)
        return nullptr;
    m_Documents.append(pDocument);
    pDocument->SetCloseHandler([this](CDocument* d) { DestroyDocument(d); });
    return pDocument;
}

void CDocManager::ShowNewFrame(CMDIChildWnd* pFrame)
{
    pFrame->UpdateTitle();
    if (CView* pView = pFrame->GetActiveView())
        pView->OnInitialUpdate();
    // A tabbed area shows its windows maximised; a window shown while the
    // main window is still hidden would otherwise keep its tiny first size.
    if (m_pArea && m_pArea->viewMode() == QMdiArea::TabbedView)
        pFrame->showMaximized();
    else
        pFrame->show();
    if (m_pArea)
        m_pArea->setActiveSubWindow(pFrame);
}

void CDocManager::DestroyDocument(CDocument* pDocument)
{
    if (!m_Documents.removeOne(pDocument))
        return;
    // Every window of the document goes before it, those that have closed
    // and wait for their deferred deletion included: a view reads and writes
    // its document while it is destroyed.
    const QList<CMDIChildWnd*> frames = m_Frames;
    for (CMDIChildWnd* f : frames) {
        if (!m_Frames.contains(f) || f->GetActiveDocument() != pDocument)
            continue;
        if (!f->IsClosing())
            f->CloseWithoutPrompt();
        delete f;
    }
    delete pDocument;
    emit documentsChanged();
}

QList<CDocument*> CDocManager::Documents() const { return m_Documents; }

QList<CMDIChildWnd*> CDocManager::FramesOf(const CDocument* pDocument) const
{
    QList<CMDIChildWnd*> frames;
    for (CMDIChildWnd* f : m_Frames) {
        if (!f->IsClosing() && f->GetActiveDocument() == pDocument)
            frames.append(f);
    }
    return frames;
}

CMDIChildWnd* CDocManager::GetActiveFrame() const
{
    if (!m_pArea)
        return nullptr;
    // The current window stays current while the main window itself is inactive.
    return qobject_cast<CMDIChildWnd*>(m_pArea->currentSubWindow());
}

CView* CDocManager::GetActiveView() const
{
    CMDIChildWnd* f = GetActiveFrame();
    return f ? f->GetActiveView() : nullptr;
}

CDocument* CDocManager::GetActiveDocument() const
{
    CMDIChildWnd* f = GetActiveFrame();
    return f ? f->GetActiveDocument() : nullptr;
}

QList<CCmdTarget*> CDocManager::ActiveTargets() const
{
    QList<CCmdTarget*> targets;
    CMDIChildWnd* f = GetActiveFrame();
    if (!f)
        return targets;
    if (CView* v = f->GetActiveView()) {
        if (CCmdTarget* t = v->GetCommandTarget())
            targets.append(t);
    }
    targets.append(f);
    return targets;
}

void CDocManager::AddToRecentFileList(const QString& path)
{
    m_RecentFiles.Add(path);
    m_RecentFiles.WriteList(AfxGetAppProfile());
    emit recentFilesChanged();
}

void CDocManager::LoadRecentFileList()
{
    m_RecentFiles.ReadList(AfxGetAppProfile());
    emit recentFilesChanged();
}

void CDocManager::OnSubWindowActivated(QMdiSubWindow* pWindow)
{
    auto* pFrame = qobject_cast<CMDIChildWnd*>(pWindow);
    CView* pNew = pFrame ? pFrame->GetActiveView() : nullptr;
    if (!pWindow) // the main window lost focus: the current window stays active
        return;
    ActivateView(pNew);
}

void CDocManager::ActivateView(CView* pNew)
{
    CView* pOld = m_pLastActiveView;
    if (pNew == pOld)
        return;
    m_pLastActiveView = pNew;
    if (pOld)
        pOld->OnActivateView(false, pNew, pOld);
    if (pNew)
        pNew->OnActivateView(true, pNew, pOld);
    emit activeViewChanged(pNew);
}
