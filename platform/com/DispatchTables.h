#pragma once
// Late binding over tables: interfaces described as data (members with their
// names, DISPIDs, kinds, parameter types and vtable slots, each with a thunk
// that calls the member through its vtable entry), and IDispatch's
// GetIDsOfNames and Invoke and the type information answered from such a
// table, as the platform's dispatch helpers answer them from a type library.
// A program's type library fills the tables; the bus layer reads them.

#include "platform/com/Interfaces.h"

#include <QString>

namespace tvcom {

enum class FuncKind : unsigned char { Method, PropGet, PropPut };

// One parameter as the caller passes it (getters' [out, retval] values are
// not parameters here, see FuncInfo::retvalType). `vt` is the variant type the
// argument is coerced to; VT_BYREF marks a pointer parameter, which takes a
// by-reference argument. Interface pointers are VT_DISPATCH; `iid` names the
// interface when it is not IDispatch itself.
struct ParamInfo {
    const char16_t* name;
    const char* idlType;
    VARTYPE vt;
    const IID* iid;
};

// Calls one member on an object of the interface: `args` are the arguments
// coerced to the parameter types in declaration order, `result` the VARIANT a
// getter writes its value into (its type word set beforehand).
using Thunk = HRESULT (*)(void* self, VARIANT* args, VARIANT* result);

// One vtable entry after IDispatch's: a method, or one accessor of a property
// (a property's get and put are two entries with one DISPID).
struct FuncInfo {
    const char16_t* name;
    DISPID dispid;
    FuncKind kind;
    int paramCount;
    const ParamInfo* params;
    VARTYPE retvalType;          // VT_EMPTY when the entry hands back no value
    const char* retvalIdlType;
    const char16_t* retvalName;
    int vtableSlot;              // 0-based, counting IUnknown's 3 and IDispatch's 4 entries
    Thunk thunk;
    const char* helpString;      // null when the member has none
};

struct InterfaceInfo {
    const char16_t* name;
    const IID& iid;
    int funcCount;               // vtable entries after IDispatch
    const FuncInfo* funcs;
    int memberCount;             // distinct DISPIDs

    const FuncInfo* Find(DISPID dispid, FuncKind kind) const;
    // Member name and DISPID are matched without regard to case, like OLE does.
    DISPID DispidOfName(QStringView name) const;
};

struct CoclassInfo {
    const char16_t* name;
    const CLSID& clsid;
    const InterfaceInfo* defaultInterface;
    bool control;
};

struct LibraryInfo {
    const char16_t* name;
    const GUID& libid;
    WORD majorVersion;
    WORD minorVersion;
    LCID lcid;
    int interfaceCount;
    const InterfaceInfo* const* interfaces;
    int coclassCount;
    const CoclassInfo* coclasses;
};

// Null when the library has no interface or coclass of that id or name.
const InterfaceInfo* FindInterface(const LibraryInfo& library, const IID& iid);
const InterfaceInfo* FindInterface(const LibraryInfo& library, QStringView name);
const CoclassInfo* FindCoclass(const LibraryInfo& library, const CLSID& clsid);

// IDispatch::GetIDsOfNames over a table: rgszNames[0] is the member, the
// others are parameter names of that member (answered with their 0-based
// position). Unknown names get DISPID_UNKNOWN and the call DISP_E_UNKNOWNNAME.
HRESULT GetIDsOfNames(const InterfaceInfo& info, const IID& riid, LPOLESTR* rgszNames, UINT cNames,
                      DISPID* rgDispId);

// IDispatch::Invoke over a table on `self` (a pointer to the interface).
// Arguments are coerced to the declared types as OLE does (VariantChangeType);
// by-reference parameters take VT_BYREF arguments of their type, a
// VT_BYREF|VT_VARIANT whose value is converted in place, or a SAFEARRAY of
// exactly their type, whose data they then point to. Errors:
// DISP_E_MEMBERNOTFOUND (unknown DISPID or no accessor for wFlags),
// DISP_E_BADPARAMCOUNT, DISP_E_TYPEMISMATCH and DISP_E_PARAMNOTFOUND (with
// *puArgErr), DISP_E_UNKNOWNINTERFACE for a riid other than IID_NULL. A
// member's own failure HRESULT is returned as it is unless the member left an
// error object for the thread (AtlReportError): then the call gives
// DISP_E_EXCEPTION with *pExcepInfo filled from that object (source,
// description, help file and context; scode = the member's HRESULT).
HRESULT Invoke(const InterfaceInfo& info, void* self, DISPID dispid, const IID& riid, WORD wFlags,
               DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr);

// A new ITypeInfo (one reference) that describes the interface from its table:
// TKIND_DISPATCH, dual, one function description per vtable entry after
// IDispatch's, names, DISPIDs, help strings; Invoke and GetIDsOfNames as above.
ITypeInfo* CreateTypeInfo(const LibraryInfo& library, const InterfaceInfo& info);

} // namespace tvcom
