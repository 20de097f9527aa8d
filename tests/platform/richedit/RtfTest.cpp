// The RTF reader and writer: golden files (RTF in, the text and formats read,
// the RTF written back), the round trip of what the writer writes, and input
// that no RTF writer should produce.
#include "platform/richedit/RtfReader.h"
#include "platform/richedit/RtfWriter.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

using richedit::CRtfReader;
using richedit::CRtfWriter;

QString Escaped(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c == u'\t')
            out += QLatin1String("\\t");
        else if (c == QChar(0x2028))
            out += QLatin1String("\\l");
        else if (c == u'\\')
            out += QLatin1String("\\\\");
        else
            out += c;
    }
    return out;
}

// One line per paragraph; each run as <formats>"text".
QString Dump(const CRichTextDocument& document)
{
    QString out;
    for (const CRichTextParagraph& paragraph : document.paragraphs) {
        out += QLatin1String("P:");
        for (const CRichTextRun& run : paragraph.runs) {
            const CRichTextFormat& f = run.format;
            QStringList codes;
            if (f.bold)
                codes << QStringLiteral("b");
            if (f.italic)
                codes << QStringLiteral("i");
            if (f.underline)
                codes << QStringLiteral("u");
            if (f.font)
                codes << QStringLiteral("font=%1/%2").arg(f.font->name).arg(f.font->charset);
            if (f.halfPoints)
                codes << QStringLiteral("size=%1").arg(f.halfPoints);
            if (f.color)
                codes << QStringLiteral("color=%1.%2.%3").arg(f.color->red).arg(f.color->green).arg(f.color->blue);
            out += QStringLiteral(" <%1>\"%2\"").arg(codes.join(u','), Escaped(run.text));
        }
        out += u'\n';
    }
    return out;
}

QString ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing %1>").arg(path);
}

// With TV_UPDATE_GOLDEN set the expected files are written anew (to be read
// over before they are committed).
void Compare(const QString& path, const QString& actual)
{
    if (qEnvironmentVariableIsSet("TV_UPDATE_GOLDEN")) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(actual.toUtf8());
        return;
    }
    EXPECT_EQ(ReadFile(path).toStdString(), actual.toStdString()) << path.toStdString();
}

TEST(RtfGolden, ReadAndWrittenBack)
{
    const QString dir = tvtest::SourceDir() + QStringLiteral("/tests/platform/richedit/data/");
    for (const char* name : {"wordpad.rtf", "word.rtf", "codepages.rtf", "broken.rtf", "unclosed.rtf", "plain.txt"}) {
        SCOPED_TRACE(name);
        const QString input = ReadFile(dir + QString::fromUtf8(name));
        const CRichTextDocument document = CRtfReader::Read(input);
        Compare(dir + QString::fromUtf8(name) + QStringLiteral(".expected"), Dump(document));
        const QString written = CRtfWriter::Write(document);
        Compare(dir + QString::fromUtf8(name) + QStringLiteral(".out.rtf"), written);
        // What the writer writes is 7-bit and reads back as the same document.
        for (const QChar c : written)
            ASSERT_LT(c.unicode(), 0x80);
        EXPECT_EQ(Dump(CRtfReader::Read(written)).toStdString(), Dump(document).toStdString());
    }
}

TEST(RtfWriter, EmptyDocumentsAndEmptyLinesRoundTrip)
{
    for (const QString& text : {QString(), QStringLiteral("a"), QStringLiteral("\n"), QStringLiteral("a\n"),
                                QStringLiteral("\na\n\n"), QStringLiteral("{x}\\ \u00e9\u20ac\U0001F600")}) {
        const CRichTextDocument document = CRtfReader::FromPlainText(text);
        EXPECT_EQ(CRtfReader::Read(CRtfWriter::Write(document)), document) << text.toStdString();
        EXPECT_EQ(CRtfReader::Read(CRtfWriter::Write(document)).PlainText(), text) << text.toStdString();
    }
    // Control characters are not text, as in RTF.
    const CRichTextDocument control = CRtfReader::FromPlainText(QStringLiteral("a\u007fb\u0001c\u2029d"));
    EXPECT_EQ(control.PlainText(), QStringLiteral("abc\nd"));
    EXPECT_EQ(CRtfReader::Read(CRtfWriter::Write(control)), control);
}

TEST(RtfWriter, NonAnsiFontsGetUnicodeEscapesNotBytes)
{
    // A byte in a Cyrillic font would be read in code page 1251.
    CRichTextDocument document;
    CRichTextFormat cyrillic;
    cyrillic.font = CRichTextFont{QStringLiteral("Tahoma"), 204};
    document.paragraphs.append(CRichTextParagraph{{CRichTextRun{QStringLiteral("Caf\u00e9 \u041f"), cyrillic}}});
    const QString written = CRtfWriter::Write(document);
    EXPECT_FALSE(written.contains(QLatin1String("\\'"))) << written.toStdString();
    EXPECT_EQ(CRtfReader::Read(written), document);
}

TEST(RtfReader, HostileInputIsReadAsFarAsItMakesSense)
{
    // 100,000 nested groups: the text inside is still read, the stack stays small.
    const QString deep = QStringLiteral("{\\rtf1 a") + QString(100000, u'{') + QStringLiteral("\\b deep") +
                         QString(100000, u'}') + QStringLiteral(" b}");
    const CRichTextDocument nested = CRtfReader::Read(deep);
    EXPECT_EQ(nested.PlainText(), QStringLiteral("adeep b"));

    struct Case {
        const char* rtf;
        const char16_t* text;
    };
    const Case cases[] = {
        {"{\\rtf1 x\\bin2147483647 hidden", u"x"},                 // a huge \bin swallows only what is there
        {"{\\rtf1 x\\bin-5 y}", u"xy"},
        {"{\\rtf1 x\\bin3 {}}y}", u"xy"},                          // braces inside binary data are data
        {"{\\rtf1 \\u99999999999999999999?a}", u"\uFFFDa"},        // out of range, digits clamped
        {"{\\rtf1 \\u-99999?a}", u"\uFFFDa"},
        {"{\\rtf1 \\u-10179?}", u"\uFFFD"},                        // a high surrogate alone
        {"{\\rtf1 \\u56320?z}", u"\uFFFDz"},                       // a low surrogate alone
        {"{\\rtf1 \\u0?\\u7?\\u10?ok}", u"ok"},                    // control characters are not text
        {"{\\rtf1 \\uc9999 \\u233 abc}", u"\u00e9"},               // fallback count clamped, ends at the group
        {"{\\rtf1 a}}}} b", u"a"},                                  // text after the document group
        {"{\\rtf1 \\'zz\\'4", u"zz4"},                             // broken hex escapes
        {"{\\rtf1 \\fs999999999 \\cf77 \\f12 text}", u"text"},     // references to nothing
        {"{\\rtf1 \\*\\par x}", u"\nx"},                           // \* not at a group start
        {"{\\rtf1 {\\*\\shppict {\\pict 0102}}after}", u"after"},
        {"{\\rtf1 \\", u""},
        {"{\\rtf", u""},
        // Font names keep only what the writer can write back.
        {"{\\rtf1{\\fonttbl{\\f0 A\x7f\\u59?\\line B\\tab ;}}\\f0 x}", u"x"},
    };
    for (const Case& c : cases) {
        const CRichTextDocument document = CRtfReader::Read(QString::fromUtf8(c.rtf));
        EXPECT_EQ(document.PlainText(), QString::fromUtf16(c.text)) << c.rtf;
        EXPECT_EQ(CRtfReader::Read(CRtfWriter::Write(document)), document) << c.rtf;
    }
}

TEST(RtfReader, FiftyMegabytesOfNotes)
{
    QString big = QStringLiteral("{\\rtf1\\ansi ");
    const QString line = QStringLiteral("Measured \\b 42\\b0  nT at step \\'e9 and \\u8364? again.\\par\n");
    big.reserve(50 * 1024 * 1024 + line.size());
    while (big.size() < 50 * 1024 * 1024)
        big += line;
    big += u'}';
    const CRichTextDocument document = CRtfReader::Read(big);
    const qsizetype expected = big.size() / line.size();
    ASSERT_EQ(document.paragraphs.size(), expected);
    EXPECT_EQ(document.paragraphs.last().Text(), QStringLiteral("Measured 42 nT at step \u00e9 and \u20ac again."));
    EXPECT_EQ(CRtfReader::Read(CRtfWriter::Write(document)).paragraphs.size(), expected);
}

} // namespace
