#pragma once
// CChildFrame: the document window of an experiment document in the main
// frame's tabbed area; it holds the simulation view. While the view shows its
// print preview, Print and Quick Print print from the preview and Print
// Preview closes it (checked while the preview is up); at other times those
// commands are the view's.

#include "platform/docviewgui/MDIChildWnd.h"

class QPrintPreviewDialog;

class CChildFrame : public CMDIChildWnd {
    Q_OBJECT
public:
    // The print preview's own commands.
    enum { AFX_ID_PREVIEW_CLOSE = 58112, AFX_ID_PREVIEW_PRINT = 58116 };

    CChildFrame(CDocManager& manager, CDocument* pDocument, QWidget* parent = nullptr);
    ~CChildFrame() override;

    // The print preview shown from this window's view, if one is up.
    QPrintPreviewDialog* PrintPreview() const;

private:
    // Runs the command on this window once the current event has been handled.
    void PostCommand(int id);
};
