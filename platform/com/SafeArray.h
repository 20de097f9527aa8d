#pragma once
// SAFEARRAY: an n-dimensional array of automation values with per-dimension
// bounds. The descriptor keeps COM's layout (its bounds stored right-to-left,
// so dimension 1 is the last entry of rgsabound), the data are laid out with
// dimension 1 varying fastest, and an index vector names dimension 1 first.
// Element kinds: the integer and floating types, CY, DATE, BOOL, ERROR, BSTR,
// VARIANT, IUnknown and IDispatch pointers.

#include "platform/com/ComBase.h"

struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};

struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    PVOID pvData;
    SAFEARRAYBOUND rgsabound[1];
};
using LPSAFEARRAY = SAFEARRAY*;

enum : USHORT {
    FADF_AUTO = 0x0001,
    FADF_STATIC = 0x0002,
    FADF_EMBEDDED = 0x0004,
    FADF_FIXEDSIZE = 0x0010,
    FADF_RECORD = 0x0020,
    FADF_HAVEIID = 0x0040,
    FADF_HAVEVARTYPE = 0x0080,
    FADF_BSTR = 0x0100,
    FADF_UNKNOWN = 0x0200,
    FADF_DISPATCH = 0x0400,
    FADF_VARIANT = 0x0800,
};

// Bytes one element of an array of vt takes: the value itself for numbers,
// a pointer for BSTR and interface elements, a whole VARIANT for VT_VARIANT;
// 0 for a type no array holds (VT_RECORD among them). The one rule for every
// piece that lays out or walks array data.
ULONG SafeArrayElementSize(VARTYPE vt);
// rgsabound[0] is dimension 1. Null on a bad element type, no dimensions or no memory.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* rgsabound);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements);
HRESULT SafeArrayDestroy(SAFEARRAY* psa);           // DISP_E_ARRAYISLOCKED while locked
HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut);
UINT SafeArrayGetDim(SAFEARRAY* psa);
UINT SafeArrayGetElemsize(SAFEARRAY* psa);
HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt);
// nDim is 1-based; DISP_E_BADINDEX outside 1..cDims.
HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound);
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound);
// rgIndices[0] indexes dimension 1. Get copies out into *pv (new BSTR,
// VariantCopy into an initialised VARIANT, AddRef); Put copies in and frees
// what the element held. As in COM, Put takes a BSTR or an interface pointer
// itself as pv for arrays of those, and a pointer to the value otherwise.
HRESULT SafeArrayGetElement(SAFEARRAY* psa, const LONG* rgIndices, void* pv);
HRESULT SafeArrayPutElement(SAFEARRAY* psa, const LONG* rgIndices, const void* pv);
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, const LONG* rgIndices, void** ppv);
HRESULT SafeArrayLock(SAFEARRAY* psa);
HRESULT SafeArrayUnlock(SAFEARRAY* psa);
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData);
HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);
