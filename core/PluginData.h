#pragma once
// One add-in setting kept in a document: the add-in's name, the look-up key (the add-in's name
// and its key joined without a separator) and the value. A serial class: its name is in the file.

#include "platform/archive/Archive.h"

#include <QString>

class CPluginData : public CObject {
    DECLARE_SERIAL(CPluginData)

public:
    CPluginData() = default;
    CPluginData(const CPluginData&) = default;
    CPluginData& operator=(const CPluginData&) = default;

    // Record: string PluginName, string LookupKey, string Value.
    void Serialize(CArchive& ar) override;

    QString PluginName;
    QString LookupKey;
    QString Value;
};
