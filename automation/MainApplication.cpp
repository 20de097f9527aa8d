#include "automation/MainApplication.h"

#include "automation/AddinManager.h"

namespace {

CMainApplication::AddInInfoReader& Reader()
{
    static CMainApplication::AddInInfoReader reader;
    return reader;
}

} // namespace

void CMainApplication::SetAddInInfoReader(AddInInfoReader reader)
{
    Reader() = std::move(reader);
}

STDMETHODIMP CMainApplication::SetAddInInfo(LONG lSessionID, LONGLONG lInstanceHandle,
                                            BSTR strXMLMenuToolbarIDCmdInfo, LONGLONG lToobarRes, BSTR Reserved)
{
    if (const AddInInfoReader& reader = Reader())
        return reader(lSessionID, lInstanceHandle, QStringFromBstr(strXMLMenuToolbarIDCmdInfo), lToobarRes,
                      QStringFromBstr(Reserved));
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
