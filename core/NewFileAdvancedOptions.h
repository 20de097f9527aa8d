#pragma once
// The new-document options: held by the application, copied into every new document and written
// as the document's last record. Nothing in the program interprets the four values.

#include "platform/archive/Archive.h"

#include <QString>

#include <cstdint>

class CNewFileAdvancedOptions : public CObject {
    DECLARE_DYNAMIC(CNewFileAdvancedOptions)

public:
    CNewFileAdvancedOptions() = default;
    CNewFileAdvancedOptions(const CNewFileAdvancedOptions&) = default;
    CNewFileAdvancedOptions& operator=(const CNewFileAdvancedOptions&) = default;

    // Record: int32 OptionA, int32 OptionB, string OptionText, int32 OptionC.
    void Serialize(CArchive& ar) override;

    bool operator==(const CNewFileAdvancedOptions& other) const
    {
        return OptionA == other.OptionA && OptionB == other.OptionB && OptionText == other.OptionText
            && OptionC == other.OptionC;
    }

    int32_t OptionA = 0;
    int32_t OptionB = 0;
    QString OptionText;
    int32_t OptionC = -1;
};
