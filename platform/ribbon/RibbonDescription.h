#pragma once
// Reads a ribbon description (XML) into a ribbon bar: the application menu,
// the elements of the tab row and of the quick access bar, and the categories
// with their panels and elements. Element attributes: id, text, prompt
// ("description\ntool tip", as the string of the command id), icon, large,
// defaultCommand, keys, and for combo boxes width and edit.

#include <QString>

class CMFCRibbonBar;

class CRibbonDescription {
public:
    // Replaces the bar's model with the description at path (a file or a
    // ":/" resource) and lays the bar out. False, with the reason in
    // *pError, when the file can't be read or isn't a ribbon description.
    static bool Load(CMFCRibbonBar* bar, const QString& path, QString* pError = nullptr);
    static bool LoadFromText(CMFCRibbonBar* bar, const QByteArray& text, QString* pError = nullptr);
};
