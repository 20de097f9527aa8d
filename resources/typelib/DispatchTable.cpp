/*
 * Resolves interfaces and coclasses by id or name, and builds type information, by handing the
 * generated Library() to the platform's matching table functions.
 */
#include "resources/typelib/DispatchTable.h"

namespace tvtypelib {

const InterfaceInfo* FindInterface(const IID& iid)
{
    return tvcom::FindInterface(Library(), iid);
}

const InterfaceInfo* FindInterface(QStringView name)
{
    return tvcom::FindInterface(Library(), name);
}

const CoclassInfo* FindCoclass(const CLSID& clsid)
{
    return tvcom::FindCoclass(Library(), clsid);
}

ITypeInfo* CreateTypeInfo(const InterfaceInfo& info)
{
    return tvcom::CreateTypeInfo(Library(), info);
}

} // namespace tvtypelib
