#pragma once
// CScriptHost: runs a macro script text in the engine of its type. Each run
// creates the engine by ProgID, gives it a new CAppScriptSite, hands it the
// text once (flags 0 to run it, 0x42 to only validate it), turns the result
// into text and releases everything before it returns. Failures come back
// as the program's messages in the result text. Used by the Run command,
// the script dialog's Validate and the view automation's script members;
// none of them needs a document window.

#include "platform/com/ComBase.h"

#include <QString>

class CScriptHost {
public:
    // Script types as stored with a script.
    enum : int { PythonScript = 0, VBScript = 1, JavaScript = 2 };

    // The engine's ProgID of a type, empty for a type without one.
    static QString ProgIdOfType(int scriptType);

    // Runs text (run flag 1). A type without an engine runs nothing: S_OK,
    // result unchanged. Any exception on the way gives E_FAIL with its text.
    static HRESULT RunScript(const QString& text, int scriptType, QString& result);
    // The same in validation mode (run flag 0): the text is compiled only.
    static HRESULT RunScriptFromDialog(const QString& text, int scriptType, QString& result);

    // The engine host itself: runFlag 1 runs, 0 validates.
    static HRESULT CreateScriptEngine(const QString& text, const QString& progId, QString& result, int runFlag);

private:
    static HRESULT Run(const QString& text, int scriptType, QString& result, int runFlag);
};
