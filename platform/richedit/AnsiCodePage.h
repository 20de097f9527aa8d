#pragma once
// The ANSI code pages that RTF's \'hh escapes are written in. Code page 1252
// is built in (the writer's own); others are decoded through Qt's converters
// when it has them, else read as 1252.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace richedit {

// The code page of an RTF character set number (\fcharsetN; 0 is the
// Western set, 1252); 0 when the set doesn't name one (the document's own
// code page applies).
int32_t CodePageOfCharset(int32_t charset);

// Bytes of the code page as text; bytes a code page leaves undefined become U+FFFD.
QString DecodeAnsi(const QByteArray& bytes, int32_t codePage);

// The code page 1252 byte of a character, when it has one.
std::optional<uint8_t> EncodeCp1252(char16_t c);

} // namespace richedit
