#include "resources/typelib/BusTypes.h"

#include "platform/dbus/BusTypes.h"
#include "resources/typelib/ClassTable.h"
#include "resources/typelib/DispatchTable.h"

namespace tvtypelib {

namespace {

class CLibraryBusTypes final : public tvdbus::IBusTypes {
public:
    const tvcom::LibraryInfo* Library() const override { return &tvtypelib::Library(); }
    const char* Introspection(const IID& iid) const override { return DBusIntrospection(iid); }
    const IID* CreatableClassInterface(const CLSID& clsid) const override
    {
        // Only the program's own classes: the classes hive may name
        // libraries that no other process may have this one load.
        const ClassEntry* entry = FindClassEntry(clsid);
        return entry ? &entry->iid : nullptr;
    }
};

} // namespace

void InstallBusTypes()
{
    static const CLibraryBusTypes types;
    tvdbus::SetBusTypes(&types);
}

} // namespace tvtypelib
