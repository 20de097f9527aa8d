#pragma once
// CPropertyWindow: the automation object of the property pane (coclass
// PropertyWindow). Add-ins and scripts clear the pane's grid, set its look,
// add groups and items (values, option lists, files, folders, colours,
// chains of sub-groups, grid items of their own) and read values back. No
// state: every call finds the main frame's property pane anew and works on
// its grid. The pane's mode is never changed here.
//
// Grid items of the caller's own (AddCustomPropertyItem, AddHierarchyItem
// type 7) arrive as a pointer in a VARIANT's value field; only callers in
// this process can hand one over: from another process the argument is
// refused with DISP_E_TYPEMISMATCH. With no property pane (no main frame)
// every member but the handle getters answers E_FAIL.

#include "platform/com/ComObject.h"
#include "resources/typelib/DispatchImpl.h"

class CPropertyWindow : public CComObjectRootEx<CComSingleThreadModel>,
                        public CComCoClass<CPropertyWindow, &CLSID_PropertyWindow>,
                        public IDispatchImpl<IPropertyWindow> {
public:
    BEGIN_COM_MAP(CPropertyWindow)
    COM_INTERFACE_ENTRY(IPropertyWindow)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    STDMETHOD(RemoveAll)() override;
    STDMETHOD(EnableHeaderCtrl)(LONG bEnable) override;
    STDMETHOD(EnableDescriptionArea)(LONG bEnable) override;
    STDMETHOD(SetVSDotNetLook)(LONG bEnable) override;
    STDMETHOD(MarkModifiedProperties)(LONG bMark, LONG bRedraw) override;
    STDMETHOD(EnableHeaderCtrlEx)(LONG bEnable, BSTR LeftColumnName, BSTR RightColumnName) override;
    STDMETHOD(AddPropertyGroup)(BSTR PropertyGroupName) override;
    STDMETHOD(AddPropertyItem)(BSTR GroupName, BSTR ItemPropertyName, VARIANT pValue, BSTR Description,
                               LONG EditMode) override;
    STDMETHOD(SetPropListFont)() override;
    STDMETHOD(AdjustLayout)() override;
    STDMETHOD(GetValue)(BSTR GroupName, BSTR PropertyName, VARIANT* Value) override;
    STDMETHOD(AddPropertyItemAsString)(BSTR GroupName, BSTR PropertyName, BSTR Value, BSTR Description) override;
    STDMETHOD(GetValueAsString)(BSTR GroupName, BSTR PropertyName, BSTR* pValue) override;
    STDMETHOD(AddPropertyItemsAsString)(BSTR GroupName, BSTR PropertyName, BSTR Values, BSTR DefValue, BSTR Desc,
                                        LONG EditMode) override;
    STDMETHOD(AddFilePathItem)(BSTR GroupName, BSTR PropertyName, BSTR DefValue, LONG bIsFilePath,
                               BSTR ExtensionFilter, BSTR DefExt, BSTR Description) override;
    STDMETHOD(AddColorPropertyItem)(BSTR GroupName, BSTR PropertyName, ULONGLONG DefaultValue,
                                    BSTR Description) override;
    STDMETHOD(AddHierarchyItem)(BSTR GroupName, BSTR SubGroupItemNames, BSTR PropertyName, BSTR Description,
                                LONG ItemType, VARIANT DefValue, VARIANT AddParam1, VARIANT AddParam2,
                                VARIANT AddParam3, VARIANT AddParam4) override;
    STDMETHOD(AddCustomPropertyItem)(BSTR GroupName, VARIANT CustMFCPropWnd) override;
    STDMETHOD(get_Window)(VARIANT* pVal) override;
    STDMETHOD(get_PropGrdWindow)(VARIANT* pVal) override;
};
