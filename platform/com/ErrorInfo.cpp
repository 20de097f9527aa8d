/*
 * Keeps one error object per thread. CreateErrorInfo makes an object whose setters store text as
 * QStrings and whose getters hand out fresh BSTRs. SetErrorInfo parks a reference to it in the
 * thread-local slot, and GetErrorInfo takes that reference out, leaving the slot empty.
 * AtlReportError runs the whole sequence for a failing member, and the slot's destructor releases
 * whatever is left when the thread exits.
 */
#include "platform/com/ErrorInfo.h"

#include "platform/com/ComObject.h"
#include "platform/com/ComRuntime.h"

#include <new>

namespace {

// The error object. It holds no module lock: one left in a thread's slot must
// not keep a server process alive.
class CErrorObject : public CComObjectRootEx<CComMultiThreadModel>, public ICreateErrorInfo, public IErrorInfo {
public:
    BEGIN_COM_MAP(CErrorObject)
    COM_INTERFACE_ENTRY(ICreateErrorInfo)
    COM_INTERFACE_ENTRY(IErrorInfo)
    END_COM_MAP()

    STDMETHODIMP SetGUID(REFGUID rguid) override
    {
        m_guid = rguid;
        return S_OK;
    }
    STDMETHODIMP SetSource(LPOLESTR szSource) override { return Set(m_source, szSource); }
    STDMETHODIMP SetDescription(LPOLESTR szDescription) override { return Set(m_description, szDescription); }
    STDMETHODIMP SetHelpFile(LPOLESTR szHelpFile) override { return Set(m_helpFile, szHelpFile); }
    STDMETHODIMP SetHelpContext(DWORD dwHelpContext) override
    {
        m_helpContext = dwHelpContext;
        return S_OK;
    }

    STDMETHODIMP GetGUID(GUID* pGUID) override
    {
        if (!pGUID)
            return E_INVALIDARG;
        *pGUID = m_guid;
        return S_OK;
    }
    STDMETHODIMP GetSource(BSTR* pBstrSource) override { return Get(m_source, pBstrSource); }
    STDMETHODIMP GetDescription(BSTR* pBstrDescription) override { return Get(m_description, pBstrDescription); }
    STDMETHODIMP GetHelpFile(BSTR* pBstrHelpFile) override { return Get(m_helpFile, pBstrHelpFile); }
    STDMETHODIMP GetHelpContext(DWORD* pdwHelpContext) override
    {
        if (!pdwHelpContext)
            return E_INVALIDARG;
        *pdwHelpContext = m_helpContext;
        return S_OK;
    }

private:
    static HRESULT Set(QString& field, LPOLESTR text)
    {
        // A null text is kept as a null QString, so that Get can later hand back a null BSTR for a
        // field that was never given text.
        field = text ? QString::fromUtf16(text) : QString();
        return S_OK;
    }
    static HRESULT Get(const QString& field, BSTR* out)
    {
        if (!out)
            return E_INVALIDARG;
        *out = field.isNull() ? nullptr : BstrFromQString(field);
        return S_OK;
    }

    GUID m_guid = GUID_NULL;
    QString m_source;
    QString m_description;
    QString m_helpFile;
    DWORD m_helpContext = 0;
};

// The thread's slot; the object left in it is released when the thread ends.
struct ErrorSlot {
    IErrorInfo* info = nullptr;
    ~ErrorSlot()
    {
        if (info)
            info->Release();
    }
};
thread_local ErrorSlot t_error;

} // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo)
{
    if (!pperrinfo)
        return E_INVALIDARG;
    *pperrinfo = nullptr;
    // The object starts with no references; the AddRef below gives the caller its one.
    auto* object = new (std::nothrow) CComObjectNoLock<CErrorObject>();
    if (!object)
        return E_OUTOFMEMORY;
    object->AddRef();
    *pperrinfo = object;
    return S_OK;
}

HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo)
{
    if (dwReserved != 0)
        return E_INVALIDARG;
    // The new reference is taken before the old one is released. This keeps things right when
    // perrinfo is the object already in the slot, since releasing first could free it.
    if (perrinfo)
        perrinfo->AddRef();
    IErrorInfo* old = t_error.info;
    t_error.info = perrinfo;
    if (old)
        old->Release();
    return S_OK;
}

HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo)
{
    if (!pperrinfo)
        return E_INVALIDARG;
    *pperrinfo = nullptr;
    if (dwReserved != 0)
        return E_INVALIDARG;
    *pperrinfo = t_error.info;
    // The slot's reference passes to the caller without AddRef or Release. A second GetErrorInfo
    // therefore returns S_FALSE until something sets a new object.
    t_error.info = nullptr;
    return *pperrinfo ? S_OK : S_FALSE;
}

HRESULT AtlReportError(const QString& source, const QString& description, REFIID iid, HRESULT hRes)
{
    // hRes comes back whether or not the object could be made, so a member can always end with
    // return AtlReportError(...).
    CComPtr<ICreateErrorInfo> create;
    if (FAILED(CreateErrorInfo(&create)))
        return hRes;
    create->SetGUID(iid);
    // The copies give the setters non-const character buffers; the setters copy the text, so these
    // copies may die when this returns.
    QString s = source;
    QString d = description;
    create->SetSource(reinterpret_cast<LPOLESTR>(s.data()));
    create->SetDescription(reinterpret_cast<LPOLESTR>(d.data()));
    // The query yields the same object through IErrorInfo (2 references). SetErrorInfo adds the
    // slot's, and both smart pointers drop theirs on return, leaving the slot as the only holder.
    CComQIPtr<IErrorInfo> info(create.p);
    SetErrorInfo(0, info);
    return hRes;
}

HRESULT AtlReportError(REFCLSID clsid, const QString& description, REFIID iid, HRESULT hRes)
{
    LPOLESTR progId = nullptr;
    QString source;
    // An unregistered class or a failed lookup leaves source empty. The ProgID comes from the task
    // allocator, so it is freed with CoTaskMemFree once copied.
    if (SUCCEEDED(ProgIDFromCLSID(clsid, &progId)) && progId) {
        source = QString::fromUtf16(progId);
        CoTaskMemFree(progId);
    }
    return AtlReportError(source, description, iid, hRes);
}
