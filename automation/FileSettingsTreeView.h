#pragma once
// CFileSettingsTreeView (coclass FileSettingsTreeView): drives the snapshot
// pane for add-ins and scripts: shows or hides it, expands or collapses one of
// its items and sets its root item's title. The four snapshot members answer
// S_OK and change nothing. Each call finds the main frame anew; without one a
// call does nothing.

#include "platform/com/ComObject.h"
#include "resources/typelib/DispatchImpl.h"

class CFileSettingsTreeView : public CComObjectRootEx<CComSingleThreadModel>,
                              public CComCoClass<CFileSettingsTreeView, &CLSID_FileSettingsTreeView>,
                              public IDispatchImpl<IFileSettingsTreeView> {
public:
    BEGIN_COM_MAP(CFileSettingsTreeView)
    COM_INTERFACE_ENTRY(IFileSettingsTreeView)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    STDMETHOD(DeleteAllSnapshots)(BSTR FilePath) override;
    STDMETHOD(AddSnapshot)(BSTR FilePath, BSTR GroupName, BSTR SnapshotName) override;
    STDMETHOD(DeleteSnapshot)(BSTR FilePath, BSTR GroupName, BSTR SnapshotName) override;
    STDMETHOD(ReloadAllSnapshots)(BSTR FilePath) override;
    STDMETHOD(Show)(LONG bShow) override;
    STDMETHOD(SetTreeGroupState)(BSTR GroupName, LONG TreeState) override;
    STDMETHOD(SetRootNodeName)(BSTR RootNodeName, LONG bRedraw) override;
};
