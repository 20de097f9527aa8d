/*
 * Bodies of the host's own IFileSettingsTreeViewEvents object: each of the four snapshot handlers
 * drops its arguments and answers S_OK, so a call on one changes nothing.
 */
#include "automation/FileSettingsTreeViewEvents.h"

STDMETHODIMP CFileSettingsTreeViewEvents::OnActivateSnapshot(BSTR, BSTR, BSTR)
{
    return S_OK;
}

STDMETHODIMP CFileSettingsTreeViewEvents::OnAddSnapshot(BSTR, BSTR, BSTR)
{
    return S_OK;
}

STDMETHODIMP CFileSettingsTreeViewEvents::OnDeleteSnapshot(BSTR, BSTR, BSTR)
{
    return S_OK;
}

STDMETHODIMP CFileSettingsTreeViewEvents::OnDeleteAllSnapshot(BSTR)
{
    return S_OK;
}
