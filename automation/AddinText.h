#pragma once
// Text helpers shared by the add-in ribbon reader, the ribbon build and the
// command dispatch: the C library's decimal reading of the ribbon numbers and
// the message texts with "%s" places.

#include <QString>
#include <QStringList>

#include <cstdint>

// Reads a decimal integer the way _wtoi does: leading blanks skipped, an
// optional sign, digits up to the first other character; 0 without digits.
// Values beyond the 32-bit range stop at its ends.
int32_t AddinTextToInt(const QString& text);

// Fills the "%s" places of format with args in order, each inserted as it
// stands (a "%" in an argument is not read again).
QString AddinFormat(const QString& format, const QStringList& args);
