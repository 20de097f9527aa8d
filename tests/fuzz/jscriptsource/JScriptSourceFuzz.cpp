// The reading of a JScript text for the engine underneath over any text: it
// never reads past the text, and every line keeps its number, so that the
// engine's errors name the author's lines. Each text is read twice, the
// second time with conditional compilation turned on before it, so that its
// comments, statements and variables are read as code too.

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
    const qsizetype lines = Lines(text);
    if (Lines(jscript::EngineSource(text)) != lines)
        std::abort();
    if (Lines(jscript::EngineSource(QStringLiteral("/*@cc_on @*/") + text)) != lines)
        std::abort();
    return 0;
}
