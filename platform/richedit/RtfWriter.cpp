#include "platform/richedit/RtfWriter.h"

#include "platform/richedit/AnsiCodePage.h"

namespace richedit {

namespace {

// ansi: whether \'hh may be used; a reader decodes those bytes in the code
// page of the font's character set, which is 1252 only for some sets.
void AppendEscaped(QString& out, const QString& text, bool ansi)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += QLatin1Char('\\');
            out += QChar(c);
        } else if (c == u'\t') {
            out += QLatin1String("\\tab ");
        } else if (c == 0x2028) {
            out += QLatin1String("\\line ");
        } else if (c >= 0x20 && c < 0x7F) {
            out += QChar(c);
        } else if (c < 0x20 || c == 0x7F) {
            continue;
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            out += QStringLiteral("\\u%1?\\u%2?").arg(int16_t(c)).arg(int16_t(text[i + 1].unicode()));
            ++i;
        } else if (QChar::isSurrogate(c)) {
            out += QStringLiteral("\\u%1?").arg(int16_t(0xFFFD));
        } else if (const std::optional<uint8_t> byte = ansi ? EncodeCp1252(c) : std::nullopt) {
            out += QStringLiteral("\\'%1").arg(*byte, 2, 16, QLatin1Char('0'));
        } else {
            out += QStringLiteral("\\u%1?").arg(int16_t(c));
        }
    }
}

// A font table entry's name: what is not plain ASCII goes as \uN, the
// semicolon included, so the entry ends only where the writer ends it.
void AppendFontName(QString& out, const QString& name)
{
    for (const QChar c : name) {
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += QLatin1Char('\\');
            out += c;
        } else if (c.unicode() >= 0x20 && c.unicode() < 0x7F && c != u';') {
            out += c;
        } else if (c.unicode() >= 0x20 && c.unicode() != 0x7F) {
            out += QStringLiteral("\\u%1?").arg(int16_t(c.unicode()));
        }
    }
}

} // namespace

QString CRtfWriter::Write(const CRichTextDocument& document)
{
    QList<CRichTextFont> fonts;
    QList<CRichTextColor> colors;
    for (const CRichTextParagraph& paragraph : document.paragraphs) {
        for (const CRichTextRun& run : paragraph.runs) {
            if (run.format.font && !fonts.contains(*run.format.font))
                fonts.append(*run.format.font);
            if (run.format.color && !colors.contains(*run.format.color))
                colors.append(*run.format.color);
        }
    }
    // Runs without a font of their own stay without one: the table's first
    // entry is the default font only for readers that apply \deff.
    const bool defaultEntry = fonts.isEmpty();
    if (defaultEntry)
        fonts.append(CRichTextFont{QString::fromLatin1(kDefaultFont), 0});

    QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl");
    for (qsizetype i = 0; i < fonts.size(); ++i) {
        out += QStringLiteral("{\\f%1\\fnil\\fcharset%2 ").arg(i).arg(fonts[i].charset);
        AppendFontName(out, fonts[i].name);
        out += QLatin1String(";}");
    }
    out += QLatin1String("}\r\n");
    if (!colors.isEmpty()) {
        out += QLatin1String("{\\colortbl ;");
        for (const CRichTextColor& c : colors)
            out += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(c.red).arg(c.green).arg(c.blue);
        out += QLatin1String("}\r\n");
    }
    out += QLatin1String("\\viewkind4\\uc1\\pard ");
    for (const CRichTextParagraph& paragraph : document.paragraphs) {
        for (const CRichTextRun& run : paragraph.runs) {
            const CRichTextFormat& f = run.format;
            QString codes;
            if (f.bold)
                codes += QLatin1String("\\b");
            if (f.italic)
                codes += QLatin1String("\\i");
            if (f.underline)
                codes += QLatin1String("\\ul");
            if (f.font)
                codes += QStringLiteral("\\f%1").arg(fonts.indexOf(*f.font));
            if (f.halfPoints > 0)
                codes += QStringLiteral("\\fs%1").arg(f.halfPoints);
            if (f.color)
                codes += QStringLiteral("\\cf%1").arg(colors.indexOf(*f.color) + 1);
            const int32_t page = CodePageOfCharset(f.font ? f.font->charset : fonts[0].charset);
            const bool ansi = page == 0 || page == 1252;
            if (codes.isEmpty()) {
                AppendEscaped(out, run.text, ansi);
            } else {
                out += QLatin1Char('{') + codes + QLatin1Char(' ');
                AppendEscaped(out, run.text, ansi);
                out += QLatin1Char('}');
            }
        }
        out += QLatin1String("\\par\r\n");
    }
    out += QLatin1Char('}');
    return out;
}

} // namespace richedit
