#include "automation/MainWindow.h"

#include "automation/ApplicationRoad.h"
#include "platform/com/WindowHandle.h"
#include "platform/threadmsg/ThreadMessage.h"
#include "shell/MainFrame.h"

namespace {

// A handle in the by-reference form: type word 0x4000 and the handle in the
// pointer field; the other words are left as they were.
HRESULT PutHandleByReference(VARIANT* pVal, QObject* window)
{
    if (!pVal)
        return E_POINTER;
    pVal->vt = VT_BYREF;
    pVal->ullVal = tvcom::HandleOfWindow(window);
    return S_OK;
}

// Each text travels in a block of its own: posted, the call returns at once;
// sent, it returns once the frame has shown the text.
HRESULT HandOverText(int32_t code, BSTR text, LONG bPostMessage)
{
    const QString copy = QStringFromBstr(text);
    if (bPostMessage)
        PostThreadText(code, copy);
    else
        SendThreadText(code, copy);
    return S_OK;
}

HRESULT PostReset(int32_t code)
{
    PostThreadMessage(code);
    return S_OK;
}

} // namespace

STDMETHODIMP CMainWindow::get_Window(VARIANT* pVal)
{
    return PutHandleByReference(pVal, tvauto::MainFrame());
}

STDMETHODIMP CMainWindow::get_ChildWindow(LONG /*WindowType*/, VARIANT* pVal)
{
    return PutHandleByReference(pVal, tvauto::ActiveDocumentWindow());
}

STDMETHODIMP CMainWindow::ResetAllOutputStatusWindows()
{
    return PostReset(THREADMSG_RESET_ALL);
}

STDMETHODIMP CMainWindow::ResetOperationStatusWindow()
{
    return PostReset(THREADMSG_RESET_OPERATION_STATUS);
}

STDMETHODIMP CMainWindow::AddOperationStatus(BSTR Status, LONG bPostMessage)
{
    return HandOverText(THREADMSG_ADD_OPERATION_STATUS, Status, bPostMessage);
}

STDMETHODIMP CMainWindow::ResetErrorStatusWindow()
{
    return PostReset(THREADMSG_RESET_ERRORS);
}

STDMETHODIMP CMainWindow::AddErrorStatus(BSTR Status, LONG bPostMessage)
{
    return HandOverText(THREADMSG_ADD_ERROR, Status, bPostMessage);
}

STDMETHODIMP CMainWindow::ResetResultStatusWindow()
{
    return PostReset(THREADMSG_RESET_RESULTS);
}

STDMETHODIMP CMainWindow::AddResultStatus(BSTR Status, LONG bPostMessage)
{
    return HandOverText(THREADMSG_ADD_RESULT, Status, bPostMessage);
}

STDMETHODIMP CMainWindow::ResetAllStatusWindows()
{
    return PostReset(THREADMSG_RESET_ALL);
}

STDMETHODIMP CMainWindow::SetStatusbarMessage(BSTR StatusMessage, LONG bPostMessage)
{
    return HandOverText(THREADMSG_STATUS_PANE1, StatusMessage, bPostMessage);
}

STDMETHODIMP CMainWindow::Set2ndStatusbarMessage(BSTR Msg, LONG bPostMessage)
{
    return HandOverText(THREADMSG_STATUS_PANE2, Msg, bPostMessage);
}
