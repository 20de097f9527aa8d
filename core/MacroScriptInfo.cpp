#include "core/MacroScriptInfo.h"

IMPLEMENT_SERIAL(CMacroScriptInfo, CObject, 1)

void CMacroScriptInfo::Serialize(CArchive& ar)
{
    // Both branches use the order name, text, type, so a loaded record matches a stored one.
    if (ar.IsStoring())
        ar << ScriptName << ScriptText << ScriptType;
    else
        ar >> ScriptName >> ScriptText >> ScriptType;
}
