/*
 * Carries add-in calls on experiment records to theAddinManager and pane calls to the main frame's
 * experiment list pane. The record deletions turn the manager's result into S_OK or E_FAIL, while
 * AddExperiment answers S_OK whatever happens. The pane members look up the frame and pane on
 * every call, and if either is missing they do nothing and still answer S_OK.
 */
#include "automation/ExperimentTreeView.h"

#include "automation/AddinManager.h"
#include "automation/ApplicationRoad.h"
#include "shell/ExperimentListView.h"
#include "shell/MainFrame.h"

#include <QDockWidget>
#include <QLayout>

namespace {

// The pane ID given to both PaneDock and ShowPane in Show; the two calls must use the same value.
constexpr int kExperimentPaneId = 133;

// Null when there is no main frame or the frame has no experiment list pane; callers then skip
// their work.
CExperimentListView* ListPane()
{
    CMainFrame* frame = tvauto::MainFrame();
    return frame ? frame->GetExperimentListPane() : nullptr;
}

} // namespace

// Removes every group of that session from the manager; a refusal there becomes E_FAIL.
STDMETHODIMP CExperimentTreeView::DeleteAllExperiments(LONG SessionID)
{
    return theAddinManager.DeleteAllExperimentGroups(SessionID) ? S_OK : E_FAIL;
}

STDMETHODIMP CExperimentTreeView::AddExperiment(LONG SessionID, BSTR ExperimentGroup, BSTR ExperimentName)
{
    // No result of the manager is used here, so a refused add still answers S_OK.
    theAddinManager.AddExperiment(SessionID, QStringFromBstr(ExperimentGroup), QStringFromBstr(ExperimentName));
    return S_OK;
}

STDMETHODIMP CExperimentTreeView::DeleteExperiment(LONG SessionID, BSTR ExperimentGroup, BSTR ExperimentName)
{
    return theAddinManager.DeleteExperiment(SessionID, QStringFromBstr(ExperimentGroup),
                                            QStringFromBstr(ExperimentName))
               ? S_OK
               : E_FAIL;
}

STDMETHODIMP CExperimentTreeView::Refresh()
{
    // Without a pane, nothing is reloaded and the call still succeeds.
    if (CExperimentListView* pane = ListPane())
        pane->ReloadExperimentList();
    return S_OK;
}

STDMETHODIMP CExperimentTreeView::Show(LONG bShow)
{
    CMainFrame* frame = tvauto::MainFrame();
    QDockWidget* dock = frame ? frame->PaneDock(kExperimentPaneId) : nullptr;
    // With no frame or no dock there is nothing to show or hide, and the call still answers S_OK.
    if (!dock)
        return S_OK;
    // Through the frame, so that a pane on an auto-hide side bar shows or goes too.
    frame->ShowPane(kExperimentPaneId, bShow != 0, bShow != 0);
    // Only a show gives the dock focus; a hide leaves focus where it is.
    if (bShow)
        dock->activateWindow();
    // Invalidating the frame's layout makes it lay out again around the pane that appeared or went
    // away.
    if (QLayout* layout = frame->layout())
        layout->invalidate();
    return S_OK;
}

STDMETHODIMP CExperimentTreeView::SetTreeGroupState(BSTR ExperimentGroup, LONG TreeState)
{
    if (CExperimentListView* pane = ListPane())
        pane->ExpandItem(QStringFromBstr(ExperimentGroup), TreeState);
    return S_OK;
}

STDMETHODIMP CExperimentTreeView::DeleteExperimentGroup(LONG SessionID, BSTR GroupName)
{
    // A null group name is refused with E_FAIL before the manager is asked.
    if (!GroupName)
        return E_FAIL;
    return theAddinManager.DeleteExperimentGroup(SessionID, QStringFromBstr(GroupName)) ? S_OK : E_FAIL;
}

STDMETHODIMP CExperimentTreeView::SetRootNodeName(BSTR RootNodeName, LONG bRedraw)
{
    if (CExperimentListView* pane = ListPane())
        pane->SetTitle(QStringFromBstr(RootNodeName), bRedraw != 0);
    return S_OK;
}

STDMETHODIMP CExperimentTreeView::SelectActiveExperiment(LONG SessionID, BSTR ExperimentGroup, BSTR ExperimentName)
{
    // The session, group and name together pick the item; without a pane the call does nothing and
    // still answers S_OK.
    if (CExperimentListView* pane = ListPane())
        pane->SelectExperiment(SessionID, QStringFromBstr(ExperimentGroup), QStringFromBstr(ExperimentName));
    return S_OK;
}
