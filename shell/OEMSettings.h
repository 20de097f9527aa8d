#pragma once
// The OEM settings of the program: what "OEM.ini" in the current directory
// may change (the application's title and name, the resource file, the
// add-ins' component category and the first key level of their settings).
// Every field keeps its default unless the file gives a value that is not
// empty.

#include <QString>

class COEMSettings {
public:
    bool found = false;
    QString AppTitle = QStringLiteral("Tarvelin");
    QString OEMRegistryKey = QStringLiteral("Halvory");
    QString OEMResDLL;
    QString ComponentCategory = QStringLiteral("{66EBC8D5-A4D0-48C4-978B-55D1B34E157B}");

    // Reads section "Options" of the file at path; false (and nothing
    // changed) when there is no file there.
    bool Read(const QString& path);

    // The add-ins' settings key: "Software\<OEMRegistryKey>\<AppTitle>\Settings".
    QString AddinSettingsKey() const;
};
