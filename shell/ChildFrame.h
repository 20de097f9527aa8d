#pragma once
// CChildFrame: the document window of an experiment document in the main
// frame's tabbed area. A dynamic 2 x 2 splitter holds its simulation views:
// it starts with one, and each pane the user splits off is another view of
// the same document with its own trackball. The pane the user last clicked
// or focused is the active view, which commands, the panes of the main frame
// and the automation reach; saving the document keeps its rotation.
// While the view shows its print preview, Print and Quick Print print from
// the preview and Print Preview closes it (checked while the preview is up);
// at other times those commands are the view's.

#include "platform/docviewgui/MDIChildWnd.h"

class CSplitterWnd;
class QPrintPreviewDialog;

class CChildFrame : public CMDIChildWnd {
    Q_OBJECT
public:
    // The print preview's own commands.
    enum { AFX_ID_PREVIEW_CLOSE = 58112, AFX_ID_PREVIEW_PRINT = 58116 };

    CChildFrame(CDocManager& manager, CDocument* pDocument, QWidget* parent = nullptr);
    ~CChildFrame() override;

    // The first view becomes the splitter's first pane.
    void SetView(CView* pView) override;
    CSplitterWnd* Splitter() const { return m_pSplitter; }
    // The view shown in a pane of the splitter (null for another widget).
    CView* ViewOfPane(const QWidget* pane) const;

    // The print preview shown from this window's views, if one is up.
    QPrintPreviewDialog* PrintPreview() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Runs the command on this window once the current event has been handled.
    void PostCommand(int id);
    QWidget* MakePane(QWidget* source);
    void OnPaneClosing(QWidget* pane);
    void OnActivePaneChanged(QWidget* now);
    // Saving the document stores the active pane's rotation.
    void PointDocumentAtActiveTrackball();

    CSplitterWnd* m_pSplitter = nullptr;
};
