#pragma once
// The view side of the document/view layer: what the layer needs of the
// widget that shows a document inside a document window. A widget class can
// derive from it directly, or an adapter (a QObject child of the widget) can
// stand for a view class that has its own idea of its document. The layer
// attaches the document, tells the view when it is first shown and when it
// gains or loses activation, and routes commands to its command target first.

#include <functional>

class CCmdTarget;
class CDocument;
class QWidget;

class CView {
public:
    CView() = default;
    CView(const CView&) = delete;
    CView& operator=(const CView&) = delete;
    virtual ~CView() = default;

    CDocument* GetDocument() const { return m_pDocument; }
    void SetDocument(CDocument* pDocument) { m_pDocument = pDocument; }

    // The widget that shows the document.
    virtual QWidget* GetViewWidget() = 0;
    // The first command target of the document window (null: none).
    virtual CCmdTarget* GetCommandTarget() { return nullptr; }

    // After the document was made or loaded and the window created.
    virtual void OnInitialUpdate() {}
    // The first update of a view made for a new pane of a window that
    // already shows the document, split from the view of pSource.
    virtual void OnInitialUpdateAsPane(CView* /*pSource*/) { OnInitialUpdate(); }
    // bActivate: this view gained (true) or lost (false) activation.
    virtual void OnActivateView(bool /*bActivate*/, CView* /*pActivateView*/, CView* /*pDeactiveView*/) {}
    // Whether the view may go now. A view that is still busy (a running
    // simulation) answers false, winds its work down and calls retry once,
    // when it can go, so that the close that was asked for happens then.
    virtual bool RequestClose(std::function<void()> /*retry*/) { return true; }

private:
    CDocument* m_pDocument = nullptr;
};
