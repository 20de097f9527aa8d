#pragma once
// How an automation member reaches the application: the main frame, its
// active document window, that window's simulation view and the view's
// document, looked up anew at every call (nothing is cached, so an object
// always means whatever is active when it is called). Each step is null when
// there is nothing to find (no frame in a test process, no document window).

class CMainFrame;
class CTarvelinDoc;
class CTarvelinView;
class CTarvelinApp;
class QWidget;

namespace tvauto {

CMainFrame* MainFrame();
// The active MDI child frame, or the main frame itself when none is open.
QWidget* ActiveDocumentWindow();
CTarvelinView* ActiveView();
CTarvelinDoc* ActiveDocument();
CTarvelinApp* Application();

} // namespace tvauto
