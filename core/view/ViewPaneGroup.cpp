/*
 * Tracks the views that share one run under a mutex and forwards the run's hooks to them. Most
 * hooks work on a copy taken by Views, so no lock is held while a view runs. InvalidateView holds
 * the lock instead, so Remove waits until it has finished with the view.
 */
#include "core/view/ViewPaneGroup.h"

#include "core/SimulationRun.h"
#include "core/view/TarvelinView.h"

#include <algorithm>

CViewPaneGroup::CViewPaneGroup(CSimulationManager& settings, CTarvelinView& first)
{
    m_Views.push_back(&first);
    // The run takes this group as its hooks, so the first view is already listed when the run is
    // built.
    m_pRun = std::make_unique<CSimulationRun>(settings, *this);
}

CViewPaneGroup::~CViewPaneGroup()
{
    // The run may wait for its worker, which still calls the hooks.
    m_pRun.reset();
}

void CViewPaneGroup::Add(CTarvelinView& view)
{
    std::lock_guard guard(m_ViewsLock);
    if (std::find(m_Views.begin(), m_Views.end(), &view) == m_Views.end())
        m_Views.push_back(&view);
}

void CViewPaneGroup::Remove(CTarvelinView& view)
{
    std::lock_guard guard(m_ViewsLock);
    m_Views.erase(std::remove(m_Views.begin(), m_Views.end(), &view), m_Views.end());
    if (m_pStarting == &view)
        m_pStarting = nullptr;
}

std::vector<CTarvelinView*> CViewPaneGroup::Views() const
{
    std::lock_guard guard(m_ViewsLock);
    return m_Views;
}

void CViewPaneGroup::ReadExperimentCombo(QString& experimentName, int32_t& sessionId)
{
    // Falls back to the first view when none was set or the starting view was removed; with no
    // views the outputs stay unchanged.
    CTarvelinView* starting = m_pStarting;
    if (!starting) {
        const std::vector<CTarvelinView*> views = Views();
        if (views.empty())
            return;
        starting = views.front();
    }
    starting->ReadExperimentCombo();
    experimentName = starting->m_strExperimentName;
    sessionId = starting->m_nAddinSessionID;
    // Every pane shows the run of the experiment it was started with.
    for (CTarvelinView* view : Views()) {
        view->m_strExperimentName = experimentName;
        view->m_nAddinSessionID = sessionId;
    }
}

QString CViewPaneGroup::DocumentPath()
{
    const std::vector<CTarvelinView*> views = Views();
    return views.empty() ? QString() : views.front()->DocumentPath();
}

void CViewPaneGroup::InvalidateView()
{
    std::lock_guard guard(m_ViewsLock);
    // The lock is held across the calls, so a view being removed is never drawn after Remove
    // returns.
    for (CTarvelinView* view : m_Views)
        view->CGLEnabledView::InvalidateView();
}

void CViewPaneGroup::OnSimulationEnded()
{
    for (CTarvelinView* view : Views())
        view->OnSimulationEnded();
}
