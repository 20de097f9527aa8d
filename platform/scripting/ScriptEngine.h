#pragma once
// CScriptEngine: what the three script engines share. It keeps the engine's
// state and site, and turns ParseScriptText into one of two calls of the
// language: a text parsed with SCRIPTTEXT_ISPERSISTENT is only compiled and
// kept (it runs when the engine is started); any other text runs at once,
// in the initialised state as well, and its result is the value of its last
// expression where the language has expression statements. Errors reach the
// site (OnScriptError) and the caller's exception record.

#include "platform/com/ComObject.h"
#include "platform/scripting/ActiveScript.h"

#include <QString>
#include <QStringList>

// What a language reports about a failed compile or run.
struct ScriptError {
    QString description;
    ULONG line = 0;       // 0-based
    LONG column = 0;      // 0-based, -1 when unknown
    QString sourceLine;
};

class CScriptEngine : public CComObjectRootEx<CComSingleThreadModel>, public IActiveScript, public IActiveScriptParse {
public:
    BEGIN_COM_MAP(CScriptEngine)
    COM_INTERFACE_ENTRY(IActiveScript)
    COM_INTERFACE_ENTRY(IActiveScriptParse)
    END_COM_MAP()

    void FinalRelease();

    // IActiveScript
    STDMETHOD(SetScriptSite)(IActiveScriptSite* pass) override;
    STDMETHOD(GetScriptSite)(REFIID riid, void** ppvObject) override;
    STDMETHOD(SetScriptState)(SCRIPTSTATE ss) override;
    STDMETHOD(GetScriptState)(SCRIPTSTATE* pssState) override;
    STDMETHOD(Close)() override;
    STDMETHOD(AddNamedItem)(LPCOLESTR pstrName, DWORD dwFlags) override;
    STDMETHOD(AddTypeLib)(REFGUID rguidTypeLib, DWORD dwMajor, DWORD dwMinor, DWORD dwFlags) override;
    STDMETHOD(GetScriptDispatch)(LPCOLESTR pstrItemName, IDispatch** ppdisp) override;
    STDMETHOD(GetCurrentScriptThreadID)(SCRIPTTHREADID* pstidThread) override;
    STDMETHOD(GetScriptThreadID)(DWORD dwWin32ThreadId, SCRIPTTHREADID* pstidThread) override;
    STDMETHOD(GetScriptThreadState)(SCRIPTTHREADID stidThread, SCRIPTTHREADSTATE* pstsState) override;
    STDMETHOD(InterruptScriptThread)(SCRIPTTHREADID stidThread, const EXCEPINFO* pexcepinfo, DWORD dwFlags) override;
    STDMETHOD(Clone)(IActiveScript** ppscript) override;

    // IActiveScriptParse
    STDMETHOD(InitNew)() override;
    STDMETHOD(AddScriptlet)(LPCOLESTR pstrDefaultName, LPCOLESTR pstrCode, LPCOLESTR pstrItemName,
                            LPCOLESTR pstrSubItemName, LPCOLESTR pstrEventName, LPCOLESTR pstrDelimiter,
                            DWORD_PTR dwSourceContextCookie, ULONG ulStartingLineNumber, DWORD dwFlags,
                            BSTR* pbstrName, EXCEPINFO* pexcepinfo) override;
    STDMETHOD(ParseScriptText)(LPCOLESTR pstrCode, LPCOLESTR pstrItemName, IUnknown* punkContext,
                               LPCOLESTR pstrDelimiter, DWORD_PTR dwSourceContextCookie, ULONG ulStartingLineNumber,
                               DWORD dwFlags, VARIANT* pvarResult, EXCEPINFO* pexcepinfo) override;

protected:
    // The language's name, the source of its exception records.
    virtual QString LanguageName() const = 0;
    // Compiles without running: S_OK, or OLESCRIPT_E_SYNTAX with the error.
    virtual HRESULT Compile(const QString& text, ScriptError& error) = 0;
    // Compiles and runs; *result (an empty VARIANT) takes the text's value.
    // OLESCRIPT_E_SYNTAX for a text that does not compile, another failure
    // (DISP_E_EXCEPTION) for a runtime error.
    virtual HRESULT Run(const QString& text, VARIANT* result, ScriptError& error) = 0;

private:
    // Run, counted among the runs going on; refused past their nesting limit.
    HRESULT RunCounted(const QString& text, VARIANT* result, ScriptError& error);
    HRESULT Report(HRESULT hr, const ScriptError& error, EXCEPINFO* pexcepinfo);
    void ChangeState(SCRIPTSTATE state);

    IActiveScriptSite* m_pSite = nullptr;
    SCRIPTSTATE m_State = SCRIPTSTATE_UNINITIALIZED;
    QStringList m_Persistent;  // compiled, waiting for the engine to start
};

// The text a ParseScriptText caller passes: up to its terminating zero.
QString ScriptTextFrom(LPCOLESTR code);
