#pragma once
// Reading a private profile (".ini") file with the system's rules: sections
// "[name]" and lines "key=value"; section and key names compare without regard
// to case and without surrounding blanks; the first matching section and key
// win; the value loses its surrounding blanks and one pair of enclosing
// quotes; lines starting with ';' are comments. A missing file, section or key
// gives the default (with its trailing blanks removed). The result is cut to
// nSize - 1 characters, as when read into a buffer of nSize characters. The
// file may be UTF-8 (with or without BOM) or UTF-16 with a BOM.

#include "platform/com/ComBase.h"

#include <QString>

QString GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
                                DWORD nSize, const QString& fileName);
// The leading decimal integer of the value; the default when the key is missing.
UINT GetPrivateProfileInt(const QString& section, const QString& key, int nDefault, const QString& fileName);

// The OEM file: the current directory + "/" + "OEM.ini".
QString OemIniPath();
