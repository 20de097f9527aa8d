#pragma once
// What a simulation run needs of the view that owns it. The view implements
// it; every member is called on the user-interface thread unless noted.

#include <QString>

#include <cstdint>

class ISimulationViewHooks {
public:
    virtual ~ISimulationViewHooks() = default;
    // CTarvelinView::ReadExperimentCombo: sets the settings block's
    // ExperimentType from the experiment combo box and gives the selected
    // experiment's name and session ID.
    virtual void ReadExperimentCombo(QString& experimentName, int32_t& sessionId) = 0;
    // The document's path name (empty for a document never saved).
    virtual QString DocumentPath() = 0;
    // Called on the worker after each step: the whole view must be redrawn
    // (background erased). Must not touch widgets from this thread: queue the
    // update to the view's own thread.
    virtual void InvalidateView() = 0;
    // The run has ended and its worker is gone (Start may be enabled again,
    // a deferred close may proceed).
    virtual void OnSimulationEnded() {}
};
