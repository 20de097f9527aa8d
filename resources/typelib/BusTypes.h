#pragma once
// Hands the bus layer the library's interfaces, their bus descriptions and
// the classes clients may create (the class table's), once.

namespace tvtypelib {

void InstallBusTypes();

} // namespace tvtypelib
