#pragma once
// What the bus layer knows of the program's types: the library of interfaces
// it serves (members called by name and DISPID, described to clients), the
// bus description of each interface, and the classes that clients may
// create. The program's type library fills it in at start-up; until then the
// bus knows no interface and no class.

#include "platform/com/DispatchTables.h"

#include <QStringView>

namespace tvdbus {

class IBusTypes {
public:
    virtual ~IBusTypes() = default;
    // The library whose interfaces the bus serves; null when there is none.
    virtual const tvcom::LibraryInfo* Library() const = 0;
    // The interface's methods on the bus as introspection data (one
    // <interface> element); null for an interface the library does not have.
    virtual const char* Introspection(const IID& iid) const = 0;
    // The interface a client reaches on a new object of the class; null for
    // a class that clients may not create.
    virtual const IID* CreatableClassInterface(const CLSID& clsid) const = 0;
};

// The installed types (never null). Not owned; null restores the empty ones.
const IBusTypes& BusTypes();
void SetBusTypes(const IBusTypes* types);

// The served library's interface of that id or name; null when there is none.
const tvcom::InterfaceInfo* FindBusInterface(const IID& iid);
const tvcom::InterfaceInfo* FindBusInterface(QStringView name);

} // namespace tvdbus
