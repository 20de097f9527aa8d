#pragma once
// Values between the bus and the automation types. A VARIANT travels as a
// D-Bus variant: booleans b, bytes y, shorts n/q, longs i/u, 64-bit x/t,
// floating point d, texts s, objects o (a path of the caller's own objects),
// one-dimensional arrays a<type> (lower bound 0), two-dimensional arrays
// aa<type> (rows then columns, lower bounds 1, the chart data form). A
// VARIANT without a value (VT_EMPTY) travels as an empty "av". Nothing that
// comes from the bus ever becomes a by-reference VARIANT: no value of another
// process is used as an address here.

#include "platform/com/Com.h"

#include <QDBusObjectPath>
#include <QString>
#include <QVariant>

#include <functional>

namespace tvdbus {

// Turns an object path into the caller's object (AddRef'd; null when the
// path names none of the caller's objects), and an interface result into a
// path of a new object owned by the caller ("/" for a null pointer).
struct ObjectMapper {
    std::function<IDispatch*(const QString& path)> toObject;
    std::function<QString(IUnknown* object)> toPath;
};

// The D-Bus type of a variant type ("i", "s", ...; empty when none).
QString DBusTypeOf(VARTYPE vt);

// A bus value (as QtDBus hands message arguments over) into `out`, which
// must be empty; DISP_E_TYPEMISMATCH for what has no VARIANT form.
HRESULT VariantFromBus(const QVariant& value, VARIANT* out, const ObjectMapper& objects, int depth = 0);

// A VARIANT for the bus; DISP_E_TYPEMISMATCH for what has no bus form.
// By-reference results are never followed: their value field is sent as a
// number (window handles travel that way).
HRESULT VariantToBus(const VARIANT& value, QVariant* out, const ObjectMapper& objects);

// An array of numbers from the bus (a QDBusArgument, a QByteArray or a
// QList) as elements of `vt` written to `data` (room for `capacity`
// elements); the number of elements the bus value held, or -1 when it is no
// array of numbers.
qsizetype NumbersFromBus(const QVariant& value, VARTYPE vt, void* data, qsizetype capacity);
// Count elements of `vt` from `data` as a bus array of the vt's D-Bus type.
QVariant NumbersToBus(VARTYPE vt, const void* data, qsizetype count);
// How many elements a bus array holds (-1 when it is no array).
qsizetype BusArrayLength(const QVariant& value);

} // namespace tvdbus
