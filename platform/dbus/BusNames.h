#pragma once
// The names of the program on the session bus: the well-known name it owns
// (also the name a second start hands its file to), the class-object factory,
// where created objects live, the generic interface every object offers and
// the error a failed member answers with.

#include <QString>

namespace tvdbus {

inline const QString kServiceName = QStringLiteral("org.tarvelin.Tarvelin");
inline const QString kClassObjectsPath = QStringLiteral("/ClassObjects");
inline const QString kClassFactoryInterface = QStringLiteral("org.tarvelin.ClassFactory");
// Objects live at kObjectsPath + "/" + a number that is never reused.
inline const QString kObjectsPath = QStringLiteral("/Objects");
inline const QString kDispatchInterface = QStringLiteral("org.tarvelin.Dispatch");
// A typed interface is this prefix and the interface's name.
inline const QString kInterfacePrefix = QStringLiteral("org.tarvelin.");
// Message: the HRESULT as 0x%08X, then a blank and the member's error
// description when it left one.
inline const QString kHResultError = QStringLiteral("org.tarvelin.Error.HRESULT");
// The bus's own error for a path that holds no object.
inline const QString kUnknownObject = QStringLiteral("org.freedesktop.DBus.Error.UnknownObject");

} // namespace tvdbus
