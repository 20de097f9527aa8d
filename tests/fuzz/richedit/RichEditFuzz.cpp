// The RTF reader over any text: it never fails, and what the writer makes of
// the document it read is 7-bit and reads back as the same document.

#include "platform/richedit/RtfReader.h"
#include "platform/richedit/RtfWriter.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const CRichTextDocument document = richedit::CRtfReader::Read(input);
    const QString written = richedit::CRtfWriter::Write(document);
    for (const QChar c : written)
        if (c.unicode() >= 0x80)
            std::abort();
    if (!(richedit::CRtfReader::Read(written) == document))
        std::abort();
    return 0;
}
