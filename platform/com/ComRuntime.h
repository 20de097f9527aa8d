#pragma once
// The COM runtime of the process: initialisation, the class table of
// registered class objects, object creation by CLSID (the process's own
// classes first, then in-process servers named in the classes hive under
// CLSID\{...}\InprocServer32, loaded with dlopen and entered through
// DllGetClassObject, then a local-server activator if one is installed),
// ProgIDs, GUID text conversions, and the component categories manager over
// the classes hive ("CLSID\{...}\Implemented Categories\{category}").

#include "platform/com/ComObject.h"

#include <functional>

enum CLSCTX : DWORD {
    CLSCTX_INPROC_SERVER = 0x1,
    CLSCTX_INPROC_HANDLER = 0x2,
    CLSCTX_LOCAL_SERVER = 0x4,
    CLSCTX_REMOTE_SERVER = 0x10,
    CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
    CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
    CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
};

enum REGCLS : DWORD {
    REGCLS_SINGLEUSE = 0,
    REGCLS_MULTIPLEUSE = 1,     // with CLSCTX_LOCAL_SERVER also serves this process's own requests
    REGCLS_MULTI_SEPARATE = 2,
    REGCLS_SUSPENDED = 4,       // invisible until CoResumeClassObjects
};

enum COINIT : DWORD {
    COINIT_MULTITHREADED = 0x0,
    COINIT_APARTMENTTHREADED = 0x2,
};

// Per-thread initialisation count: S_OK for the first call on a thread,
// S_FALSE for further ones. Creation does not insist on it.
HRESULT CoInitialize(LPVOID pvReserved);
HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
void CoUninitialize();
HRESULT OleInitialize(LPVOID pvReserved);
void OleUninitialize();

// Class table. The object is held (AddRef) until revoked; cookies are never 0.
HRESULT CoRegisterClassObject(REFCLSID rclsid, IUnknown* pUnk, DWORD dwClsContext, DWORD flags, DWORD* lpdwRegister);
HRESULT CoRevokeClassObject(DWORD dwRegister);   // CO_E_OBJNOTREG for an unknown cookie
HRESULT CoResumeClassObjects();

// Registers T's class object (T derives from CComCoClass) in the class table.
template <class T>
HRESULT ComRegisterClass(DWORD dwClsContext, DWORD flags, DWORD* lpdwRegister)
{
    CComPtr<IUnknown> unk;
    HRESULT hr = T::GetClassObject(IID_IUnknown, reinterpret_cast<void**>(&unk));
    if (FAILED(hr))
        return hr;
    return CoRegisterClassObject(T::GetObjectCLSID(), unk, dwClsContext, flags, lpdwRegister);
}

// Class object lookup and object creation; REGDB_E_CLASSNOTREG when no
// source within dwClsContext knows the class. Failures of an in-process
// server: CO_E_DLLNOTFOUND (library can't be loaded), CO_E_ERRORINDLL (no
// DllGetClassObject) or the server's own HRESULT.
HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved, REFIID riid, LPVOID* ppv);
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv);

// Out-of-process creation (CLSCTX_LOCAL_SERVER) is handed to this activator
// when the class table and the in-process servers don't have the class.
using LocalServerActivator = std::function<HRESULT(REFCLSID rclsid, REFIID riid, void** ppv)>;
void CoSetLocalServerActivator(LocalServerActivator activator);

// Signature of the entry point of an in-process server, which exports it as
//   TV_COM_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv);
using DllGetClassObjectFunc = HRESULT (*)(REFCLSID rclsid, REFIID riid, LPVOID* ppv);
#define TV_COM_EXPORT extern "C" __attribute__((visibility("default")))

// GUID text. CLSIDFromString takes the braced form or a ProgID (CO_E_CLASSSTRING otherwise).
HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid);
HRESULT CLSIDFromString(const QString& text, CLSID* pclsid);
HRESULT IIDFromString(LPCOLESTR lpsz, IID* piid);
HRESULT StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz);      // CoTaskMemFree the result
HRESULT StringFromIID(REFIID rclsid, LPOLESTR* lplpsz);
int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);  // characters written incl. the zero, 0 if too small

// ProgID -> CLSID through the classes hive: "<ProgID>\CLSID", or when the
// key has none, "<ProgID>\CurVer" names the versioned ProgID whose CLSID
// counts. CO_E_CLASSSTRING when the ProgID is not registered.
HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, CLSID* lpclsid);
HRESULT CLSIDFromProgID(const QString& progId, CLSID* lpclsid);
// CLSID -> "CLSID\{...}\ProgID" default value. REGDB_E_CLASSNOTREG when missing.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID);

// Loaded in-process servers stay loaded for the life of the process.
// Convenience for tests and the settings dialog: the InprocServer32 path of a class, empty if none.
QString ComInprocServerPath(REFCLSID clsid);
