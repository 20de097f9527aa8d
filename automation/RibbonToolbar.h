#pragma once
// CRibbonToolbar: the automation object (coclass RibbonToolbar) through which
// an add-in registers ribbon controls and application-menu commands item by
// item, and later reads and changes its controls' texts, refills the
// experiment combo box and lays the ribbon out again. It keeps no state: every
// member goes to the add-in manager or the main frame's ribbon anew.

#include "platform/com/ComObject.h"
#include "resources/typelib/DispatchImpl.h"

class CRibbonToolbar : public CComObjectRootEx<CComSingleThreadModel>,
                       public CComCoClass<CRibbonToolbar, &CLSID_RibbonToolbar>,
                       public IDispatchImpl<IRibbonToolbar> {
public:
    BEGIN_COM_MAP(CRibbonToolbar)
    COM_INTERFACE_ENTRY(IRibbonToolbar)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    // The registration members answer E_INVALIDARG, appending nothing, for a
    // session ID that names no add-in.
    STDMETHOD(SetAddinRibbonToolbarInfo)(LONG lSessionID, BSTR TabName, BSTR PanelGroupName, LONG ControlType,
                                         BSTR ControlName, BSTR CtrlID, BSTR ControlFunction, BSTR Desc,
                                         BSTR ShortcutKey, LONG RibbonToolbarIndex) override;
    STDMETHOD(SetAddinRibbonMenuInfo)(LONG lSessionID, BSTR InsertBeforeMainMenu, BSTR MenuName, BSTR CtrlID,
                                      BSTR FunctionName, BSTR Desc, BSTR ShortcutKey, LONG MenuToolbarIndex) override;
    STDMETHOD(SetAddinRibbonToolbarButtonInfo)(LONG lSessionID, BSTR TabName, BSTR PanelGroupName, BSTR MenuName,
                                               BSTR ButtonName, BSTR CtrlID, BSTR FunctionName, BSTR Desc,
                                               BSTR ShortcutKey, LONG RibbonToolbarIndex) override;
    STDMETHOD(RecalculateLayout)() override;
    STDMETHOD(get_Window)(VARIANT* pVal) override;
    STDMETHOD(SetControlText)(BSTR CrlID, BSTR CtrlText) override;
    STDMETHOD(ReLoadMainAppExperimentList)() override;
    STDMETHOD(GetControlText)(BSTR CtrlID, BSTR* pCtrlText) override;
};
