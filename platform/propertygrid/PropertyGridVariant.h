#pragma once
// The grid's values as VARIANTs: a double is VT_R8, a 32-bit integer VT_INT,
// a boolean VT_BOOL, a text VT_BSTR, a colour VT_I4. The value text of a
// change is the platform's variant-to-text form of that VARIANT (-1 for true,
// 700 for 700.0, 1E-05).

#include "platform/com/Variant.h"

#include <QVariant>

// False when the value has no VARIANT form (out is left empty).
bool PropertyGridValueToVariant(const QVariant& value, VARIANT* out);
// The grid's value for a VARIANT (by-reference values read through); an
// invalid QVariant when the type has no grid form.
QVariant PropertyGridValueFromVariant(const VARIANT& value);
// The text of a grid value; false when it has none.
bool PropertyGridValueText(const QVariant& value, QString& text);
