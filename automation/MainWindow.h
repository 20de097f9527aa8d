#pragma once
// CMainWindow: the automation object of the main window (coclass MainWindow).
// It hands texts to the output pane's lists and the status bar through the
// cross-thread message, and gives the handles of the main window and of the
// active document window. No state of its own.

#include "platform/com/ComObject.h"
#include "resources/typelib/DispatchImpl.h"

class CMainWindow : public CComObjectRootEx<CComSingleThreadModel>,
                    public CComCoClass<CMainWindow, &CLSID_MainWindow>,
                    public IDispatchImpl<IMainWindow> {
public:
    BEGIN_COM_MAP(CMainWindow)
    COM_INTERFACE_ENTRY(IMainWindow)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    STDMETHOD(get_Window)(VARIANT* pVal) override;
    STDMETHOD(get_ChildWindow)(LONG WindowType, VARIANT* pVal) override;
    STDMETHOD(ResetAllOutputStatusWindows)() override;
    STDMETHOD(ResetOperationStatusWindow)() override;
    STDMETHOD(AddOperationStatus)(BSTR Status, LONG bPostMessage) override;
    STDMETHOD(ResetErrorStatusWindow)() override;
    STDMETHOD(AddErrorStatus)(BSTR Status, LONG bPostMessage) override;
    STDMETHOD(ResetResultStatusWindow)() override;
    STDMETHOD(AddResultStatus)(BSTR Status, LONG bPostMessage) override;
    STDMETHOD(ResetAllStatusWindows)() override;
    STDMETHOD(SetStatusbarMessage)(BSTR StatusMessage, LONG bPostMessage) override;
    STDMETHOD(Set2ndStatusbarMessage)(BSTR Msg, LONG bPostMessage) override;
};
