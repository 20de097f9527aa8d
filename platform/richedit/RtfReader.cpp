#include "platform/richedit/RtfReader.h"

#include "platform/richedit/AnsiCodePage.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace richedit {

namespace {

// Control characters other than the tab, and the characters a text document
// keeps for its own structure, are not text of the notes.
bool IsTextChar(char16_t c)
{
    return (c >= 0x20 || c == u'\t') && c != 0x7F && c != 0xFDD0 && c != 0xFDD1 && c != 0xFFFE && c != 0xFFFF;
}

enum class Destination { Text, FontTable, ColorTable, Skip };

struct GroupState {
    CRichTextFormat format;
    int32_t fontNumber = -1; // -1: none chosen in this group
    int32_t ucSkip = 1;      // fallback characters after \uN
    Destination destination = Destination::Text;
};

// Groups whose content is never text of the document.
bool IsSkippedDestination(const QString& word)
{
    static const QStringList skipped = {
        QStringLiteral("stylesheet"), QStringLiteral("info"),        QStringLiteral("pict"),
        QStringLiteral("object"),     QStringLiteral("header"),      QStringLiteral("headerl"),
        QStringLiteral("headerr"),    QStringLiteral("headerf"),     QStringLiteral("footer"),
        QStringLiteral("footerl"),    QStringLiteral("footerr"),     QStringLiteral("footerf"),
        QStringLiteral("footnote"),   QStringLiteral("annotation"),  QStringLiteral("atnid"),
        QStringLiteral("atnauthor"),  QStringLiteral("xe"),          QStringLiteral("tc"),
        QStringLiteral("txe"),        QStringLiteral("rxe"),         QStringLiteral("fldinst"),
        QStringLiteral("bkmkstart"),  QStringLiteral("bkmkend"),     QStringLiteral("listtable"),
        QStringLiteral("listoverridetable"), QStringLiteral("rsidtbl"), QStringLiteral("generator"),
        QStringLiteral("themedata"),  QStringLiteral("colorschememapping"), QStringLiteral("latentstyles"),
        QStringLiteral("datastore"),  QStringLiteral("xmlnstbl"),    QStringLiteral("revtbl"),
        QStringLiteral("filetbl"),    QStringLiteral("pntxta"),      QStringLiteral("pntxtb"),
        QStringLiteral("template"),   QStringLiteral("userprops"),   QStringLiteral("nonshppict"),
        QStringLiteral("shppict"),    QStringLiteral("mmathPr"),     QStringLiteral("pgdsctbl"),
    };
    return skipped.contains(word);
}

class CReader {
public:
    explicit CReader(const QString& input) : m_Input(input) {}

    CRichTextDocument Run()
    {
        m_Document.paragraphs.append(CRichTextParagraph());
        const qsizetype n = m_Input.size();
        qsizetype i = 0;
        // The opening brace of the document group.
        if (i < n && m_Input[i] == u'{') {
            Push();
            ++i;
        }
        while (i < n && !m_Done) {
            const QChar c = m_Input[i];
            if (c == u'{') {
                FlushText();
                m_SkipFallback = 0;
                Push();
                ++i;
                m_GroupStart = i;
            } else if (c == u'}') {
                FlushText();
                m_SkipFallback = 0;
                Pop();
                ++i;
            } else if (c == u'\\') {
                i = ReadControl(i + 1);
            } else {
                ++i;
                if (c == u'\r' || c == u'\n')
                    continue;
                if (ConsumeFallback())
                    continue;
                if (State().destination == Destination::ColorTable && c == u';') {
                    EndColor();
                    continue;
                }
                if (State().destination == Destination::FontTable && c == u';') {
                    EndFont();
                    continue;
                }
                AppendChar(c.unicode());
            }
        }
        FlushText();
        FlushPendingHigh();
        FlushText();
        // The last paragraph mark ends the last paragraph; it opens no empty one.
        if (!m_Document.paragraphs.isEmpty() && m_Document.paragraphs.last().runs.isEmpty())
            m_Document.paragraphs.removeLast();
        return std::move(m_Document);
    }

private:
    GroupState& State() { return m_States.isEmpty() ? m_Base : m_States.last(); }

    void Push()
    {
        ++m_Depth;
        // Deeper groups share the state of the deepest group kept.
        if (m_Depth <= CRtfReader::kMaxDepth)
            m_States.append(State());
    }

    void Pop()
    {
        if (m_Depth == 0) {
            // A closing brace with no group open: the rest is not part of the document.
            m_Done = true;
            return;
        }
        // A font entry may end with its group instead of a semicolon.
        if (State().destination == Destination::FontTable && !m_FontName.trimmed().isEmpty())
            EndFont();
        if (m_Depth <= CRtfReader::kMaxDepth && !m_States.isEmpty())
            m_States.removeLast();
        --m_Depth;
        if (m_Depth == 0)
            m_Done = true; // the document group has ended
    }

    // A \uN or \'hh fallback character to pass over; true when this one was.
    bool ConsumeFallback()
    {
        if (m_SkipFallback <= 0)
            return false;
        --m_SkipFallback;
        return true;
    }

    static bool IsAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
    static bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
    static int HexValue(QChar c)
    {
        if (c >= u'0' && c <= u'9')
            return c.unicode() - u'0';
        if (c >= u'a' && c <= u'f')
            return c.unicode() - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c.unicode() - u'A' + 10;
        return -1;
    }

    // Reads the control word or symbol after a backslash at i; returns the index after it.
    qsizetype ReadControl(qsizetype i)
    {
        const qsizetype n = m_Input.size();
        if (i >= n)
            return i;
        const QChar c = m_Input[i];
        if (!IsAsciiLetter(c))
            return ReadSymbol(i);

        qsizetype j = i;
        while (j < n && IsAsciiLetter(m_Input[j]))
            ++j;
        const QString word = m_Input.mid(i, std::min<qsizetype>(j - i, 64));
        bool hasParam = false;
        bool negative = false;
        int64_t param = 0;
        if (j < n && m_Input[j] == u'-' && j + 1 < n && IsDigit(m_Input[j + 1])) {
            negative = true;
            ++j;
        }
        while (j < n && IsDigit(m_Input[j])) {
            hasParam = true;
            // Saturate: a number is never more than a clamped 32-bit value.
            if (param < int64_t(1) << 40)
                param = param * 10 + (m_Input[j].unicode() - u'0');
            ++j;
        }
        if (negative)
            param = -param;
        param = std::clamp<int64_t>(param, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
        if (j < n && m_Input[j] == u' ')
            ++j;
        return ApplyWord(word, hasParam, int32_t(param), j);
    }

    qsizetype ReadSymbol(qsizetype i)
    {
        const QChar c = m_Input[i];
        if (c == u'\'') {
            const int hi = i + 1 < m_Input.size() ? HexValue(m_Input[i + 1]) : -1;
            const int lo = i + 2 < m_Input.size() ? HexValue(m_Input[i + 2]) : -1;
            if (hi < 0 || lo < 0)
                return i + 1; // not an escape: passed over
            if (!ConsumeFallback())
                AppendByte(char(hi * 16 + lo));
            return i + 3;
        }
        if (c == u'*') {
            // An optional destination (only right after a group's brace):
            // this reader knows none of them.
            if (i - 1 == m_GroupStart) {
                FlushText();
                State().destination = Destination::Skip;
            }
            return i + 1;
        }
        if (ConsumeFallback())
            return i + 1;
        switch (c.unicode()) {
        case u'\\':
        case u'{':
        case u'}':
            if (State().destination == Destination::FontTable)
                m_FontName += c;
            else
                AppendChar(c.unicode());
            break;
        case u'~':
            AppendChar(0x00A0);
            break;
        case u'_':
            AppendChar(0x2011);
            break;
        case u'\r':
        case u'\n':
            NewParagraph();
            break;
        case u'\t':
            AppendChar(u'\t');
            break;
        default:
            break; // \- \| \: and the rest show nothing
        }
        return i + 1;
    }

    qsizetype ApplyWord(const QString& word, bool hasParam, int32_t param, qsizetype next)
    {
        GroupState& s = State();
        if (word == QLatin1String("bin")) {
            // Binary data: skipped, however many bytes it claims.
            FlushText();
            const qsizetype count = hasParam && param > 0 ? param : 0;
            return std::min(m_Input.size(), next + count);
        }
        if (word == QLatin1String("u")) {
            if (!ConsumeFallback()) {
                AppendUnicode(hasParam, param);
                m_SkipFallback = s.ucSkip;
            }
            return next;
        }
        if (ConsumeFallback())
            return next;

        // Destinations.
        if (word == QLatin1String("fonttbl")) {
            FlushText();
            s.destination = Destination::FontTable;
            m_FontName.clear();
            return next;
        }
        if (word == QLatin1String("colortbl")) {
            FlushText();
            s.destination = Destination::ColorTable;
            m_ColorSet = false;
            return next;
        }
        if (IsSkippedDestination(word)) {
            FlushText();
            s.destination = Destination::Skip;
            return next;
        }
        if (s.destination == Destination::Skip)
            return next;
        if (s.destination == Destination::FontTable) {
            if (word == QLatin1String("f")) {
                if (!m_FontName.trimmed().isEmpty())
                    EndFont();
                m_FontNumber = param;
                m_FontCharset = -1;
                m_FontName.clear();
            } else if (word == QLatin1String("fcharset")) {
                m_FontCharset = param;
            }
            return next;
        }
        if (s.destination == Destination::ColorTable) {
            const uint8_t value = uint8_t(std::clamp(param, 0, 255));
            if (word == QLatin1String("red")) {
                m_Color.red = value;
                m_ColorSet = true;
            } else if (word == QLatin1String("green")) {
                m_Color.green = value;
                m_ColorSet = true;
            } else if (word == QLatin1String("blue")) {
                m_Color.blue = value;
                m_ColorSet = true;
            }
            return next;
        }

        // The document's text and its formats.
        const bool on = !hasParam || param != 0;
        if (word == QLatin1String("par") || word == QLatin1String("sect") || word == QLatin1String("page") ||
            word == QLatin1String("row")) {
            NewParagraph();
        } else if (word == QLatin1String("line")) {
            AppendChar(0x2028);
        } else if (word == QLatin1String("tab") || word == QLatin1String("cell")) {
            AppendChar(u'\t');
        } else if (word == QLatin1String("emdash")) {
            AppendChar(0x2014);
        } else if (word == QLatin1String("endash")) {
            AppendChar(0x2013);
        } else if (word == QLatin1String("bullet")) {
            AppendChar(0x2022);
        } else if (word == QLatin1String("lquote")) {
            AppendChar(0x2018);
        } else if (word == QLatin1String("rquote")) {
            AppendChar(0x2019);
        } else if (word == QLatin1String("ldblquote")) {
            AppendChar(0x201C);
        } else if (word == QLatin1String("rdblquote")) {
            AppendChar(0x201D);
        } else if (word == QLatin1String("emspace") || word == QLatin1String("enspace") ||
                   word == QLatin1String("qmspace")) {
            AppendChar(u' ');
        } else {
            FlushText();
            if (word == QLatin1String("b")) {
                s.format.bold = on;
            } else if (word == QLatin1String("i")) {
                s.format.italic = on;
            } else if (word == QLatin1String("ulnone")) {
                s.format.underline = false;
            } else if (word.startsWith(QLatin1String("ul")) && word.size() <= 12 &&
                       !word.startsWith(QLatin1String("ulc"))) {
                s.format.underline = on;
            } else if (word == QLatin1String("plain")) {
                s.format = CRichTextFormat();
                s.fontNumber = -1;
            } else if (word == QLatin1String("f")) {
                s.fontNumber = param;
                s.format.font = m_Fonts.contains(param) ? std::optional<CRichTextFont>(m_Fonts.value(param)) : std::nullopt;
            } else if (word == QLatin1String("fs")) {
                s.format.halfPoints = std::clamp(param, 0, 3276);
            } else if (word == QLatin1String("cf")) {
                s.format.color = param >= 0 && param < m_Colors.size() ? m_Colors[param] : std::nullopt;
            } else if (word == QLatin1String("uc")) {
                s.ucSkip = std::clamp(param, 0, 16);
            } else if (word == QLatin1String("ansicpg")) {
                m_CodePage = param;
            } else if (word == QLatin1String("deff")) {
                m_DefaultFont = param;
            }
        }
        return next;
    }

    void EndFont()
    {
        FlushBytes();
        if (m_FontNumber >= 0 && !m_Fonts.contains(m_FontNumber)) {
            // A font without \fcharset has no code page of its own.
            m_Fonts.insert(m_FontNumber, CRichTextFont{m_FontName.trimmed(), std::max(m_FontCharset, 0)});
            m_FontCodePages.insert(m_FontNumber, m_FontCharset < 0 ? 0 : CodePageOfCharset(m_FontCharset));
        }
        m_FontName.clear();
    }

    void EndColor()
    {
        m_Colors.append(m_ColorSet ? std::optional<CRichTextColor>(m_Color) : std::nullopt);
        m_Color = CRichTextColor();
        m_ColorSet = false;
    }

    int32_t CurrentCodePage()
    {
        const int32_t font = State().fontNumber >= 0 ? State().fontNumber : m_DefaultFont;
        if (const int32_t page = m_FontCodePages.value(font, 0))
            return page;
        return m_CodePage;
    }

    void AppendByte(char byte)
    {
        if (State().destination == Destination::Skip || State().destination == Destination::ColorTable)
            return;
        m_Bytes += byte;
    }

    void FlushBytes()
    {
        if (m_Bytes.isEmpty())
            return;
        const QString text = DecodeAnsi(m_Bytes, CurrentCodePage());
        m_Bytes.clear();
        for (const QChar c : text)
            AppendDecoded(c.unicode());
    }

    void AppendUnicode(bool hasParam, int32_t param)
    {
        FlushBytes();
        if (!hasParam || param < -32768 || param > 65535) {
            AppendDecoded(0xFFFD);
            return;
        }
        AppendDecoded(char16_t(param < 0 ? param + 65536 : param));
    }

    void AppendChar(char16_t c)
    {
        FlushBytes();
        AppendDecoded(c);
    }

    void FlushPendingHigh()
    {
        if (m_PendingHigh) {
            m_PendingHigh = 0;
            Store(0xFFFD);
        }
    }

    // Pairs surrogates; a lone one reads as U+FFFD.
    void AppendDecoded(char16_t c)
    {
        if (QChar::isHighSurrogate(c)) {
            FlushPendingHigh();
            m_PendingHigh = c;
            return;
        }
        if (QChar::isLowSurrogate(c)) {
            if (!m_PendingHigh) {
                Store(0xFFFD);
                return;
            }
            Store(m_PendingHigh);
            m_PendingHigh = 0;
            Store(c);
            return;
        }
        FlushPendingHigh();
        Store(c);
    }

    void Store(char16_t c)
    {
        switch (State().destination) {
        case Destination::Skip:
        case Destination::ColorTable:
            return;
        case Destination::FontTable:
            if (c != u'\t' && IsTextChar(c))
                m_FontName += QChar(c);
            return;
        case Destination::Text:
            break;
        }
        if (c == 0x2029) {
            NewParagraph();
            return;
        }
        if (!IsTextChar(c))
            return;
        // Every change of format flushes the pending text first.
        if (m_PendingText.isEmpty())
            m_PendingFormat = State().format;
        m_PendingText += QChar(c);
    }

    void FlushText()
    {
        FlushBytes();
        if (m_PendingText.isEmpty())
            return;
        QList<CRichTextRun>& runs = m_Document.paragraphs.last().runs;
        if (!runs.isEmpty() && runs.last().format == m_PendingFormat)
            runs.last().text += m_PendingText;
        else
            runs.append(CRichTextRun{m_PendingText, m_PendingFormat});
        m_PendingText.clear();
    }

    void NewParagraph()
    {
        if (State().destination != Destination::Text)
            return;
        FlushText();
        FlushPendingHigh();
        FlushText();
        m_Document.paragraphs.append(CRichTextParagraph());
    }

    const QString& m_Input;
    CRichTextDocument m_Document;
    GroupState m_Base;
    QList<GroupState> m_States;
    int64_t m_Depth = 0;
    bool m_Done = false;
    qsizetype m_GroupStart = -1; // index just after the last opening brace
    int32_t m_SkipFallback = 0;
    int32_t m_CodePage = 1252;
    int32_t m_DefaultFont = 0;
    QHash<int32_t, CRichTextFont> m_Fonts;
    int32_t m_FontNumber = -1;
    int32_t m_FontCharset = -1;
    QHash<int32_t, int32_t> m_FontCodePages;
    QString m_FontName;
    QList<std::optional<CRichTextColor>> m_Colors;
    CRichTextColor m_Color;
    bool m_ColorSet = false;
    QByteArray m_Bytes;
    char16_t m_PendingHigh = 0;
    QString m_PendingText;
    CRichTextFormat m_PendingFormat;
};

} // namespace

bool CRtfReader::IsRtf(const QString& text) { return text.startsWith(QLatin1String("{\\rtf")); }

CRichTextDocument CRtfReader::Read(const QString& text)
{
    if (!IsRtf(text))
        return FromPlainText(text);
    return CReader(text).Run();
}

CRichTextDocument CRtfReader::FromPlainText(const QString& text)
{
    CRichTextDocument document;
    if (text.isEmpty())
        return document;
    QString line;
    auto endLine = [&] {
        CRichTextParagraph paragraph;
        if (!line.isEmpty())
            paragraph.runs.append(CRichTextRun{line, CRichTextFormat()});
        document.paragraphs.append(paragraph);
        line.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\r' || c == u'\n' || c == 0x2029) {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            endLine();
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            line += text[i];
            line += text[++i];
        } else if (QChar::isSurrogate(c)) {
            line += QChar(0xFFFD);
        } else if (IsTextChar(c)) {
            line += QChar(c);
        }
    }
    endLine();
    return document;
}

} // namespace richedit
