#include "platform/richedit/AnsiCodePage.h"

#include <QStringDecoder>

namespace richedit {

namespace {

// 0x80 to 0x9F of code page 1252; 0 where the byte is undefined.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

QString DecodeCp1252(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char b : bytes) {
        const auto u = static_cast<uint8_t>(b);
        if (u >= 0x80 && u < 0xA0)
            text += QChar(kCp1252High[u - 0x80] ? kCp1252High[u - 0x80] : char16_t(0xFFFD));
        else
            text += QChar(char16_t(u));
    }
    return text;
}

} // namespace

int32_t CodePageOfCharset(int32_t charset)
{
    switch (charset) {
    case 0: return 1252;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return 0;
    }
}

QString DecodeAnsi(const QByteArray& bytes, int32_t codePage)
{
    if (codePage != 1252 && codePage > 0) {
        const QByteArray name = codePage == 10000 ? QByteArrayLiteral("macintosh")
                                : codePage == 932 ? QByteArrayLiteral("Shift_JIS")
                                : codePage == 936 ? QByteArrayLiteral("GBK")
                                : codePage == 949 ? QByteArrayLiteral("EUC-KR")
                                : codePage == 950 ? QByteArrayLiteral("Big5")
                                                  : QByteArrayLiteral("windows-") + QByteArray::number(codePage);
        QStringDecoder decoder(name.constData());
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    return DecodeCp1252(bytes);
}

std::optional<uint8_t> EncodeCp1252(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return uint8_t(c);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == c && c != 0)
            return uint8_t(0x80 + i);
    return std::nullopt;
}

} // namespace richedit
