/*
 * Carries pane calls to the main frame, which is found through CMainFrame::Get on every call. Each
 * member answers S_OK whether or not a frame, dock or settings pane exists.
 */
#include "automation/FileSettingsTreeView.h"

#include "platform/ribbon/CommandIds.h"
#include "shell/MainFrame.h"
#include "shell/SettingsView.h"

#include <QDockWidget>

// The four snapshot members leave their arguments unread and change no snapshot.
STDMETHODIMP CFileSettingsTreeView::DeleteAllSnapshots(BSTR) { return S_OK; }

STDMETHODIMP CFileSettingsTreeView::AddSnapshot(BSTR, BSTR, BSTR) { return S_OK; }

STDMETHODIMP CFileSettingsTreeView::DeleteSnapshot(BSTR, BSTR, BSTR) { return S_OK; }

STDMETHODIMP CFileSettingsTreeView::ReloadAllSnapshots(BSTR) { return S_OK; }

STDMETHODIMP CFileSettingsTreeView::Show(LONG bShow)
{
    CMainFrame* frame = CMainFrame::Get();
    QDockWidget* dock = frame ? frame->PaneDock(ID_VIEW_FILESETTINGSWND) : nullptr;
    // Without a frame or a dock nothing is shown or hidden. Unlike the experiment pane, this pane
    // gets no focus or layout change afterwards.
    if (!dock)
        return S_OK;
    // Through the frame, so that a pane on an auto-hide side bar shows or goes too.
    frame->ShowPane(ID_VIEW_FILESETTINGSWND, bShow != 0, bShow != 0);
    return S_OK;
}

STDMETHODIMP CFileSettingsTreeView::SetTreeGroupState(BSTR GroupName, LONG TreeState)
{
    // The frame and the settings pane must both exist, or the item's state stays as it is.
    if (CMainFrame* frame = CMainFrame::Get())
        if (CSettingsView* pane = frame->GetSettingsPane())
            pane->ExpandItem(QStringFromBstr(GroupName), TreeState);
    return S_OK;
}

STDMETHODIMP CFileSettingsTreeView::SetRootNodeName(BSTR RootNodeName, LONG bRedraw)
{
    if (CMainFrame* frame = CMainFrame::Get())
        if (CSettingsView* pane = frame->GetSettingsPane())
            pane->SetTitle(QStringFromBstr(RootNodeName), bRedraw != 0);
    return S_OK;
}
