#pragma once
// The rich text the notes are kept in, as the RTF reader and writer see it:
// paragraphs of runs, each run one stretch of text in one character format.
// Fonts and colours are held by value in the formats; the writer builds the
// font and colour tables from what the runs use.

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

struct CRichTextFont {
    QString name;
    int32_t charset = 0; // the RTF character set number (0 ANSI, 2 symbol, 204 Cyrillic, ...)
    bool operator==(const CRichTextFont&) const = default;
};

// A colour as red, green, blue.
struct CRichTextColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    bool operator==(const CRichTextColor&) const = default;
};

struct CRichTextFormat {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::optional<CRichTextFont> font;    // none: the document's default font
    int32_t halfPoints = 0;               // size in half points; 0: the default size
    std::optional<CRichTextColor> color;  // none: the automatic colour
    bool operator==(const CRichTextFormat&) const = default;
};

struct CRichTextRun {
    QString text; // tabs as '\t', line breaks inside a paragraph as U+2028
    CRichTextFormat format;
    bool operator==(const CRichTextRun&) const = default;
};

struct CRichTextParagraph {
    QList<CRichTextRun> runs;
    bool operator==(const CRichTextParagraph&) const = default;
    QString Text() const
    {
        QString text;
        for (const CRichTextRun& run : runs)
            text += run.text;
        return text;
    }
};

struct CRichTextDocument {
    QList<CRichTextParagraph> paragraphs;
    bool operator==(const CRichTextDocument&) const = default;

    // The plain text, paragraphs joined by '\n'.
    QString PlainText() const
    {
        QStringList lines;
        for (const CRichTextParagraph& p : paragraphs)
            lines << p.Text();
        return lines.join(QLatin1Char('\n'));
    }
    bool IsEmpty() const { return paragraphs.isEmpty() || (paragraphs.size() == 1 && paragraphs[0].Text().isEmpty()); }
};
