#include "automation/MainApplication.h"

#include "automation/AddinManager.h"

STDMETHODIMP CMainApplication::SetAddInInfo(LONG lSessionID, LONGLONG lInstanceHandle,
                                            BSTR strXMLMenuToolbarIDCmdInfo, LONGLONG lToobarRes, BSTR)
{
    CAddinInfo info;
    try {
        info = theAddinManager.GetAddinInfo(lSessionID);
    } catch (...) {
        return E_INVALIDARG;
    }
    info.m_lInstanceHandle = lInstanceHandle;
    info.m_lToolbarRes = lToobarRes;
    const BOOL read = ParseAddinXML(QStringFromBstr(strXMLMenuToolbarIDCmdInfo), info);
    // Written back whether or not the reading succeeded.
    try {
        theAddinManager.SetAddinInfo(lSessionID, info);
    } catch (...) {
        return E_INVALIDARG;
    }
    return read ? S_OK : E_FAIL;
}

STDMETHODIMP CMainApplication::SetGraphInfo(LONG, LONG)
{
    return S_OK;
}
