#include "shell/ChildFrame.h"

#include "core/TarvelinDoc.h"
#include "core/view/TarvelinView.h"
#include "platform/docviewgui/View.h"
#include "platform/ribbon/CommandIds.h"
#include "platform/splitter/SplitterWnd.h"
#include "shell/SimulationViewAdapter.h"

#include <QCloseEvent>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>

CChildFrame::CChildFrame(CDocManager& manager, CDocument* pDocument, QWidget* parent)
    : CMDIChildWnd(manager, pDocument, parent)
{
    setObjectName(QStringLiteral("ChildFrame"));
    MapCommand(ID_FILE_PRINT, [this] {
        if (PrintPreview())
            PostCommand(AFX_ID_PREVIEW_PRINT);
    });
    MapCommand(ID_FILE_PRINT_DIRECT, [this] {
        if (PrintPreview())
            PostCommand(AFX_ID_PREVIEW_PRINT);
    });
    MapCommand(ID_FILE_PRINT_PREVIEW, [this] {
        if (PrintPreview())
            PostCommand(AFX_ID_PREVIEW_CLOSE);
    });
    MapUpdate(ID_FILE_PRINT_PREVIEW, [this](CCmdUI* p) { p->SetCheck(PrintPreview() != nullptr); });
    MapCommand(AFX_ID_PREVIEW_PRINT, [this] {
        if (QPrintPreviewDialog* preview = PrintPreview())
            if (auto* pages = preview->findChild<QPrintPreviewWidget*>())
                pages->print();
    });
    MapCommand(AFX_ID_PREVIEW_CLOSE, [this] {
        if (QPrintPreviewDialog* preview = PrintPreview())
            preview->reject();
    });
}

CChildFrame::~CChildFrame() = default;

void CChildFrame::closeEvent(QCloseEvent* event)
{
    CMDIChildWnd::closeEvent(event);
    // A closed window is deleted later, and its document may be released
    // first: from now on its views keep nothing of it.
    if (event->isAccepted() && IsClosing())
        for (CView* pView : GetViews())
            if (CTarvelinView* view = CSimulationViewAdapter::SimulationViewOf(pView))
                view->ForgetDocument();
}

void CChildFrame::SetView(CView* pView)
{
    if (!m_pSplitter && pView) {
        m_pSplitter = new CSplitterWnd;
        setWidget(m_pSplitter);
    }
    CMDIChildWnd::SetView(pView);
    if (!pView)
        return;
    m_pSplitter->CreateDynamic(2, 2, QSize(10, 10), [this](QWidget* source) { return MakePane(source); },
                               pView->GetViewWidget());
    connect(m_pSplitter, &CSplitterWnd::paneClosing, this, &CChildFrame::OnPaneClosing);
    connect(m_pSplitter, &CSplitterWnd::activePaneChanged, this,
            [this](QWidget* now, QWidget*) { OnActivePaneChanged(now); });
}

CView* CChildFrame::ViewOfPane(const QWidget* pane) const
{
    for (CView* pView : GetViews())
        if (pane && pView->GetViewWidget() == pane)
            return pView;
    return nullptr;
}

QWidget* CChildFrame::MakePane(QWidget* source)
{
    CView* pSource = ViewOfPane(source);
    CView* pView = CreatePaneView();
    if (!pView)
        return nullptr;
    QWidget* pane = pView->GetViewWidget();
    pane->setParent(m_pSplitter);
    pView->OnInitialUpdateAsPane(pSource);
    return pane;
}

void CChildFrame::OnPaneClosing(QWidget* pane)
{
    CView* pView = ViewOfPane(pane);
    if (!pView)
        return;
    RemovePaneView(pView);
    // The pane's view is deleted later; from now on it keeps nothing of the
    // document or the run (which the other panes go on showing).
    if (CTarvelinView* view = CSimulationViewAdapter::SimulationViewOf(pView))
        view->DetachFromDocument();
}

void CChildFrame::OnActivePaneChanged(QWidget* now)
{
    if (CView* pView = ViewOfPane(now)) {
        SetActiveView(pView);
        PointDocumentAtActiveTrackball();
    }
}

void CChildFrame::PointDocumentAtActiveTrackball()
{
    CTarvelinView* view = CSimulationViewAdapter::SimulationViewOf(GetActiveView());
    if (CTarvelinDoc* doc = view ? view->GetDocument() : nullptr)
        doc->m_pViewTrackball = &view->m_Trackball;
}

QPrintPreviewDialog* CChildFrame::PrintPreview() const
{
    for (QPrintPreviewDialog* preview : findChildren<QPrintPreviewDialog*>())
        if (preview->isVisible())
            return preview;
    return nullptr;
}

void CChildFrame::PostCommand(int id)
{
    QMetaObject::invokeMethod(this, [this, id] { OnCommand(id); }, Qt::QueuedConnection);
}
