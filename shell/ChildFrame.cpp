#include "shell/ChildFrame.h"

#include "platform/ribbon/CommandIds.h"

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
