// The VBScript reader over any text: compiled only (tests/fuzz/vbscriptrun
// runs texts, stopping each as the user would). The bytes are read as UTF-8
// and, for the odd characters that gives no way to, as raw UTF-16.

#include "platform/scripting/VBScriptEngine.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QString>

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvfuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ScriptError error;
    RunVBScript(QString::fromUtf8(tvfuzz::Bytes(data, size)), true, error);
    QString raw(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(raw.data(), data, size / 2 * 2);
    RunVBScript(raw, true, error);
    return 0;
}
