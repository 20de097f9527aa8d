#pragma once
// Conversions of a property's value text, as the property grid hands it to the
// records: the C library's wide-string-to-double and wide-string-to-integer
// rules (leading white space skipped, the longest leading part that forms a
// number, 0 when there is none), always with '.' as the decimal point whatever
// the process locale says.

#include <QString>

#include <cstdint>

double ValueTextToDouble(const QString& text);
// Clamped to the 32-bit range, as a 32-bit long would be.
int32_t ValueTextToInt32(const QString& text);
