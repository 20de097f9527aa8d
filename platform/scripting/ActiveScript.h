/*
 * Declares, as pure-virtual structs, the interfaces through which a script engine and its host
 * call each other; every call goes through the vtable, so the order and signatures of the methods
 * must not change, and reordering, adding or removing one breaks objects built against them. Each
 * interface is tied to its IID with TV_COM_DECLARE_IID so it can be requested by type. HWND and
 * DWORD_PTR are pointer-sized aliases here, which gives the source-context cookies their 64-bit
 * width.
 */
#pragma once
// The script-engine interfaces: an engine (IActiveScript, IActiveScriptParse)
// runs texts for a host, which gives it a site (IActiveScriptSite, and
// IActiveScriptSiteWindow for engines that show windows). Declared as
// abstract classes in COM's vtable order; the 64-bit form of the parse
// interface is the one used.

#include "platform/com/Interfaces.h"

using HWND = void*;
using DWORD_PTR = std::uintptr_t;
using SCRIPTTHREADID = DWORD;

// The values are fixed by the interface and don't follow declaration order: INITIALIZED is 5
// though it is listed second, so states must be compared for equality, never by size.
enum SCRIPTSTATE : INT {
    SCRIPTSTATE_UNINITIALIZED = 0,
    SCRIPTSTATE_INITIALIZED = 5,
    SCRIPTSTATE_STARTED = 1,
    SCRIPTSTATE_CONNECTED = 2,
    SCRIPTSTATE_DISCONNECTED = 3,
    SCRIPTSTATE_CLOSED = 4,
};

// Answer of GetScriptThreadState for a script thread.
enum SCRIPTTHREADSTATE : INT {
    SCRIPTTHREADSTATE_NOTINSCRIPT = 0,
    SCRIPTTHREADSTATE_RUNNING = 1,
};

// Flags of ParseScriptText.
enum : DWORD {
    // Bits that combine with OR: SCRIPTTEXT_ISVISIBLE | SCRIPTTEXT_ISEXPRESSION is 0x22.
    SCRIPTTEXT_DELAYEXECUTION = 0x00000001,
    SCRIPTTEXT_ISVISIBLE = 0x00000002,
    SCRIPTTEXT_ISEXPRESSION = 0x00000020,
    SCRIPTTEXT_ISPERSISTENT = 0x00000040,
};

// Flags of AddNamedItem and the return mask of GetItemInfo.
enum : DWORD {
    // The SCRIPTITEM_ bits go in AddNamedItem's dwFlags; the SCRIPTINFO_ bits go in GetItemInfo's
    // dwReturnMask and say whether ppiunkItem, ppti or both are wanted. Both groups share this
    // enum but belong to different arguments.
    SCRIPTITEM_ISVISIBLE = 0x00000002,
    SCRIPTITEM_ISSOURCE = 0x00000004,
    SCRIPTITEM_GLOBALMEMBERS = 0x00000008,
    SCRIPTINFO_IUNKNOWN = 0x00000001,
    SCRIPTINFO_ITYPEINFO = 0x00000002,
};

constexpr HRESULT OLESCRIPT_E_SYNTAX = MakeHResult(0x80020101u);
constexpr HRESULT SCRIPT_E_REPORTED = MakeHResult(0x80020101u);

// IActiveScript::SetScriptSite takes a site pointer before the site interface is defined below.
struct IActiveScriptSite;

// One error of a running or compiling script, handed to the site.
inline constexpr IID IID_IActiveScriptError = GuidLiteral("B21FB2A1-5B8F-4963-8C21-21450F84ED7F");
struct IActiveScriptError : IUnknown {
    STDMETHOD(GetExceptionInfo)(EXCEPINFO* pexcepinfo) = 0;
    // The cookie is the dwSourceContextCookie that was passed with the text, so a host can tell
    // which of its texts failed.
    STDMETHOD(GetSourcePosition)(DWORD_PTR* pdwSourceContext, ULONG* pulLineNumber, LONG* plCharacterPosition) = 0;
    STDMETHOD(GetSourceLineText)(BSTR* pbstrSourceLine) = 0;
};
TV_COM_DECLARE_IID(IActiveScriptError, IID_IActiveScriptError)

inline constexpr IID IID_IActiveScript = GuidLiteral("BB1A2AE1-A4F9-11CF-8F20-00805F2CD064");
// The engine side the host drives: it attaches a site, changes states, adds named items and
// controls script threads.
struct IActiveScript : IUnknown {
    STDMETHOD(SetScriptSite)(IActiveScriptSite* pass) = 0;
    STDMETHOD(GetScriptSite)(REFIID riid, void** ppvObject) = 0;
    STDMETHOD(SetScriptState)(SCRIPTSTATE ss) = 0;
    STDMETHOD(GetScriptState)(SCRIPTSTATE* pssState) = 0;
    STDMETHOD(Close)() = 0;
    STDMETHOD(AddNamedItem)(LPCOLESTR pstrName, DWORD dwFlags) = 0;
    STDMETHOD(AddTypeLib)(REFGUID rguidTypeLib, DWORD dwMajor, DWORD dwMinor, DWORD dwFlags) = 0;
    STDMETHOD(GetScriptDispatch)(LPCOLESTR pstrItemName, IDispatch** ppdisp) = 0;
    STDMETHOD(GetCurrentScriptThreadID)(SCRIPTTHREADID* pstidThread) = 0;
    STDMETHOD(GetScriptThreadID)(DWORD dwWin32ThreadId, SCRIPTTHREADID* pstidThread) = 0;
    STDMETHOD(GetScriptThreadState)(SCRIPTTHREADID stidThread, SCRIPTTHREADSTATE* pstsState) = 0;
    STDMETHOD(InterruptScriptThread)(SCRIPTTHREADID stidThread, const EXCEPINFO* pexcepinfo, DWORD dwFlags) = 0;
    STDMETHOD(Clone)(IActiveScript** ppscript) = 0;
};
TV_COM_DECLARE_IID(IActiveScript, IID_IActiveScript)

inline constexpr IID IID_IActiveScriptParse = GuidLiteral("C7EF7658-E1EE-480E-97EA-D52CB4D76D17");
// dwSourceContextCookie is DWORD_PTR, i.e. std::uintptr_t, so the argument has pointer width and
// matches the 64-bit slots.
struct IActiveScriptParse : IUnknown {
    STDMETHOD(InitNew)() = 0;
    STDMETHOD(AddScriptlet)(LPCOLESTR pstrDefaultName, LPCOLESTR pstrCode, LPCOLESTR pstrItemName,
                            LPCOLESTR pstrSubItemName, LPCOLESTR pstrEventName, LPCOLESTR pstrDelimiter,
                            DWORD_PTR dwSourceContextCookie, ULONG ulStartingLineNumber, DWORD dwFlags,
                            BSTR* pbstrName, EXCEPINFO* pexcepinfo) = 0;
    // dwFlags takes the SCRIPTTEXT_ bits above; pvarResult and pexcepinfo are out-parameters.
    STDMETHOD(ParseScriptText)(LPCOLESTR pstrCode, LPCOLESTR pstrItemName, IUnknown* punkContext,
                               LPCOLESTR pstrDelimiter, DWORD_PTR dwSourceContextCookie, ULONG ulStartingLineNumber,
                               DWORD dwFlags, VARIANT* pvarResult, EXCEPINFO* pexcepinfo) = 0;
};
TV_COM_DECLARE_IID(IActiveScriptParse, IID_IActiveScriptParse)

inline constexpr IID IID_IActiveScriptSite = GuidLiteral("DB01A1E3-A42B-11CF-8F20-00805F2CD064");
// Callbacks the engine makes into its host: named-item lookup, state changes, errors, and entry
// into and exit from script code.
struct IActiveScriptSite : IUnknown {
    STDMETHOD(GetLCID)(LCID* plcid) = 0;
    // dwReturnMask holds SCRIPTINFO_ bits; only the out-pointers those bits ask for are meant to
    // be filled.
    STDMETHOD(GetItemInfo)(LPCOLESTR pstrName, DWORD dwReturnMask, IUnknown** ppiunkItem, ITypeInfo** ppti) = 0;
    STDMETHOD(GetDocVersionString)(BSTR* pbstrVersion) = 0;
    STDMETHOD(OnScriptTerminate)(const VARIANT* pvarResult, const EXCEPINFO* pexcepinfo) = 0;
    STDMETHOD(OnStateChange)(SCRIPTSTATE ssScriptState) = 0;
    STDMETHOD(OnScriptError)(IActiveScriptError* pscripterror) = 0;
    STDMETHOD(OnEnterScript)() = 0;
    STDMETHOD(OnLeaveScript)() = 0;
};
TV_COM_DECLARE_IID(IActiveScriptSite, IID_IActiveScriptSite)

inline constexpr IID IID_IActiveScriptSiteWindow = GuidLiteral("D10F6761-83E9-11CF-8F20-00805F2CD064");
// A host asks for this interface only when it has a window to show; GetWindow hands back an HWND,
// a void* here.
struct IActiveScriptSiteWindow : IUnknown {
    STDMETHOD(GetWindow)(HWND* phwnd) = 0;
    STDMETHOD(EnableModeless)(BOOL fEnable) = 0;
};
TV_COM_DECLARE_IID(IActiveScriptSiteWindow, IID_IActiveScriptSiteWindow)
