#include "platform/scripting/JScriptSource.h"

#include <cmath>
#include <vector>

namespace jscript {

namespace {

bool IsIdentifierPart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'\\' || c == QChar(0x200C) || c == QChar(0x200D);
}

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool IsOctalDigit(QChar c) { return c >= u'0' && c <= u'7'; }
bool IsLineEnd(QChar c) { return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029); }

// Words after which a slash starts a regular expression, not a division.
bool IsExpressionKeyword(QStringView word)
{
    static const char16_t* const kWords[] = {u"return", u"typeof", u"instanceof", u"in", u"new",
                                             u"delete", u"void",   u"throw",      u"case", u"do", u"else"};
    for (const char16_t* w : kWords) {
        if (word == QStringView(w))
            return true;
    }
    return false;
}

class Rewriter {
public:
    explicit Rewriter(const QString& text) : m_Text(text), m_Size(text.size()) { m_Out.reserve(m_Size + 64); }

    QString Run()
    {
        Code();
        return m_Changed ? m_Out : m_Text;
    }

private:
    // What the last token was, for telling a regular expression from a division.
    enum class Last { Operator, Operand, Dot };

    QChar At(qsizetype i) const { return i < m_Size ? m_Text.at(i) : QChar(); }
    void Copy(qsizetype to)
    {
        m_Out.append(QStringView(m_Text).mid(m_At, to - m_At));
        m_At = to;
    }

    void Code()
    {
        while (m_At < m_Size) {
            const QChar c = m_Text.at(m_At);
            if (c.isSpace() || IsLineEnd(c)) {
                Copy(m_At + 1);
            } else if (c == u'/' && At(m_At + 1) == u'/') {
                qsizetype end = m_At + 2;
                while (end < m_Size && !IsLineEnd(m_Text.at(end)))
                    ++end;
                Copy(end);
            } else if (c == u'/' && At(m_At + 1) == u'*') {
                const qsizetype end = m_Text.indexOf(QStringLiteral("*/"), m_At + 2);
                Copy(end < 0 ? m_Size : end + 2);
            } else if (c == u'/') {
                if (m_Last == Last::Operand)
                    Copy(m_At + 1);
                else
                    RegularExpression();
                m_Last = m_Last == Last::Operand ? Last::Operator : Last::Operand;
            } else if (c == u'\'' || c == u'"') {
                String(c);
                m_Last = Last::Operand;
            } else if (c == u'`') {
                Copy(m_At + 1);
                Template();
            } else if (IsDigit(c) || (c == u'.' && IsDigit(At(m_At + 1)))) {
                Number();
                m_Last = Last::Operand;
            } else if (IsIdentifierPart(c)) {
                Word();
            } else if (c == u'{') {
                Copy(m_At + 1);
                if (!m_Braces.empty())
                    ++m_Braces.back();
                if (m_At - 1 == m_HookAt) {
                    m_Out += m_Hook;
                    m_Changed = true;
                }
                m_Last = Last::Operator;
            } else if (c == u'}') {
                if (!m_Braces.empty() && m_Braces.back() == 0) {
                    // The end of a template's substitution: the template goes on.
                    m_Braces.pop_back();
                    Copy(m_At + 1);
                    Template();
                    continue;
                }
                if (!m_Braces.empty())
                    --m_Braces.back();
                Copy(m_At + 1);
                m_Last = Last::Operator;
            } else if (c == u')' || c == u']') {
                Copy(m_At + 1);
                m_Last = Last::Operand;
            } else if (c == u'.' || (c == u'?' && At(m_At + 1) == u'.' && !IsDigit(At(m_At + 2)))) {
                Copy(m_At + (c == u'.' ? 1 : 2));
                m_Last = Last::Dot;
            } else {
                Copy(m_At + 1);
                m_Last = Last::Operator;
            }
        }
    }

    // After an opening backquote or a substitution's closing brace: the
    // template's text up to its end or up to the next substitution, whose
    // code Code() reads on.
    void Template()
    {
        while (m_At < m_Size) {
            const QChar c = m_Text.at(m_At);
            if (c == u'\\') {
                Copy(std::min(m_At + 2, m_Size));
            } else if (c == u'`') {
                Copy(m_At + 1);
                m_Last = Last::Operand;
                return;
            } else if (c == u'$' && At(m_At + 1) == u'{') {
                Copy(m_At + 2);
                m_Braces.push_back(0);
                m_Last = Last::Operator;
                return;
            } else {
                Copy(m_At + 1);
            }
        }
    }

    void RegularExpression()
    {
        qsizetype i = m_At + 1;
        bool inClass = false;
        while (i < m_Size && !IsLineEnd(m_Text.at(i))) {
            const QChar c = m_Text.at(i);
            if (c == u'\\') {
                i += 2;
                continue;
            }
            ++i;
            if (c == u'[')
                inClass = true;
            else if (c == u']')
                inClass = false;
            else if (c == u'/' && !inClass)
                break;
        }
        while (i < m_Size && IsIdentifierPart(m_Text.at(i)))
            ++i;
        Copy(std::min(i, m_Size));
    }

    void String(QChar quote)
    {
        Copy(m_At + 1);
        while (m_At < m_Size) {
            const QChar c = m_Text.at(m_At);
            if (c == quote) {
                Copy(m_At + 1);
                return;
            }
            if (c == u'\n' || c == u'\r') // unterminated: the engine reports it
                return;
            if (c != u'\\') {
                Copy(m_At + 1);
                continue;
            }
            const QChar next = At(m_At + 1);
            if (next == u'0' && !IsDigit(At(m_At + 2))) {
                Copy(m_At + 2); // the NUL character, which the engine reads too
            } else if (IsOctalDigit(next)) {
                // Up to three octal digits from \0 to \377, two from \4 on.
                const qsizetype most = next <= u'3' ? 3 : 2;
                qsizetype end = m_At + 1;
                int value = 0;
                while (end < m_At + 1 + most && IsOctalDigit(At(end)))
                    value = value * 8 + (m_Text.at(end++).unicode() - u'0');
                m_Out += QStringLiteral("\\x%1").arg(value, 2, 16, QLatin1Char('0'));
                m_At = end;
                m_Changed = true;
            } else if (next == u'8' || next == u'9') {
                m_Out += next;
                m_At += 2;
                m_Changed = true;
            } else if (next == u'\r' && At(m_At + 2) == u'\n') {
                Copy(m_At + 3);
            } else {
                Copy(std::min(m_At + 2, m_Size));
            }
        }
    }

    void Number()
    {
        qsizetype i = m_At;
        const QChar first = m_Text.at(i);
        const QChar second = At(i + 1);
        if (first == u'0' && IsDigit(second)) {
            qsizetype end = i + 1;
            bool octal = true;
            while (end < m_Size && IsDigit(m_Text.at(end))) {
                octal = octal && IsOctalDigit(m_Text.at(end));
                ++end;
            }
            if (octal) {
                double value = 0;
                for (qsizetype k = i + 1; k < end; ++k)
                    value = value * 8 + (m_Text.at(k).unicode() - u'0');
                QString written = QString::number(value, 'g', 17);
                // A member read straight after it needs the number closed off.
                if (At(end) == u'.')
                    written = u'(' + written + u')';
                m_Out += written;
                m_At = end;
                m_Changed = true;
                return;
            }
            // 08 and 09.5 are decimal: the leading zeros go.
            qsizetype start = i;
            while (m_Text.at(start) == u'0')
                ++start;
            m_At = start;
            m_Changed = true;
            i = start;
        }
        if (first == u'0' && second.isLetter() && second.toLower() != u'e' && second != u'n') {
            i += 2; // 0x, 0b, 0o
            while (i < m_Size && (m_Text.at(i).isLetterOrNumber() || m_Text.at(i) == u'_'))
                ++i;
            Copy(i);
            return;
        }
        while (i < m_Size && (IsDigit(m_Text.at(i)) || m_Text.at(i) == u'_' || m_Text.at(i) == u'.'))
            ++i;
        if (i < m_Size && (m_Text.at(i) == u'e' || m_Text.at(i) == u'E')) {
            qsizetype k = i + 1;
            if (At(k) == u'+' || At(k) == u'-')
                ++k;
            if (IsDigit(At(k))) {
                i = k;
                while (i < m_Size && IsDigit(m_Text.at(i)))
                    ++i;
            }
        }
        if (At(i) == u'n')
            ++i;
        Copy(i);
    }

    void Word()
    {
        qsizetype end = m_At;
        while (end < m_Size && IsIdentifierPart(m_Text.at(end)))
            end += m_Text.at(end) == u'\\' ? 2 : 1;
        end = std::min(end, m_Size);
        const QStringView word = QStringView(m_Text).mid(m_At, end - m_At);
        const bool member = m_Last == Last::Dot;
        if (!member && word == u"catch")
            FindHandler(end);
        Copy(end);
        m_Last = !member && IsExpressionKeyword(word) ? Last::Operator : Last::Operand;
    }

    qsizetype SkipSpace(qsizetype i) const
    {
        while (i < m_Size && (m_Text.at(i).isSpace() || IsLineEnd(m_Text.at(i))))
            ++i;
        return i;
    }

    // `catch (name) {` from `from` on: the handler's brace gets the hook.
    void FindHandler(qsizetype from)
    {
        qsizetype i = SkipSpace(from);
        if (At(i) != u'(')
            return;
        i = SkipSpace(i + 1);
        const qsizetype nameAt = i;
        while (i < m_Size && IsIdentifierPart(m_Text.at(i)) && m_Text.at(i) != u'\\')
            ++i;
        if (i == nameAt || IsDigit(m_Text.at(nameAt)))
            return;
        const QString name = m_Text.mid(nameAt, i - nameAt);
        i = SkipSpace(i);
        if (At(i) != u')')
            return;
        i = SkipSpace(i + 1);
        if (At(i) != u'{')
            return;
        m_HookAt = i;
        m_Hook = CaughtHook() + u'(' + name + QStringLiteral(");");
    }

    const QString& m_Text;
    const qsizetype m_Size;
    QString m_Out;
    qsizetype m_At = 0;
    bool m_Changed = false;
    Last m_Last = Last::Operator;
    // Per open template substitution, the braces opened inside it.
    std::vector<int> m_Braces;
    qsizetype m_HookAt = -1;
    QString m_Hook;
};

} // namespace

QString CaughtHook()
{
    return QStringLiteral("__jscriptCaught");
}

QString EngineSource(const QString& text)
{
    return Rewriter(text).Run();
}

} // namespace jscript
