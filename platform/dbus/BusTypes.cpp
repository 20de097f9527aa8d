#include "platform/dbus/BusTypes.h"

namespace tvdbus {

namespace {

class CNoBusTypes final : public IBusTypes {
public:
    const tvcom::LibraryInfo* Library() const override { return nullptr; }
    const char* Introspection(const IID&) const override { return nullptr; }
    const IID* CreatableClassInterface(const CLSID&) const override { return nullptr; }
};

const IBusTypes*& Installed()
{
    static const IBusTypes* types = nullptr;
    return types;
}

} // namespace

const IBusTypes& BusTypes()
{
    static const CNoBusTypes none;
    return Installed() ? *Installed() : none;
}

void SetBusTypes(const IBusTypes* types)
{
    Installed() = types;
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
