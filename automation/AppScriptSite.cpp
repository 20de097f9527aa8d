/*
 * Implements the script-engine site as a reference-counted COM object whose constructor and
 * destructor move a process-wide counter, so LiveCount tells how many sites are not yet released.
 * The engine asks it for interfaces, locale, named items, a document version and a window. Every
 * notification callback accepts what it gets and ignores it.
 */
#include "automation/AppScriptSite.h"

#include "platform/com/BStr.h"

namespace {
std::atomic<long> g_LiveSites{0};
}

long CAppScriptSite::LiveCount()
{
    return g_LiveSites.load();
}

CAppScriptSite::CAppScriptSite()
{
    ++g_LiveSites;
}

CAppScriptSite::~CAppScriptSite()
{
    --g_LiveSites;
}

STDMETHODIMP CAppScriptSite::QueryInterface(REFIID riid, void** ppvObject)
{
    if (!ppvObject)
        return E_POINTER;
    *ppvObject = nullptr;
    if (riid == IID_IActiveScriptSite)
        *ppvObject = static_cast<IActiveScriptSite*>(this);
    else if (riid == IID_IActiveScriptSiteWindow || riid == IID_IUnknown)
        *ppvObject = static_cast<IActiveScriptSiteWindow*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CAppScriptSite::AddRef()
{
    return ++m_cRef;
}

STDMETHODIMP_(ULONG) CAppScriptSite::Release()
{
    const ULONG count = --m_cRef;
    // The decremented count is kept in a local, so no member is read after delete this.
    if (count == 0)
        delete this;
    return count;
}

STDMETHODIMP CAppScriptSite::GetLCID(LCID* plcid)
{
    // The locale is reported as 0, and a null out pointer still answers S_OK.
    if (plcid)
        *plcid = 0;
    return S_OK;
}

STDMETHODIMP CAppScriptSite::GetItemInfo(LPCOLESTR, DWORD, IUnknown** ppiunkItem, ITypeInfo** ppti)
{
    if (ppiunkItem)
        *ppiunkItem = nullptr;
    if (ppti)
        *ppti = nullptr;
    // No name is ever resolved: both outputs are cleared and the lookup fails for any item.
    return TYPE_E_ELEMENTNOTFOUND;
}

STDMETHODIMP CAppScriptSite::GetDocVersionString(BSTR* pbstrVersion)
{
    if (!pbstrVersion)
        return E_POINTER;
    *pbstrVersion = SysAllocString(u"1.0");
    return S_OK;
}

STDMETHODIMP CAppScriptSite::OnScriptTerminate(const VARIANT*, const EXCEPINFO*) { return S_OK; }
STDMETHODIMP CAppScriptSite::OnStateChange(SCRIPTSTATE) { return S_OK; }
STDMETHODIMP CAppScriptSite::OnScriptError(IActiveScriptError*) { return S_OK; }
STDMETHODIMP CAppScriptSite::OnEnterScript() { return S_OK; }
STDMETHODIMP CAppScriptSite::OnLeaveScript() { return S_OK; }

STDMETHODIMP CAppScriptSite::GetWindow(HWND* phwnd)
{
    if (phwnd)
        *phwnd = m_hWnd;
    return S_OK;
}

STDMETHODIMP CAppScriptSite::EnableModeless(BOOL) { return S_OK; }
