#pragma once
// The contract of the test add-in: an in-process server with one class whose
// dual interface answers by name through IDispatch.

#include "platform/com/Com.h"

inline constexpr CLSID CLSID_TestAddin = GuidLiteral("{5B8D5B10-3C4A-4E0E-9C53-6E1D2A7F0A01}");
inline constexpr IID IID_ITestAddin = GuidLiteral("{5B8D5B10-3C4A-4E0E-9C53-6E1D2A7F0A02}");

// The add-in component category of the host.
inline constexpr CATID CATID_TarvelinAddins = GuidLiteral("{66EBC8D5-A4D0-48C4-978B-55D1B34E157B}");

struct ITestAddin : IDispatch {
    STDMETHOD(Initialize)(LONG lSessionID) = 0;
    STDMETHOD(get_SessionID)(LONG* pVal) = 0;
    STDMETHOD(Greeting)(BSTR* pText) = 0;
};
TV_COM_DECLARE_IID(ITestAddin, IID_ITestAddin)

// DISPIDs of ITestAddin's members.
enum : DISPID { DISPID_TESTADDIN_INITIALIZE = 1, DISPID_TESTADDIN_SESSIONID = 2, DISPID_TESTADDIN_GREETING = 3 };
