#pragma once
// One macro script kept in a document: its name, its text and its language. A serial class.

#include "platform/archive/Archive.h"

#include <QString>

#include <cstdint>

class CMacroScriptInfo : public CObject {
    DECLARE_SERIAL(CMacroScriptInfo)

public:
    enum : int32_t { PythonScript = 0, VBScript = 1, JavaScript = 2 };

    CMacroScriptInfo() = default;

    // Record: string ScriptName, string ScriptText, int32 ScriptType.
    void Serialize(CArchive& ar) override;

    QString ScriptName;
    QString ScriptText;
    int32_t ScriptType = PythonScript; // 0 Python, 1 VB Script, 2 Java Script
};
