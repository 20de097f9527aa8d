#pragma once
// Writes a rich-text document as RTF in 7-bit text: a font table of the fonts
// the runs use, a colour table of their colours, each formatted run in a
// group of its own, "\par" after every paragraph. Characters outside ASCII are
// written as \'hh in code page 1252 where it has them, else as \uN with "?"
// for readers that don't know \u.

#include "platform/richedit/RichTextDocument.h"

namespace richedit {

class CRtfWriter {
public:
    // The font the table names first when the runs use none.
    static constexpr const char* kDefaultFont = "Segoe UI";

    static QString Write(const CRichTextDocument& document);
};

} // namespace richedit
