/*
 * Resolves the automation path one step at a time: frame, then its active MDI child or the frame
 * itself, then the simulation view, then the document. Each function calls the one before it and
 * passes null through.
 */
#include "automation/ApplicationRoad.h"

#include "core/view/TarvelinView.h"
#include "shell/MainFrame.h"
#include "shell/TarvelinApp.h"

#include <QMdiSubWindow>

namespace tvauto {

CMainFrame* MainFrame()
{
    return CMainFrame::Get();
}

QWidget* ActiveDocumentWindow()
{
    CMainFrame* frame = MainFrame();
    if (!frame)
        return nullptr;
    if (QMdiSubWindow* sub = frame->ActiveDocumentWindow())
        return sub;
    return frame;
}

CTarvelinView* ActiveView()
{
    CMainFrame* frame = MainFrame();
    return frame ? frame->ActiveSimulationView() : nullptr;
}

CTarvelinDoc* ActiveDocument()
{
    CTarvelinView* view = ActiveView();
    return view ? view->GetDocument() : nullptr;
}

CTarvelinApp* Application()
{
    // The application comes from the global accessor, whether or not a main frame exists.
    return AfxGetApp();
}

} // namespace tvauto
