#include "shell/SimulationViewAdapter.h"

#include "core/TarvelinDoc.h"
#include "core/view/TarvelinView.h"

CSimulationViewAdapter* CSimulationViewAdapter::Create(CTarvelinDoc* document)
{
    auto* view = new CTarvelinView(document);
    return new CSimulationViewAdapter(view);
}

CSimulationViewAdapter::CSimulationViewAdapter(CTarvelinView* view) : QObject(view), m_pView(view)
{
    setObjectName(QStringLiteral("SimulationViewAdapter"));
}

CTarvelinView* CSimulationViewAdapter::SimulationViewOf(CView* view)
{
    auto* adapter = dynamic_cast<CSimulationViewAdapter*>(view);
    return adapter ? adapter->m_pView : nullptr;
}

QWidget* CSimulationViewAdapter::GetViewWidget()
{
    return m_pView;
}

CCmdTarget* CSimulationViewAdapter::GetCommandTarget()
{
    return m_pView;
}

void CSimulationViewAdapter::OnInitialUpdate()
{
    // The layer sets the document on the adapter; the view keeps its own.
    if (auto* doc = dynamic_cast<CTarvelinDoc*>(GetDocument()); doc && m_pView->GetDocument() != doc)
        m_pView->SetDocument(doc);
    m_pView->OnInitialUpdate();
}

void CSimulationViewAdapter::OnInitialUpdateAsPane(CView* pSource)
{
    CTarvelinView* source = SimulationViewOf(pSource);
    if (!source) {
        OnInitialUpdate();
        return;
    }
    if (auto* doc = dynamic_cast<CTarvelinDoc*>(GetDocument()); doc && m_pView->GetDocument() != doc)
        m_pView->SetDocument(doc);
    m_pView->OnInitialUpdateAsPane(*source);
}

namespace {
int g_nActivating = 0;
}

void CSimulationViewAdapter::OnActivateView(bool bActivate, CView* pActivateView, CView* pDeactiveView)
{
    ++g_nActivating;
    m_pView->OnActivateView(bActivate, SimulationViewOf(pActivateView), SimulationViewOf(pDeactiveView));
    --g_nActivating;
}

bool CSimulationViewAdapter::IsActivating()
{
    return g_nActivating > 0;
}

bool CSimulationViewAdapter::RequestClose(std::function<void()> retry)
{
    if (m_pView->RequestClose())
        return true;
    // Queued: the worker is joined by the time the close is asked again.
    connect(m_pView, &CTarvelinView::simulationEnded, this, [retry = std::move(retry)] { retry(); },
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    return false;
}
