#pragma once
// The type library as data: every interface with its members (name, DISPID,
// kind, parameter types and names, vtable slot) and the thunk that calls the
// member through its vtable entry. The tables are generated from
// resources/Tarvelin.idl; late binding (IDispatch), the type information and
// the bus server all read them, so a member is named and numbered in one place.

#include "platform/com/DispatchTables.h"

#include <QString>

namespace tvtypelib {

// The table types and the late binding over them are the platform's.
using tvcom::CoclassInfo;
using tvcom::FuncInfo;
using tvcom::FuncKind;
using tvcom::GetIDsOfNames;
using tvcom::InterfaceInfo;
using tvcom::Invoke;
using tvcom::LibraryInfo;
using tvcom::ParamInfo;
using tvcom::Thunk;

// The generated library ("Tarvelin").
const LibraryInfo& Library();
// Null when the library has no interface or coclass of that id or name.
const InterfaceInfo* FindInterface(const IID& iid);
const InterfaceInfo* FindInterface(QStringView name);
const CoclassInfo* FindCoclass(const CLSID& clsid);

// The type information of one of the library's interfaces (one reference).
ITypeInfo* CreateTypeInfo(const InterfaceInfo& info);

// The interface on the bus, org.tarvelin.<name>, as introspection data (one
// <interface> element): one method per member in declaration order, named
// as the vtable names it (get_X / put_X for properties); in-arguments are the
// parameters in order, out-arguments the retval and then the pointer
// parameters, whose values go both ways. Null for an unknown interface.
const char* DBusIntrospection(const IID& iid);

} // namespace tvtypelib
