#pragma once
// Error information: the error object a failing member leaves for its caller
// on the calling thread (IErrorInfo, made through ICreateErrorInfo), the
// thread's slot for it (SetErrorInfo/GetErrorInfo), ISupportErrorInfo for the
// objects that report through it, and the class library's AtlReportError.
// Late binding turns such an object into the EXCEPINFO of a failed Invoke.

#include "platform/com/Interfaces.h"

#include <QString>

inline constexpr IID IID_IErrorInfo = GuidLiteral("1CF2B120-547D-101B-8E65-08002B2BD119");
struct IErrorInfo : IUnknown {
    STDMETHOD(GetGUID)(GUID* pGUID) = 0;
    STDMETHOD(GetSource)(BSTR* pBstrSource) = 0;
    STDMETHOD(GetDescription)(BSTR* pBstrDescription) = 0;
    STDMETHOD(GetHelpFile)(BSTR* pBstrHelpFile) = 0;
    STDMETHOD(GetHelpContext)(DWORD* pdwHelpContext) = 0;
};
TV_COM_DECLARE_IID(IErrorInfo, IID_IErrorInfo)

inline constexpr IID IID_ICreateErrorInfo = GuidLiteral("22F03340-547D-101B-8E65-08002B2BD119");
struct ICreateErrorInfo : IUnknown {
    STDMETHOD(SetGUID)(REFGUID rguid) = 0;
    STDMETHOD(SetSource)(LPOLESTR szSource) = 0;
    STDMETHOD(SetDescription)(LPOLESTR szDescription) = 0;
    STDMETHOD(SetHelpFile)(LPOLESTR szHelpFile) = 0;
    STDMETHOD(SetHelpContext)(DWORD dwHelpContext) = 0;
};
TV_COM_DECLARE_IID(ICreateErrorInfo, IID_ICreateErrorInfo)

inline constexpr IID IID_ISupportErrorInfo = GuidLiteral("DF0B3D60-548F-101B-8E65-08002B2BD119");
struct ISupportErrorInfo : IUnknown {
    // S_OK when the members of riid report failures through error objects, else S_FALSE.
    STDMETHOD(InterfaceSupportsErrorInfo)(REFIID riid) = 0;
};
TV_COM_DECLARE_IID(ISupportErrorInfo, IID_ISupportErrorInfo)

// A new, empty error object (one reference); it also answers for IErrorInfo.
HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo);
// Makes perrinfo (may be null) the calling thread's error object, replacing
// and releasing the one there. dwReserved must be 0.
HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo);
// Hands the calling thread's error object to the caller (one reference) and
// empties the slot: S_OK with it, S_FALSE and null when there is none.
HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo);

// Records an error object for the calling thread (interface id `iid`, the
// source and the description) and returns hRes, which a refused member
// returns in turn. The class-id form takes the class's ProgID from the
// classes hive as the source (empty when the class isn't registered).
HRESULT AtlReportError(const QString& source, const QString& description, REFIID iid = GUID_NULL,
                       HRESULT hRes = DISP_E_EXCEPTION);
HRESULT AtlReportError(REFCLSID clsid, const QString& description, REFIID iid = GUID_NULL,
                       HRESULT hRes = DISP_E_EXCEPTION);

// ISupportErrorInfo answering yes for one interface (the class library's
// ISupportErrorInfoImpl). List it in the object's COM map.
template <const IID* piid>
class ISupportErrorInfoImpl : public ISupportErrorInfo {
public:
    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID riid) override { return riid == *piid ? S_OK : S_FALSE; }
};
