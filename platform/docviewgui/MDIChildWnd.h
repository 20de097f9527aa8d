#pragma once
// A document window inside the main frame's MDI area. It holds one view of
// one document, and answers the document's file commands (save, save as,
// close) for it. Closing the window asks the document manager, which prompts
// to save a modified document when this is its last window; the document
// goes when its last window has closed.

#include "platform/ribbon/CmdTarget.h"

#include <QMdiSubWindow>
#include <QPointer>

class CDocManager;
class CDocument;
class CView;

class CMDIChildWnd : public QMdiSubWindow, public CCmdTarget {
    Q_OBJECT
public:
    CMDIChildWnd(CDocManager& manager, CDocument* pDocument, QWidget* parent = nullptr);
    ~CMDIChildWnd() override;

    CView* GetActiveView() const { return m_pView; }
    CDocument* GetActiveDocument() const { return m_pDocument; }
    // Sets the view (the window takes the view's widget as its own).
    void SetView(CView* pView);

    // Refreshes the window title from the document's title.
    void UpdateTitle();

    // Closes without asking (the document is closing).
    void CloseWithoutPrompt();
    // True once the window has closed (it is deleted later).
    bool IsClosing() const { return m_bClosing; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CDocManager& m_Manager;
    QPointer<CDocManager> m_pManager;
    CDocument* m_pDocument;
    CView* m_pView = nullptr;
    bool m_bForceClose = false;
    bool m_bClosing = false;
};
