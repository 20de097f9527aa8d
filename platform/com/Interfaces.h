/*
 * Declares the COM interfaces and data structures the platform implements itself: reference
 * counting, late binding, the descriptors that type information hands out, class factories, GUID
 * and category enumerators, and the category manager. Each interface derives from its base in COM
 * order, so a derived vtable begins with the base's entries. Each struct is paired with its IID
 * through TV_COM_DECLARE_IID.
 */
#pragma once
// The platform's own COM interfaces, as abstract classes whose virtual
// functions sit in COM's vtable order (no virtual destructors: they would add
// slots). Objects free themselves in Release.

#include "platform/com/Variant.h"

// ---- IUnknown ---------------------------------------------------------------

inline constexpr IID IID_IUnknown = GuidLiteral("00000000-0000-0000-C000-000000000046");
// Every interface begins with these three entries. QueryInterface hands out another interface of
// the same object with a new reference; AddRef and Release count references.
struct IUnknown {
    STDMETHOD(QueryInterface)(REFIID riid, void** ppvObject) = 0;
    STDMETHOD_(ULONG, AddRef)() = 0;
    STDMETHOD_(ULONG, Release)() = 0;
};
using LPUNKNOWN = IUnknown*;
TV_COM_DECLARE_IID(IUnknown, IID_IUnknown)

// ---- IDispatch and its data ---------------------------------------------------

constexpr DISPID DISPID_VALUE = 0;
// GetIDsOfNames writes DISPID_UNKNOWN for a name it doesn't know. DISPID_PROPERTYPUT names the
// value argument of a property put, and DISPID_NEWENUM is the member returning an enumerator over
// a collection.
constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_PROPERTYPUT = -3;
constexpr DISPID DISPID_NEWENUM = -4;
constexpr DISPID DISPID_EVALUATE = -5;

// Invoke flags combine: a caller that can't tell a method from a property read passes
// DISPATCH_METHOD | DISPATCH_PROPERTYGET.
enum : WORD {
    DISPATCH_METHOD = 0x1,
    DISPATCH_PROPERTYGET = 0x2,
    DISPATCH_PROPERTYPUT = 0x4,
    DISPATCH_PROPERTYPUTREF = 0x8,
};

// Default locales for the lcid parameters of IDispatch and the category calls.
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_NEUTRAL = 0x0000;

// Arguments travel right to left: rgvarg[0] is the last argument. Named
// arguments (for a property put, DISPID_PROPERTYPUT) come first in rgvarg.
struct DISPPARAMS {
    // rgvarg holds cArgs arguments, and the first cNamedArgs of them pair with rgdispidNamedArgs.
    // A property put of one value has cArgs = 1, cNamedArgs = 1 and rgdispidNamedArgs[0] =
    // DISPID_PROPERTYPUT.
    VARIANTARG* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

struct EXCEPINFO {
    // Either wCode or scode describes the error and the other stays 0. The three BSTRs are
    // allocated for Invoke's caller, who frees them.
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    PVOID pvReserved;
    // When not null, it fills in the rest of the structure on demand, so a caller calls it before
    // reading the strings.
    HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
    SCODE scode;
};

// Declared ahead so IDispatch::GetTypeInfo can name it before the full definition below.
struct ITypeInfo;

inline constexpr IID IID_IDispatch = GuidLiteral("00020400-0000-0000-C000-000000000046");
struct IDispatch : IUnknown {
    // GetTypeInfoCount reports 0 or 1; with 1, GetTypeInfo(0, ...) returns the type information
    // describing this interface's members.
    STDMETHOD(GetTypeInfoCount)(UINT* pctinfo) = 0;
    STDMETHOD(GetTypeInfo)(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) = 0;
    // GetIDsOfNames maps member and parameter names to DISPIDs, and Invoke calls by DISPID, so a
    // caller looks a name up once and invokes many times; riid is reserved and passed as IID_NULL.
    STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) = 0;
    STDMETHOD(Invoke)(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                      VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) = 0;
};
using LPDISPATCH = IDispatch*;
TV_COM_DECLARE_IID(IDispatch, IID_IDispatch)

// ---- ITypeInfo (the parts the program uses: names, DISPIDs, member lists) ------

enum TYPEKIND : INT {
    // The declared order gives each kind its COM value, counting up from TKIND_ENUM = 0.
    TKIND_ENUM = 0,
    TKIND_RECORD,
    TKIND_MODULE,
    TKIND_INTERFACE,
    TKIND_DISPATCH,
    TKIND_COCLASS,
    TKIND_ALIAS,
    TKIND_UNION,
};
enum INVOKEKIND : INT {
    // These values match DISPATCH_METHOD through DISPATCH_PROPERTYPUTREF above, so a function
    // description's invkind compares directly with Invoke's wFlags.
    INVOKE_FUNC = 1,
    INVOKE_PROPERTYGET = 2,
    INVOKE_PROPERTYPUT = 4,
    INVOKE_PROPERTYPUTREF = 8,
};
enum FUNCKIND : INT {
    FUNC_VIRTUAL = 0,
    FUNC_PUREVIRTUAL,
    FUNC_NONVIRTUAL,
    FUNC_STATIC,
    FUNC_DISPATCH,
};
enum CALLCONV : INT { CC_CDECL = 1, CC_STDCALL = 4 };
enum : WORD {
    // Bit flags, combined in TYPEATTR::wTypeFlags.
    TYPEFLAG_FAPPOBJECT = 0x1,
    TYPEFLAG_FCANCREATE = 0x2,
    TYPEFLAG_FCONTROL = 0x20,
    TYPEFLAG_FDUAL = 0x40,
    TYPEFLAG_FNONEXTENSIBLE = 0x80,
    TYPEFLAG_FOLEAUTOMATION = 0x100,
    TYPEFLAG_FDISPATCHABLE = 0x1000,
};
enum : USHORT {
    // Bit flags in PARAMDESC::wParamFlags: an [out, retval] parameter carries PARAMFLAG_FOUT |
    // PARAMFLAG_FRETVAL.
    PARAMFLAG_NONE = 0,
    PARAMFLAG_FIN = 0x1,
    PARAMFLAG_FOUT = 0x2,
    PARAMFLAG_FLCID = 0x4,
    PARAMFLAG_FRETVAL = 0x8,
    PARAMFLAG_FOPT = 0x10,
    PARAMFLAG_FHASDEFAULT = 0x20,
};
// With MEMBERID_NIL, GetDocumentation describes the type itself rather than one of its members.
constexpr MEMBERID MEMBERID_NIL = DISPID_UNKNOWN;

// A type: vt, or VT_PTR / VT_SAFEARRAY with the pointed-to type, or
// VT_USERDEFINED with a reference to another type's information.
struct TYPEDESC {
    // Which union member is valid depends on vt: lptdesc for VT_PTR and VT_SAFEARRAY, hreftype for
    // VT_USERDEFINED, neither otherwise.
    union {
        TYPEDESC* lptdesc;
        HREFTYPE hreftype;
    };
    VARTYPE vt;
};
struct PARAMDESC {
    // pparamdescex is read only when wParamFlags has PARAMFLAG_FHASDEFAULT.
    PVOID pparamdescex;
    USHORT wParamFlags;
};
struct ELEMDESC {
    TYPEDESC tdesc;
    PARAMDESC paramdesc;
};
struct TYPEATTR {
    GUID guid;
    LCID lcid;
    DWORD dwReserved;
    MEMBERID memidConstructor;
    MEMBERID memidDestructor;
    LPOLESTR lpstrSchema;
    ULONG cbSizeInstance;
    TYPEKIND typekind;
    // GetFuncDesc accepts indices 0 to cFuncs - 1, and cbSizeVft is the vtable's size in bytes.
    WORD cFuncs;
    WORD cVars;
    WORD cImplTypes;
    WORD cbSizeVft;
    WORD cbAlignment;
    WORD wTypeFlags;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
    TYPEDESC tdescAlias;
};
struct FUNCDESC {
    MEMBERID memid;
    SCODE* lprgscode;
    // cParams counts the entries of lprgelemdescParam, cParamsOpt the trailing optional ones, and
    // elemdescFunc describes the return value.
    ELEMDESC* lprgelemdescParam;
    FUNCKIND funckind;
    INVOKEKIND invkind;
    CALLCONV callconv;
    SHORT cParams;
    SHORT cParamsOpt;
    // For example, the first entry after IDispatch's seven is slot 7, so oVft = 7 * sizeof(void*):
    // 56 with 8-byte pointers.
    SHORT oVft;  // byte offset of the vtable entry
    SHORT cScodes;
    ELEMDESC elemdescFunc;
    WORD wFuncFlags;
};
struct VARDESC;  // no variables in the program's type information
struct ITypeComp;
struct ITypeLib;

inline constexpr IID IID_ITypeInfo = GuidLiteral("00020401-0000-0000-C000-000000000046");
struct ITypeInfo : IUnknown {
    // Descriptors from GetTypeAttr and GetFuncDesc go back through ReleaseTypeAttr and
    // ReleaseFuncDesc rather than being freed by the caller.
    STDMETHOD(GetTypeAttr)(TYPEATTR** ppTypeAttr) = 0;
    STDMETHOD(GetTypeComp)(ITypeComp** ppTComp) = 0;
    STDMETHOD(GetFuncDesc)(UINT index, FUNCDESC** ppFuncDesc) = 0;
    STDMETHOD(GetVarDesc)(UINT index, VARDESC** ppVarDesc) = 0;
    // rgBstrNames[0] = member name, then the parameter names.
    STDMETHOD(GetNames)(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames, UINT* pcNames) = 0;
    STDMETHOD(GetRefTypeOfImplType)(UINT index, HREFTYPE* pRefType) = 0;
    STDMETHOD(GetImplTypeFlags)(UINT index, INT* pImplTypeFlags) = 0;
    STDMETHOD(GetIDsOfNames)(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) = 0;
    // pvInstance is the interface pointer to call on, so one ITypeInfo serves every object of its
    // type.
    STDMETHOD(Invoke)(PVOID pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS* pDispParams,
                      VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) = 0;
    STDMETHOD(GetDocumentation)(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString,
                                DWORD* pdwHelpContext, BSTR* pBstrHelpFile) = 0;
    STDMETHOD(GetDllEntry)(MEMBERID memid, INVOKEKIND invKind, BSTR* pBstrDllName, BSTR* pBstrName,
                           WORD* pwOrdinal) = 0;
    STDMETHOD(GetRefTypeInfo)(HREFTYPE hRefType, ITypeInfo** ppTInfo) = 0;
    STDMETHOD(AddressOfMember)(MEMBERID memid, INVOKEKIND invKind, PVOID* ppv) = 0;
    STDMETHOD(CreateInstance)(IUnknown* pUnkOuter, REFIID riid, PVOID* ppvObj) = 0;
    STDMETHOD(GetMops)(MEMBERID memid, BSTR* pBstrMops) = 0;
    STDMETHOD(GetContainingTypeLib)(ITypeLib** ppTLib, UINT* pIndex) = 0;
    STDMETHOD_(void, ReleaseTypeAttr)(TYPEATTR* pTypeAttr) = 0;
    STDMETHOD_(void, ReleaseFuncDesc)(FUNCDESC* pFuncDesc) = 0;
    STDMETHOD_(void, ReleaseVarDesc)(VARDESC* pVarDesc) = 0;
};
TV_COM_DECLARE_IID(ITypeInfo, IID_ITypeInfo)

// ---- Class objects ------------------------------------------------------------

inline constexpr IID IID_IClassFactory = GuidLiteral("00000001-0000-0000-C000-000000000046");
struct IClassFactory : IUnknown {
    // A non-null pUnkOuter asks for aggregation. LockServer(TRUE) keeps the server loaded between
    // creations and is balanced by LockServer(FALSE).
    STDMETHOD(CreateInstance)(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
    STDMETHOD(LockServer)(BOOL fLock) = 0;
};
TV_COM_DECLARE_IID(IClassFactory, IID_IClassFactory)

// ---- Enumerators and component categories ----------------------------------------

inline constexpr IID IID_IEnumGUID = GuidLiteral("0002E000-0000-0000-C000-000000000046");
struct IEnumGUID : IUnknown {
    // S_OK when celt ids were delivered, S_FALSE when fewer (the end).
    STDMETHOD(Next)(ULONG celt, GUID* rgelt, ULONG* pceltFetched) = 0;
    STDMETHOD(Skip)(ULONG celt) = 0;
    STDMETHOD(Reset)() = 0;
    STDMETHOD(Clone)(IEnumGUID** ppenum) = 0;
};
using IEnumCLSID = IEnumGUID;
using IEnumCATID = IEnumGUID;
// The three names are one interface with one IID, so a single enumerator serves class ids and
// category ids alike.
inline constexpr const IID& IID_IEnumCLSID = IID_IEnumGUID;
inline constexpr const IID& IID_IEnumCATID = IID_IEnumGUID;
TV_COM_DECLARE_IID(IEnumGUID, IID_IEnumGUID)

struct CATEGORYINFO {
    CATID catid;
    LCID lcid;
    // A fixed buffer of 128 characters holding a null-terminated description.
    OLECHAR szDescription[128];
};
inline constexpr IID IID_IEnumCATEGORYINFO = GuidLiteral("0002E011-0000-0000-C000-000000000046");
struct IEnumCATEGORYINFO : IUnknown {
    STDMETHOD(Next)(ULONG celt, CATEGORYINFO* rgelt, ULONG* pceltFetched) = 0;
    STDMETHOD(Skip)(ULONG celt) = 0;
    STDMETHOD(Reset)() = 0;
    STDMETHOD(Clone)(IEnumCATEGORYINFO** ppenum) = 0;
};
TV_COM_DECLARE_IID(IEnumCATEGORYINFO, IID_IEnumCATEGORYINFO)

inline constexpr IID IID_ICatInformation = GuidLiteral("0002E013-0000-0000-C000-000000000046");
struct ICatInformation : IUnknown {
    STDMETHOD(EnumCategories)(LCID lcid, IEnumCATEGORYINFO** ppenumCategoryInfo) = 0;
    STDMETHOD(GetCategoryDesc)(REFCATID rcatid, LCID lcid, LPWSTR* pszDesc) = 0;
    // cRequired == (ULONG)-1 means "required categories not considered".
    STDMETHOD(EnumClassesOfCategories)(ULONG cImplemented, const CATID* rgcatidImpl, ULONG cRequired,
                                       const CATID* rgcatidReq, IEnumCLSID** ppenumClsid) = 0;
    STDMETHOD(IsClassOfCategories)(REFCLSID rclsid, ULONG cImplemented, const CATID* rgcatidImpl,
                                   ULONG cRequired, const CATID* rgcatidReq) = 0;
    // Implemented categories are those a class provides, and required ones are those its container
    // must support for it.
    STDMETHOD(EnumImplCategoriesOfClass)(REFCLSID rclsid, IEnumCATID** ppenumCatid) = 0;
    STDMETHOD(EnumReqCategoriesOfClass)(REFCLSID rclsid, IEnumCATID** ppenumCatid) = 0;
};
TV_COM_DECLARE_IID(ICatInformation, IID_ICatInformation)

// The standard component categories manager (CoCreateInstance it for ICatInformation).
inline constexpr CLSID CLSID_StdComponentCategoriesMgr = GuidLiteral("0002E005-0000-0000-C000-000000000046");
