#include "automation/MainApplication.h"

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
    const AddInInfoReader& reader = Reader();
    if (!reader)
        return S_OK;
    return reader(lSessionID, lInstanceHandle, QStringFromBstr(strXMLMenuToolbarIDCmdInfo), lToobarRes,
                  QStringFromBstr(Reserved));
}

STDMETHODIMP CMainApplication::SetGraphInfo(LONG, LONG)
{
    return S_OK;
}
