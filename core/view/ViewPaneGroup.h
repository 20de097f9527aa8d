#pragma once
// CViewPaneGroup: the simulation views that show one document in the panes of
// one document window. They share one run: Start and Stop in any pane act on
// it, its ray path is stored once and every pane draws it, and the pane whose
// Start began the run gives the run its experiment. The group outlives its
// run (the run's hooks are the group's); each view holds the group and
// leaves it when it is destroyed, and the last view to leave ends it.

#include "core/SimulationViewHooks.h"

#include <memory>
#include <mutex>
#include <vector>

class CSimulationManager;
class CSimulationRun;
class CTarvelinView;

class CViewPaneGroup : public ISimulationViewHooks {
public:
    CViewPaneGroup(CSimulationManager& settings, CTarvelinView& first);
    ~CViewPaneGroup() override;
    CViewPaneGroup(const CViewPaneGroup&) = delete;
    CViewPaneGroup& operator=(const CViewPaneGroup&) = delete;

    // User-interface thread.
    void Add(CTarvelinView& view);
    // After this the run no longer reaches the view, from any thread.
    void Remove(CTarvelinView& view);
    std::vector<CTarvelinView*> Views() const;
    // The view whose Start begins the next run.
    void SetStartingView(CTarvelinView* view) { m_pStarting = view; }

    CSimulationRun& Run() const { return *m_pRun; }

    // ISimulationViewHooks.
    void ReadExperimentCombo(QString& experimentName, int32_t& sessionId) override;
    QString DocumentPath() override;
    void InvalidateView() override;
    void OnSimulationEnded() override;

private:
    mutable std::mutex m_ViewsLock; // the worker invalidates the views
    std::vector<CTarvelinView*> m_Views;
    CTarvelinView* m_pStarting = nullptr;
    std::unique_ptr<CSimulationRun> m_pRun;
};
