#pragma once
// Stands for a CTarvelinView in the document/view layer. The simulation view
// keeps its own document pointer and activation signature, so the layer talks
// to this adapter (a child object of the view) and the adapter passes each
// call on in the view's own terms.

#include "platform/docviewgui/View.h"

#include <QObject>

class CTarvelinDoc;
class CTarvelinView;

class CSimulationViewAdapter : public QObject, public CView {
    Q_OBJECT
public:
    // Makes the simulation view of the document with its adapter; the
    // layer reaches the view through the returned adapter.
    static CSimulationViewAdapter* Create(CTarvelinDoc* document);

    explicit CSimulationViewAdapter(CTarvelinView* view);

    // The adapter of a layer view (null when the view is of another kind).
    static CTarvelinView* SimulationViewOf(CView* view);

    QWidget* GetViewWidget() override;
    CCmdTarget* GetCommandTarget() override;
    void OnInitialUpdate() override;
    void OnInitialUpdateAsPane(CView* pSource) override;
    void OnActivateView(bool bActivate, CView* pActivateView, CView* pDeactiveView) override;
    // Whether a view is being activated now: what the view shows on its
    // activation is not asked for by the user.
    static bool IsActivating();
    // A running simulation is stopped first; the close comes when it has ended.
    bool RequestClose(std::function<void()> retry) override;

private:
    CTarvelinView* m_pView;
};
