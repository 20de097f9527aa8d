// The VBScript interpreter running any text as a macro runs: within a run
// (scriptrun::Scope), asked after a few milliseconds whether to stop, and
// the answer is always Yes. So every input ends, loops, endless recursion and
// a Class_Terminate that loops included, and the stop must reach the run from
// wherever the interpreter is (a terminator running in a destructor too)
// without taking the process down.

#include "platform/msgbox/MessageBoxService.h"
#include "platform/scripting/ScriptRun.h"
#include "platform/scripting/VBScriptEngine.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QString>

namespace {

// The stop question and the script's own MsgBox and InputBox: Yes, at once.
class CAlwaysYes : public IMessageBoxService {
public:
    int Show(const QString&, const QString&, unsigned) override { return IDYES; }
    int Input(const QString&, const QString&, QString&) override { return IDOK; }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvfuzz::Init();
    static CAlwaysYes yes;
    SetMessageBoxService(&yes);
    scriptrun::SetQuestionDelay(5);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(tvfuzz::Bytes(data, size));
    scriptrun::Scope run;
    ScriptError error;
    RunVBScript(text, false, error);
    return 0;
}
