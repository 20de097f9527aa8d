/*
 * Installs and reads the bus layer's type information through CInstalledService, which is given
 * CNoBusTypes as its fallback type. CNoBusTypes answers null to every query, so until real types
 * are set no interface or creatable class is found. Both FindBusInterface overloads search the
 * installed library and return null when it has none.
 */
#include "platform/dbus/BusTypes.h"

#include "platform/com/InstalledService.h"

namespace tvdbus {

namespace {

// Fallback whose three answers are all null; Introspection and CreatableClassInterface ignore
// their argument.
class CNoBusTypes final : public IBusTypes {
public:
    const tvcom::LibraryInfo* Library() const override { return nullptr; }
    const char* Introspection(const IID&) const override { return nullptr; }
    const IID* CreatableClassInterface(const CLSID&) const override { return nullptr; }
};

using Installed = CInstalledService<const IBusTypes, const CNoBusTypes>;

} // namespace

const IBusTypes& BusTypes()
{
    return Installed::Get();
}

void SetBusTypes(const IBusTypes* types)
{
    Installed::Set(types);
}

const tvcom::InterfaceInfo* FindBusInterface(const IID& iid)
{
    const tvcom::LibraryInfo* library = BusTypes().Library();
    return library ? tvcom::FindInterface(*library, iid) : nullptr;
}

const tvcom::InterfaceInfo* FindBusInterface(QStringView name)
{
    const tvcom::LibraryInfo* library = BusTypes().Library();
    return library ? tvcom::FindInterface(*library, name) : nullptr;
}

} // namespace tvdbus
