// The reading of a JScript text for the engine underneath over any text: it
// never reads past the text, and every line keeps its number, so that the
// engine's errors name the author's lines.

#include "platform/scripting/JScriptSource.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QString>

#include <cstdlib>

namespace {

qsizetype Lines(const QString& text)
{
    qsizetype n = 0;
    for (QChar c : text)
        n += c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029);
    return n;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvfuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(tvfuzz::Bytes(data, size));
    const QString source = jscript::EngineSource(text);
    if (Lines(source) != Lines(text))
        std::abort();
    return 0;
}
