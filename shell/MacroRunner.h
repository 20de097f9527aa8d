#pragma once
// What the shell's macro commands and the Manage Macros dialog ask of the
// script host: run a macro's text in the engine of its type, or check it. The
// script host installs its implementation at start-up; until then every run
// fails with E_NOTIMPL and an empty result.

#include "platform/com/ComBase.h"

#include <QString>

class IMacroRunner {
public:
    virtual ~IMacroRunner() = default;
    // A macro run from the ribbon's Run button; result: the value or the failure text.
    virtual HRESULT RunScript(const QString& text, int scriptType, QString& result) = 0;
    // The Manage Macros dialog's check of the text being edited.
    virtual HRESULT RunScriptFromDialog(const QString& text, int scriptType, QString& result) = 0;
};

// The installed implementation (never null). Not owned; null restores the one that fails.
IMacroRunner& MacroRunner();
void SetMacroRunner(IMacroRunner* runner);
