#include "core/NewFileAdvancedOptions.h"

IMPLEMENT_DYNAMIC(CNewFileAdvancedOptions, CObject)

void CNewFileAdvancedOptions::Serialize(CArchive& ar)
{
    // Both branches use one fixed order, so loading overwrites all four fields with the stored
    // values.
    if (ar.IsStoring())
        ar << OptionA << OptionB << OptionText << OptionC;
    else
        ar >> OptionA >> OptionB >> OptionText >> OptionC;
}
