#pragma once
// Conversions of a property's value text, as the property grid hands it to the
// records: the C library's wide-string-to-double and wide-string-to-integer
// rules (leading white space skipped, the longest leading part that forms a
// number, 0 when there is none), always with '.' as the decimal point whatever
// the process locale says.

#include <QString>

#include <cstdint>
#include <initializer_list>

double ValueTextToDouble(const QString& text);
// Clamped to the 32-bit range, as a 32-bit long would be.
int32_t ValueTextToInt32(const QString& text);

// A record's number field and the property label under which it takes a new value.
struct LabelledDouble {
    const char* label;
    double* field;
};
// Sets the field whose label is label from the value text; false when no
// field has that label.
bool ApplyLabelledDouble(const QString& label, const QString& value, std::initializer_list<LabelledDouble> fields);
