#pragma once
// CAppScriptSite: the site the program gives a script engine for one run.
// It offers no named items (scripts create the objects they need by ProgID),
// has no window, records nothing the engine reports, and counts its
// references atomically: it starts at 1 for the host and deletes itself at 0.

#include "platform/scripting/ActiveScript.h"

#include <atomic>

class CAppScriptSite final : public IActiveScriptSite, public IActiveScriptSiteWindow {
public:
    CAppScriptSite();

    // IUnknown: IActiveScriptSite gives the first interface; IUnknown and
    // IActiveScriptSiteWindow the second, the object's identity.
    STDMETHOD(QueryInterface)(REFIID riid, void** ppvObject) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;

    // IActiveScriptSite
    STDMETHOD(GetLCID)(LCID* plcid) override;
    STDMETHOD(GetItemInfo)(LPCOLESTR pstrName, DWORD dwReturnMask, IUnknown** ppiunkItem, ITypeInfo** ppti) override;
    STDMETHOD(GetDocVersionString)(BSTR* pbstrVersion) override;
    STDMETHOD(OnScriptTerminate)(const VARIANT* pvarResult, const EXCEPINFO* pexcepinfo) override;
    STDMETHOD(OnStateChange)(SCRIPTSTATE ssScriptState) override;
    STDMETHOD(OnScriptError)(IActiveScriptError* pscripterror) override;
    STDMETHOD(OnEnterScript)() override;
    STDMETHOD(OnLeaveScript)() override;

    // IActiveScriptSiteWindow
    STDMETHOD(GetWindow)(HWND* phwnd) override;
    STDMETHOD(EnableModeless)(BOOL fEnable) override;

    // Live sites of the process (tests see that every run releases its site).
    static long LiveCount();

private:
    ~CAppScriptSite();
    CAppScriptSite(const CAppScriptSite&) = delete;
    CAppScriptSite& operator=(const CAppScriptSite&) = delete;

    std::atomic<ULONG> m_cRef{1};
    HWND m_hWnd = nullptr;
};
