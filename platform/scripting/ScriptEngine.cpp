#include "platform/scripting/ScriptEngine.h"

#include "platform/com/BStr.h"
#include "platform/scripting/ScriptRun.h"

namespace {

// The error handed to the site.
class CScriptErrorObject : public CComObjectRootEx<CComSingleThreadModel>, public IActiveScriptError {
public:
    BEGIN_COM_MAP(CScriptErrorObject)
    COM_INTERFACE_ENTRY(IActiveScriptError)
    END_COM_MAP()

    STDMETHOD(GetExceptionInfo)(EXCEPINFO* pexcepinfo) override
    {
        if (!pexcepinfo)
            return E_POINTER;
        *pexcepinfo = {};
        pexcepinfo->bstrSource = BstrFromQString(m_Source);
        pexcepinfo->bstrDescription = BstrFromQString(m_Error.description);
        pexcepinfo->scode = m_Code;
        return S_OK;
    }
    STDMETHOD(GetSourcePosition)(DWORD_PTR* pdwSourceContext, ULONG* pulLineNumber, LONG* plCharacterPosition) override
    {
        if (pdwSourceContext)
            *pdwSourceContext = 0;
        if (pulLineNumber)
            *pulLineNumber = m_Error.line;
        if (plCharacterPosition)
            *plCharacterPosition = m_Error.column;
        return S_OK;
    }
    STDMETHOD(GetSourceLineText)(BSTR* pbstrSourceLine) override
    {
        if (!pbstrSourceLine)
            return E_POINTER;
        *pbstrSourceLine = BstrFromQString(m_Error.sourceLine);
        return S_OK;
    }

    QString m_Source;
    ScriptError m_Error;
    HRESULT m_Code = S_OK;
};

} // namespace

QString ScriptTextFrom(LPCOLESTR code)
{
    if (!code)
        return {};
    qsizetype n = 0;
    while (code[n])
        ++n;
    return QString(reinterpret_cast<const QChar*>(code), n);
}

void CScriptEngine::FinalRelease()
{
    if (m_pSite) {
        m_pSite->Release();
        m_pSite = nullptr;
    }
}

void CScriptEngine::ChangeState(SCRIPTSTATE state)
{
    if (m_State == state)
        return;
    m_State = state;
    if (m_pSite)
        m_pSite->OnStateChange(state);
}

STDMETHODIMP CScriptEngine::SetScriptSite(IActiveScriptSite* pass)
{
    if (!pass)
        return E_POINTER;
    if (m_pSite)
        return E_UNEXPECTED;
    if (m_State == SCRIPTSTATE_CLOSED)
        return E_UNEXPECTED;
    pass->AddRef();
    m_pSite = pass;
    ChangeState(SCRIPTSTATE_INITIALIZED);
    return S_OK;
}

STDMETHODIMP CScriptEngine::GetScriptSite(REFIID riid, void** ppvObject)
{
    if (!ppvObject)
        return E_POINTER;
    *ppvObject = nullptr;
    if (!m_pSite)
        return S_FALSE;
    return m_pSite->QueryInterface(riid, ppvObject);
}

STDMETHODIMP CScriptEngine::SetScriptState(SCRIPTSTATE ss)
{
    if (m_State == SCRIPTSTATE_UNINITIALIZED || m_State == SCRIPTSTATE_CLOSED)
        return E_UNEXPECTED;
    switch (ss) {
    case SCRIPTSTATE_STARTED:
    case SCRIPTSTATE_CONNECTED: {
        ChangeState(ss);
        const QStringList kept = std::exchange(m_Persistent, {});
        HRESULT hr = S_OK;
        for (const QString& text : kept) {
            CComVariant ignored;
            ScriptError error;
            const HRESULT one = RunCounted(text, &ignored, error);
            if (FAILED(one))
                hr = Report(one, error, nullptr);
        }
        return hr;
    }
    case SCRIPTSTATE_INITIALIZED:
    case SCRIPTSTATE_DISCONNECTED:
        ChangeState(ss);
        return S_OK;
    case SCRIPTSTATE_CLOSED:
        return Close();
    default:
        return E_INVALIDARG;
    }
}

STDMETHODIMP CScriptEngine::GetScriptState(SCRIPTSTATE* pssState)
{
    if (!pssState)
        return E_POINTER;
    *pssState = m_State;
    return S_OK;
}

STDMETHODIMP CScriptEngine::Close()
{
    m_Persistent.clear();
    ChangeState(SCRIPTSTATE_CLOSED);
    if (m_pSite) {
        m_pSite->Release();
        m_pSite = nullptr;
    }
    return S_OK;
}

STDMETHODIMP CScriptEngine::AddNamedItem(LPCOLESTR, DWORD) { return E_NOTIMPL; }
STDMETHODIMP CScriptEngine::AddTypeLib(REFGUID, DWORD, DWORD, DWORD) { return E_NOTIMPL; }

STDMETHODIMP CScriptEngine::GetScriptDispatch(LPCOLESTR, IDispatch** ppdisp)
{
    if (ppdisp)
        *ppdisp = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CScriptEngine::GetCurrentScriptThreadID(SCRIPTTHREADID* pstidThread)
{
    if (!pstidThread)
        return E_POINTER;
    *pstidThread = 0;
    return S_OK;
}

STDMETHODIMP CScriptEngine::GetScriptThreadID(DWORD, SCRIPTTHREADID* pstidThread)
{
    return GetCurrentScriptThreadID(pstidThread);
}

STDMETHODIMP CScriptEngine::GetScriptThreadState(SCRIPTTHREADID, SCRIPTTHREADSTATE* pstsState)
{
    if (!pstsState)
        return E_POINTER;
    *pstsState = SCRIPTTHREADSTATE_NOTINSCRIPT;
    return S_OK;
}

STDMETHODIMP CScriptEngine::InterruptScriptThread(SCRIPTTHREADID, const EXCEPINFO*, DWORD) { return E_NOTIMPL; }

STDMETHODIMP CScriptEngine::Clone(IActiveScript** ppscript)
{
    if (ppscript)
        *ppscript = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CScriptEngine::InitNew()
{
    if (m_State == SCRIPTSTATE_CLOSED)
        return E_UNEXPECTED;
    m_Persistent.clear();
    ChangeState(SCRIPTSTATE_INITIALIZED);
    return S_OK;
}

STDMETHODIMP CScriptEngine::AddScriptlet(LPCOLESTR, LPCOLESTR, LPCOLESTR, LPCOLESTR, LPCOLESTR, LPCOLESTR, DWORD_PTR,
                                         ULONG, DWORD, BSTR* pbstrName, EXCEPINFO*)
{
    if (pbstrName)
        *pbstrName = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CScriptEngine::ParseScriptText(LPCOLESTR pstrCode, LPCOLESTR, IUnknown*, LPCOLESTR, DWORD_PTR, ULONG,
                                            DWORD dwFlags, VARIANT* pvarResult, EXCEPINFO* pexcepinfo)
{
    if (m_State == SCRIPTSTATE_UNINITIALIZED || m_State == SCRIPTSTATE_CLOSED)
        return E_UNEXPECTED;
    const QString text = ScriptTextFrom(pstrCode);
    ScriptError error;
    if (dwFlags & SCRIPTTEXT_ISPERSISTENT) {
        const HRESULT hr = Compile(text, error);
        if (FAILED(hr))
            return Report(hr, error, pexcepinfo);
        if (m_State == SCRIPTSTATE_STARTED || m_State == SCRIPTSTATE_CONNECTED)
            return SetScriptState(m_State == SCRIPTSTATE_STARTED ? SCRIPTSTATE_STARTED : SCRIPTSTATE_CONNECTED);
        m_Persistent.append(text);
        return S_OK;
    }
    CComVariant value;
    if (m_pSite)
        m_pSite->OnEnterScript();
    const HRESULT hr = RunCounted(text, &value, error);
    if (m_pSite)
        m_pSite->OnLeaveScript();
    if (FAILED(hr))
        return Report(hr, error, pexcepinfo);
    if (pvarResult)
        value.Detach(pvarResult);
    return S_OK;
}

HRESULT CScriptEngine::RunCounted(const QString& text, VARIANT* result, ScriptError& error)
{
    scriptrun::Scope scope;
    if (scope.Refused()) {
        error.description = QStringLiteral("Macros run one inside another more than %1 deep.").arg(scriptrun::kMaxNesting);
        return E_FAIL;
    }
    return Run(text, result, error);
}

HRESULT CScriptEngine::Report(HRESULT hr, const ScriptError& error, EXCEPINFO* pexcepinfo)
{
    if (pexcepinfo) {
        pexcepinfo->bstrSource = BstrFromQString(LanguageName());
        pexcepinfo->bstrDescription = BstrFromQString(error.description);
        pexcepinfo->scode = hr;
    }
    if (m_pSite) {
        CComObject<CScriptErrorObject>* object = nullptr;
        if (SUCCEEDED(CComObject<CScriptErrorObject>::CreateInstance(&object))) {
            object->AddRef();
            object->m_Source = LanguageName();
            object->m_Error = error;
            object->m_Code = hr;
            m_pSite->OnScriptError(object);
            object->Release();
        }
    }
    return hr;
}
