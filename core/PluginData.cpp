#include "core/PluginData.h"

IMPLEMENT_SERIAL(CPluginData, CObject, 1)

void CPluginData::Serialize(CArchive& ar)
{
    // Uses one fixed order in both branches; all three values are strings.
    if (ar.IsStoring())
        ar << PluginName << LookupKey << Value;
    else
        ar >> PluginName >> LookupKey >> Value;
}
