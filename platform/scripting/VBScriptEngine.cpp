/*
 * Compiles and runs VBScript text with the vbs interpreter and turns compile errors, runtime
 * errors and user stops into a ScriptError plus an HRESULT. RunVBScript compiles first and returns
 * early when only a compile is asked for; otherwise it runs an Interp, can format one named
 * global, releases the globals and then checks for a pending stop. The engine's Compile and Run
 * both delegate to it.
 */
#include "platform/scripting/VBScriptEngine.h"

#include "platform/scripting/ScriptRun.h"
#include "platform/scripting/VBScriptAst.h"

#include <algorithm>

namespace {

void Fill(ScriptError& error, const vbs::VbError& e, const QString& text)
{
    error.description = e.syntax
                            ? QStringLiteral("Compilation error %1: %2").arg(e.number).arg(e.description)
                            : QStringLiteral("Runtime error %1: %2").arg(e.number).arg(e.description);
    // Non-positive lines become 0.
    error.line = e.line > 0 ? ULONG(e.line) : 0;
    error.column = -1;
    error.sourceLine = text.section(u'\n', int(error.line), int(error.line));
}

// "<TypeName> <text>" of a global variable (empty when there is none).
void Show(vbs::Interp& interp, const QString& variable, QString& shown)
{
    shown.clear();
    // The lookup lowercases the name; a missing or out-of-range index leaves shown empty.
    const int index = interp.env.globals.value(variable.toLower(), -1);
    if (index < 0 || size_t(index) >= interp.globals.size())
        return;
    vbs::Value& value = *interp.globals[size_t(index)];
    vbs::Value type;
    const vbs::Builtin* typeName = vbs::FindBuiltin(QStringLiteral("typename"));
    typeName->fn(interp, &value, 1, type);
    QString valueText;
    try {
        // Arrays, objects and Null have no text, and a failing conversion is swallowed, so these
        // give just the type name followed by a space.
        if (!value.IsArray() && !value.IsObject() && !value.IsNull())
            valueText = vbs::ToString(value);
    } catch (const vbs::VbError&) {
    }
    shown = vbs::ToString(type) + u' ' + valueText;
}

} // namespace

HRESULT RunVBScript(const QString& text, bool compileOnly, ScriptError& error, const QString& variable,
                    QString* shown)
{
    std::unique_ptr<vbs::Program> program;
    try {
        program = vbs::Compile(text);
    } catch (const vbs::VbError& e) {
        Fill(error, e, text);
        return OLESCRIPT_E_SYNTAX;
    }
    if (compileOnly)
        return S_OK;
    vbs::Interp interp(*program);
    const auto stopped = [&] {
        error.description = scriptrun::StoppedText();
        // A negative current line is clamped to 0.
        error.line = ULONG(std::max(interp.currentLine, 0));
        return DISP_E_EXCEPTION;
    };
    try {
        interp.Run();
        if (shown)
            Show(interp, variable, *shown);
        // The globals' objects end within the run: a stop in their
        // Class_Terminate fails it.
        interp.ReleaseGlobals();
        if (interp.stopPending)
            return stopped();
    } catch (vbs::VbError e) {
        // An error that ended the run while the user stopped it (a
        // Class_Terminate of the procedures it left): the stop is the answer.
        if (interp.stopPending)
            return stopped();
        // Runtime errors report the line the interpreter was on, replacing whatever line the error
        // carried.
        e.line = interp.currentLine;
        Fill(error, e, text);
        return DISP_E_EXCEPTION;
    } catch (const scriptrun::Stopped&) {
        return stopped();
    }
    return S_OK;
}

HRESULT CVBScriptEngine::Compile(const QString& text, ScriptError& error)
{
    return RunVBScript(text, true, error);
}

HRESULT CVBScriptEngine::Run(const QString& text, VARIANT* /*result*/, ScriptError& error)
{
    return RunVBScript(text, false, error);
}
