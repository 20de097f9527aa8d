// An in-process add-in for the runtime's tests: loaded from the classes hive,
// entered through DllGetClassObject, created alone or aggregated.
#include "tests/platform/com/testaddin/TestAddin.h"

namespace {

// Serves ITestAddin both through direct vtable calls and through IDispatch, with Invoke routing
// each DISPID to the matching method.
class CTestAddin : public CComObjectRootEx<CComSingleThreadModel>,
                   public CComCoClass<CTestAddin, &CLSID_TestAddin>,
                   public ITestAddin {
public:
    BEGIN_COM_MAP(CTestAddin)
    COM_INTERFACE_ENTRY(ITestAddin)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    STDMETHOD(Initialize)(LONG lSessionID) override
    {
        // The session id is stored and later returned by get_SessionID and by the SessionID
        // property.
        m_sessionId = lSessionID;
        return S_OK;
    }
    STDMETHOD(get_SessionID)(LONG* pVal) override
    {
        if (!pVal)
            return E_POINTER;
        *pVal = m_sessionId;
        return S_OK;
    }
    STDMETHOD(Greeting)(BSTR* pText) override
    {
        if (!pText)
            return E_POINTER;
        *pText = SysAllocString(u"Hello from the test add-in");
        return S_OK;
    }

    STDMETHOD(GetTypeInfoCount)(UINT* pctinfo) override
    {
        // No type information is offered, so late-bound callers must use GetIDsOfNames and Invoke.
        if (!pctinfo)
            return E_POINTER;
        *pctinfo = 0;
        return S_OK;
    }
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo** ppTInfo) override
    {
        if (ppTInfo)
            *ppTInfo = nullptr;
        return E_NOTIMPL;
    }
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgDispId) override
    {
        if (!rgszNames || !rgDispId || cNames == 0)
            return E_INVALIDARG;
        static const struct {
            const char16_t* name;
            DISPID id;
        } members[] = {{u"Initialize", DISPID_TESTADDIN_INITIALIZE},
                       {u"SessionID", DISPID_TESTADDIN_SESSIONID},
                       {u"Greeting", DISPID_TESTADDIN_GREETING}};
        // Only the first name, the member name, is looked up. Any further names are parameter
        // names this object does not know.
        const QString wanted = QString::fromUtf16(rgszNames[0]);
        // Every slot starts as DISPID_UNKNOWN, so unresolved names come back marked as unknown.
        for (UINT i = 0; i < cNames; ++i)
            rgDispId[i] = DISPID_UNKNOWN;
        for (const auto& m : members) {
            if (wanted.compare(QString::fromUtf16(m.name), Qt::CaseInsensitive) == 0) {
                rgDispId[0] = m.id;
                // The member id is filled in, but if parameter names were also passed the call
                // still reports DISP_E_UNKNOWNNAME.
                return cNames == 1 ? S_OK : DISP_E_UNKNOWNNAME;
            }
        }
        return DISP_E_UNKNOWNNAME;
    }
    STDMETHOD(Invoke)(DISPID dispIdMember, REFIID, LCID, WORD wFlags, DISPPARAMS* pDispParams, VARIANT* pVarResult,
                      EXCEPINFO*, UINT* puArgErr) override
    {
        if (!pDispParams)
            return E_INVALIDARG;
        switch (dispIdMember) {
        case DISPID_TESTADDIN_INITIALIZE: {
            if (!(wFlags & DISPATCH_METHOD))
                return DISP_E_MEMBERNOTFOUND;
            if (pDispParams->cArgs != 1)
                return DISP_E_BADPARAMCOUNT;
            CComVariant arg;
            // Arguments arrive as variants and are coerced to VT_I4, so text such as "12" or a
            // double such as 2.5 is accepted, with halves rounding to even.
            const HRESULT hr = VariantChangeType(&arg, &pDispParams->rgvarg[0], 0, VT_I4);
            if (FAILED(hr)) {
                if (puArgErr)
                    *puArgErr = 0;
                return DISP_E_TYPEMISMATCH;
            }
            return Initialize(arg.lVal);
        }
        case DISPID_TESTADDIN_SESSIONID:
            if (!(wFlags & DISPATCH_PROPERTYGET))
                return DISP_E_MEMBERNOTFOUND;
            if (pDispParams->cArgs != 0)
                return DISP_E_BADPARAMCOUNT;
            if (pVarResult) {
                // Any old result is cleared before being overwritten, so whatever it owned is
                // released.
                VariantClear(pVarResult);
                pVarResult->vt = VT_I4;
                pVarResult->lVal = m_sessionId;
            }
            return S_OK;
        case DISPID_TESTADDIN_GREETING: {
            if (!(wFlags & DISPATCH_METHOD))
                return DISP_E_MEMBERNOTFOUND;
            if (pDispParams->cArgs != 0)
                return DISP_E_BADPARAMCOUNT;
            BSTR text = nullptr;
            const HRESULT hr = Greeting(&text);
            // Ownership of text passes to the result variant. Without a result slot it is freed
            // here.
            if (pVarResult) {
                VariantClear(pVarResult);
                pVarResult->vt = VT_BSTR;
                pVarResult->bstrVal = text;
            } else {
                SysFreeString(text);
            }
            return hr;
        }
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    // Stays -1 until Initialize is called, so a read before that returns -1.
    LONG m_sessionId = -1;
};

} // namespace

TV_COM_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (rclsid != CLSID_TestAddin)
        return CLASS_E_CLASSNOTAVAILABLE;
    // Only CLSID_TestAddin is served. The factory handles riid and aggregation as for any
    // CComCoClass.
    return CTestAddin::GetClassObject(riid, ppv);
}
