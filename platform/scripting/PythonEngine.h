#pragma once
// The "Python" engine: embedded CPython. A script reaches automation objects
// with Dispatch("ProgID"), a function of the module `tarvelin` that every
// script also has without importing it; attribute reads, writes and calls go
// through GetIDsOfNames and Invoke. A method that hands values back through
// pointer parameters returns them: one value alone, several as a tuple after
// the method's own value if it has one (`name, session =
// exp.GetSelectedExperiment()`); those arguments may be left out at the end
// or given as placeholders, a list sizing a vector. A run's result is the
// value of the text's last statement when that is an expression. Each run gets an
// interpreter of its own (globals, modules, `sys` settings) on a thread of its
// own, whose stack every recursion limit the macro sets fits; threads the
// macro starts call objects as it does, and every object call is carried to
// the host's thread without holding the interpreter (scriptrun::OnHost).
// An interpreter whose threads outlive the run ends, and gives its memory
// back, once the last of them has ended.

#include "platform/scripting/ScriptEngine.h"

inline constexpr CLSID CLSID_PythonScriptEngine = GuidLiteral("4033B015-55B4-4C37-B4C5-418262B7C247");

class CPythonEngine : public CScriptEngine, public CComCoClass<CPythonEngine, &CLSID_PythonScriptEngine> {
protected:
    QString LanguageName() const override { return QStringLiteral("Python"); }
    HRESULT Compile(const QString& text, ScriptError& error) override;
    HRESULT Run(const QString& text, VARIANT* result, ScriptError& error) override;
};
