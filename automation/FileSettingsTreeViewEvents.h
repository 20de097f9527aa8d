#pragma once
// CFileSettingsTreeViewEvents: the host's own object of IFileSettingsTreeViewEvents (coclass
// FileSettingsTreeViewEvents). The host raises events on the add-ins' own implementations of the
// interface; this object is registered for completeness, and every member returns S_OK and does
// nothing.

#include "platform/com/ComObject.h"
#include "resources/typelib/DispatchImpl.h"

class CFileSettingsTreeViewEvents : public CComObjectRootEx<CComSingleThreadModel>,
                                    public CComCoClass<CFileSettingsTreeViewEvents, &CLSID_FileSettingsTreeViewEvents>,
                                    public IDispatchImpl<IFileSettingsTreeViewEvents> {
public:
    BEGIN_COM_MAP(CFileSettingsTreeViewEvents)
    COM_INTERFACE_ENTRY(IFileSettingsTreeViewEvents)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    STDMETHOD(OnActivateSnapshot)(BSTR FilePath, BSTR GroupName, BSTR SnapshotName) override;
    STDMETHOD(OnAddSnapshot)(BSTR FilePath, BSTR GroupName, BSTR SnapshotName) override;
    STDMETHOD(OnDeleteSnapshot)(BSTR FilePath, BSTR GroupName, BSTR SnapshotName) override;
    STDMETHOD(OnDeleteAllSnapshot)(BSTR FilePath) override;
};
