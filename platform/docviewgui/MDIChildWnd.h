#pragma once
// A document window inside the main frame's MDI area. It holds the views of
// one document (one, or more when a derived window splits itself into panes;
// then the active view is the pane the user works in), and answers the
// document's file commands (save, save as, close) for it. Closing the window asks the document manager, which prompts
// to save a modified document when this is its last window; the document
// goes when its last window has closed.

#include "platform/ribbon/CmdTarget.h"

#include <QList>
#include <QMdiSubWindow>
#include <QPointer>

#include <functional>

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
    // Sets the first view (the window takes the view's widget as its own).
    virtual void SetView(CView* pView);
    // Every view of the window, the active one among them.
    QList<CView*> GetViews() const { return m_Views; }

    // Makes the views of further panes (the document manager sets it): a new
    // view of the window's document, not yet updated.
    void SetViewFactory(std::function<CView*()> factory) { m_MakeView = std::move(factory); }

    // Refreshes the window title from the document's title.
    void UpdateTitle();

    // Closes without asking (the document is closing).
    void CloseWithoutPrompt();
    // True once the window has closed (it is deleted later).
    bool IsClosing() const { return m_bClosing; }

signals:
    // Another of the window's views became the active one.
    void activeViewChanged(CView* pNow, CView* pBefore);
    // The view is about to go (its pane closes, or the window is destroyed).
    void viewClosing(CView* pView);

protected:
    void closeEvent(QCloseEvent* event) override;
    // A new view of the document from the factory (null without one); it
    // counts among the window's views from now on.
    CView* CreatePaneView();
    // The view's pane is closing: the view is no longer the window's.
    void RemovePaneView(CView* pView);
    void SetActiveView(CView* pView);

private:
    CDocManager& m_Manager;
    QPointer<CDocManager> m_pManager;
    CDocument* m_pDocument;
    CView* m_pView = nullptr;
    QList<CView*> m_Views;
    std::function<CView*()> m_MakeView;
    bool m_bForceClose = false;
    bool m_bClosing = false;
};
