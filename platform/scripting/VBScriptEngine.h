#pragma once
// The "VBScript" engine: our own interpreter of the language (Variant values,
// Dim/ReDim/Set/Const/Erase, If, Select Case, For, For Each, Do, While, With,
// Sub and Function with ByVal/ByRef, Class with Property Get/Let/Set,
// Execute/ExecuteGlobal/Eval, On Error Resume Next with Err, CreateObject and
// late-bound members, RegExp, the language's built-in functions). The
// language has no expression statements, so a run's result is always empty.

#include "platform/scripting/ScriptEngine.h"

inline constexpr CLSID CLSID_VBScriptEngine = GuidLiteral("04C62898-41D3-4869-94AE-C55FA73521EB");

class CVBScriptEngine : public CScriptEngine, public CComCoClass<CVBScriptEngine, &CLSID_VBScriptEngine> {
protected:
    QString LanguageName() const override { return QStringLiteral("VBScript"); }
    HRESULT Compile(const QString& text, ScriptError& error) override;
    HRESULT Run(const QString& text, VARIANT* result, ScriptError& error) override;
};

// The interpreter without the engine around it (tests and benchmarks).
// S_OK, OLESCRIPT_E_SYNTAX or DISP_E_EXCEPTION; error tells what and where.
// With a variable name, *shown receives that global variable after the run
// as "<TypeName> <text>" (the text empty where the value has none).
HRESULT RunVBScript(const QString& text, bool compileOnly, ScriptError& error, const QString& variable = {},
                    QString* shown = nullptr);
