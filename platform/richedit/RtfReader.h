#pragma once
// Reads RTF into a rich-text document: bold, italic, underline, fonts from
// the font table, sizes, colours from the colour table, paragraphs, line
// breaks and tabs, \uN and \'hh escapes (in the document's or the font's code
// page). Every other control word is passed over; groups that only an RTF
// writer's own tools need (style sheets, document info, pictures, objects,
// headers, field instructions, anything marked \*) are left out whole; \binN
// data is skipped. Input that is not RTF is taken as plain text.
//
// The reader never fails: unbalanced groups end with the input, groups nested
// deeper than kMaxDepth count as part of the group at that depth, numbers are
// clamped, and an invalid \uN reads as U+FFFD.

#include "platform/richedit/RichTextDocument.h"

namespace richedit {

class CRtfReader {
public:
    static constexpr int kMaxDepth = 256;

    // Whether the text is RTF (it starts "{\rtf").
    static bool IsRtf(const QString& text);
    static CRichTextDocument Read(const QString& text);
    // Plain text: one paragraph per line ('\n', "\r\n" or '\r'), no formatting.
    static CRichTextDocument FromPlainText(const QString& text);
};

} // namespace richedit
