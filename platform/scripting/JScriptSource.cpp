#include "platform/scripting/JScriptSource.h"

#include <QLocale>

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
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
int HexDigit(QChar c)
{
    if (IsDigit(c))
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}
bool IsWordPart(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// A value of conditional compilation: a number or a boolean.
struct CcValue {
    double number = std::numeric_limits<double>::quiet_NaN();
    bool boolean = false; // the number is 0 or 1 and reads as false or true

    bool Truth() const { return number != 0 && !std::isnan(number); }
    static CcValue Of(bool b) { return {b ? 1.0 : 0.0, true}; }
};

std::int32_t ToInt32(double d)
{
    if (!std::isfinite(d))
        return 0;
    const double m = std::fmod(std::trunc(d), 4294967296.0);
    return std::int32_t(std::uint32_t(std::int64_t(m < 0 ? m + 4294967296.0 : m)));
}

std::uint32_t ToUint32(double d) { return std::uint32_t(ToInt32(d)); }

// The variables every text starts with: the engine's name and version, the
// same ScriptEngineMajorVersion() and the others report. The platforms' own
// (@_win32, @_x86, @_mac, ...) are not defined here and read as NaN.
std::vector<std::pair<QString, CcValue>> PredefinedVariables()
{
    return {{QStringLiteral("_jscript"), CcValue::Of(true)},
            {QStringLiteral("_jscript_version"), {5.8, false}},
            {QStringLiteral("_jscript_build"), {1, false}}};
}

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
    explicit Rewriter(const QString& text) : m_Text(text), m_Size(text.size()), m_CcVariables(PredefinedVariables())
    {
        m_Out.reserve(m_Size + 64);
    }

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
                if (IsLineEnd(c) && m_CcComment == CcComment::Line)
                    m_CcComment = CcComment::None;
                Copy(m_At + 1);
            } else if (OpensCcComment(m_At)) {
                OpenCcComment();
                m_Changed = true;
            } else if (ClosesCcComment(m_At)) {
                m_At += c == u'@' ? 3 : 2;
                m_CcComment = CcComment::None;
                m_Changed = true;
            } else if (c == u'@') {
                Directive();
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
        i = PastExponent(i);
        if (At(i) == u'n')
            ++i;
        Copy(i);
    }

    // Past a number's exponent ("e-7") at i, if it has one.
    qsizetype PastExponent(qsizetype i) const
    {
        if (At(i) != u'e' && At(i) != u'E')
            return i;
        qsizetype k = i + 1;
        if (At(k) == u'+' || At(k) == u'-')
            ++k;
        if (!IsDigit(At(k)))
            return i;
        while (IsDigit(At(k)))
            ++k;
        return k;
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

    bool StartsWith(qsizetype at, QStringView word) const
    {
        return QStringView(m_Text).mid(at).startsWith(word) && !IsWordPart(At(at + word.size()));
    }

    // "/*@" and "//@" open a comment read as code once conditional
    // compilation is on, or when "cc_on" turns it on.
    bool OpensCcComment(qsizetype at) const
    {
        return m_CcComment == CcComment::None && At(at) == u'/' && (At(at + 1) == u'*' || At(at + 1) == u'/')
            && At(at + 2) == u'@' && (m_CcOn || StartsWith(at + 3, u"cc_on"));
    }

    // Past the opening; in "/*@if" and "//@cc_on" the "@" starts the statement too.
    void OpenCcComment()
    {
        m_CcComment = At(m_At + 1) == u'*' ? CcComment::Block : CcComment::Line;
        m_At += IsWordPart(At(m_At + 3)) ? 2 : 3;
    }

    bool ClosesCcComment(qsizetype at) const
    {
        return m_CcComment == CcComment::Block
            && ((At(at) == u'@' && At(at + 1) == u'*' && At(at + 2) == u'/') || (At(at) == u'*' && At(at + 1) == u'/'));
    }

    QString WordAt(qsizetype at) const
    {
        qsizetype end = at;
        while (end < m_Size && IsWordPart(m_Text.at(end)))
            ++end;
        return m_Text.mid(at, end - at);
    }

    // The line ends of the text from `from` to `to`, so that lines keep their numbers.
    void KeepLines(qsizetype from, qsizetype to)
    {
        for (qsizetype i = from; i < to; ++i) {
            if (IsLineEnd(m_Text.at(i)))
                m_Out += m_Text.at(i);
        }
    }

    // At "@": a statement of conditional compilation or a variable's value.
    // A statement the reading can't make sense of leaves its "@" for the
    // engine to report as the syntax error it is.
    void Directive()
    {
        const qsizetype start = m_At;
        const QString word = WordAt(start + 1);
        const bool statement = word == u"cc_on" || word == u"if" || word == u"set";
        if (word.isEmpty() || (!m_CcOn && !statement)) {
            Copy(m_At + 1);
            m_Last = Last::Operator;
            return;
        }
        m_CcOn = true;
        m_Changed = true;
        m_At = start + 1 + word.size();
        bool ok = true;
        if (word == u"set") {
            ok = SetVariable();
        } else if (word == u"if") {
            CcValue condition;
            ok = Condition(condition);
            if (ok) {
                m_CcBranches.push_back(condition.Truth());
                KeepLines(start, m_At);
                if (!condition.Truth())
                    SkipBranch();
                m_Last = Last::Operator;
                return;
            }
        } else if (word == u"elif") {
            CcValue condition;
            ok = !m_CcBranches.empty() && Condition(condition);
            if (ok) {
                KeepLines(start, m_At);
                if (m_CcBranches.back() || !condition.Truth())
                    SkipBranch();
                else
                    m_CcBranches.back() = true;
                m_Last = Last::Operator;
                return;
            }
        } else if (word == u"else") {
            ok = !m_CcBranches.empty();
            if (ok) {
                if (m_CcBranches.back())
                    SkipBranch();
                m_CcBranches.back() = true;
                m_Last = Last::Operator;
                return;
            }
        } else if (word == u"end") {
            ok = !m_CcBranches.empty();
            if (ok)
                m_CcBranches.pop_back();
        } else if (word != u"cc_on") {
            WriteValue(Variable(word));
            m_Last = Last::Operand;
            return;
        }
        if (!ok) {
            m_At = start;
            Copy(start + 1);
        } else {
            KeepLines(start, m_At);
        }
        m_Last = Last::Operator;
    }

    CcValue Variable(const QString& name) const
    {
        for (const auto& [known, value] : m_CcVariables) {
            if (known == name)
                return value;
        }
        return {};
    }

    // A variable's value in the code, as a literal the engine reads as that value.
    void WriteValue(const CcValue& value)
    {
        QString written;
        if (value.boolean)
            written = value.Truth() ? QStringLiteral("true") : QStringLiteral("false");
        else if (std::isnan(value.number))
            written = QStringLiteral("NaN");
        else if (std::isinf(value.number))
            written = value.number < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
        else
            written = QString::number(value.number, 'g', QLocale::FloatingPointShortest);
        if (At(m_At) == u'.' && !value.boolean)
            written = u'(' + written + u')';
        else if (written.startsWith(u'-'))
            written.prepend(u' ');
        m_Out += written;
    }

    // From a taken branch's end or an untaken condition on, the text up to
    // the next @elif, @else or @end of the same @if goes; its lines stay.
    void SkipBranch()
    {
        int depth = 0;
        while (m_At < m_Size) {
            const QChar c = m_Text.at(m_At);
            if (IsLineEnd(c)) {
                if (m_CcComment == CcComment::Line)
                    m_CcComment = CcComment::None;
                m_Out += c;
                ++m_At;
            } else if (OpensCcComment(m_At)) {
                OpenCcComment();
            } else if (ClosesCcComment(m_At)) {
                m_At += c == u'@' ? 3 : 2;
                m_CcComment = CcComment::None;
            } else if (c == u'/' && At(m_At + 1) == u'*') {
                const qsizetype end = m_Text.indexOf(QStringLiteral("*/"), m_At + 2);
                const qsizetype to = end < 0 ? m_Size : end + 2;
                KeepLines(m_At, to);
                m_At = to;
            } else if (c == u'/' && At(m_At + 1) == u'/') {
                while (m_At < m_Size && !IsLineEnd(m_Text.at(m_At)))
                    ++m_At;
            } else if (c == u'\'' || c == u'"') {
                ++m_At;
                while (m_At < m_Size && m_Text.at(m_At) != c && !IsLineEnd(m_Text.at(m_At)))
                    m_At += m_Text.at(m_At) == u'\\' && !IsLineEnd(At(m_At + 1)) ? 2 : 1;
                if (m_At < m_Size && m_Text.at(m_At) == c)
                    ++m_At;
            } else if (c == u'@') {
                const QString word = WordAt(m_At + 1);
                if (word == u"if") {
                    ++depth;
                } else if (word == u"end" && depth > 0) {
                    --depth;
                } else if (depth == 0 && (word == u"elif" || word == u"else" || word == u"end")) {
                    return;
                }
                m_At += 1 + word.size();
            } else {
                ++m_At;
            }
        }
        m_At = std::min(m_At, m_Size);
    }

    // Conditional compilation's expressions: numbers, true and false,
    // @variables and JScript's operators on them, read from m_At on.
    qsizetype SkipBlank(qsizetype i) const
    {
        while (i < m_Size && (m_Text.at(i).isSpace() || IsLineEnd(m_Text.at(i))))
            ++i;
        return i;
    }

    bool Take(QStringView op)
    {
        const qsizetype i = SkipBlank(m_At);
        if (!QStringView(m_Text).mid(i).startsWith(op))
            return false;
        m_At = i + op.size();
        return true;
    }

    // "(expression)", as @if and @elif have it.
    bool Condition(CcValue& value)
    {
        return Take(u"(") && Expression(value) && Take(u")");
    }

    // "@name = term", a term being unary operators on a constant, a
    // variable or an expression in parentheses.
    bool SetVariable()
    {
        if (!Take(u"@"))
            return false;
        const QString name = WordAt(m_At);
        if (name.isEmpty() || IsDigit(name.at(0)))
            return false;
        m_At += name.size();
        if (!Take(u"=") || At(m_At) == u'=')
            return false;
        CcValue value;
        if (!Unary(value))
            return false;
        for (auto& [known, old] : m_CcVariables) {
            if (known == name) {
                old = value;
                return true;
            }
        }
        m_CcVariables.emplace_back(name, value);
        return true;
    }

    bool Expression(CcValue& value, int level = 0)
    {
        // Binary operators from the loosest binding on.
        static const std::vector<std::vector<QStringView>> kLevels = {
            {u"||"}, {u"&&"}, {u"|"}, {u"^"}, {u"&"}, {u"===", u"!==", u"==", u"!="},
            {u"<=", u">=", u"<", u">"}, {u">>>", u"<<", u">>"}, {u"+", u"-"}, {u"*", u"/", u"%"}};
        if (level == int(kLevels.size()))
            return Unary(value);
        if (!Expression(value, level + 1))
            return false;
        for (;;) {
            const qsizetype at = SkipBlank(m_At);
            QStringView op;
            for (QStringView candidate : kLevels[size_t(level)]) {
                if (QStringView(m_Text).mid(at).startsWith(candidate)) {
                    op = candidate;
                    break;
                }
            }
            // "|" is not "||", "&" not "&&", "<" not "<<"
            const QChar after = At(at + op.size());
            if (op.isEmpty() || ((op == u"|" || op == u"&") && after == op.at(0))
                || ((op == u"<" || op == u">") && after == op.at(0)))
                return true;
            m_At = at + op.size();
            CcValue right;
            if (!Expression(right, level + 1))
                return false;
            value = Apply(op, value, right);
        }
    }

    static CcValue Apply(QStringView op, const CcValue& a, const CcValue& b)
    {
        const double x = a.number, y = b.number;
        if (op == u"||")
            return a.Truth() ? a : b;
        if (op == u"&&")
            return a.Truth() ? b : a;
        if (op == u"|")
            return {double(ToInt32(x) | ToInt32(y))};
        if (op == u"^")
            return {double(ToInt32(x) ^ ToInt32(y))};
        if (op == u"&")
            return {double(ToInt32(x) & ToInt32(y))};
        if (op == u"==")
            return CcValue::Of(x == y);
        if (op == u"!=")
            return CcValue::Of(x != y);
        if (op == u"===")
            return CcValue::Of(a.boolean == b.boolean && x == y);
        if (op == u"!==")
            return CcValue::Of(a.boolean != b.boolean || x != y);
        if (op == u"<")
            return CcValue::Of(x < y);
        if (op == u">")
            return CcValue::Of(x > y);
        if (op == u"<=")
            return CcValue::Of(x <= y);
        if (op == u">=")
            return CcValue::Of(x >= y);
        if (op == u"<<")
            return {double(std::int32_t(ToUint32(x) << (ToUint32(y) & 31)))};
        if (op == u">>")
            return {double(ToInt32(x) >> (ToUint32(y) & 31))};
        if (op == u">>>")
            return {double(ToUint32(x) >> (ToUint32(y) & 31))};
        if (op == u"+")
            return {x + y};
        if (op == u"-")
            return {x - y};
        if (op == u"*")
            return {x * y};
        if (op == u"/")
            return {x / y};
        return {std::fmod(x, y)};
    }

    bool Unary(CcValue& value)
    {
        const qsizetype at = SkipBlank(m_At);
        const QChar c = At(at);
        if (c == u'!' || c == u'~' || c == u'-' || c == u'+') {
            m_At = at + 1;
            if (!Unary(value))
                return false;
            if (c == u'!')
                value = CcValue::Of(!value.Truth());
            else if (c == u'~')
                value = {double(~ToInt32(value.number))};
            else
                value = {c == u'-' ? -value.number : value.number};
            return true;
        }
        return Primary(value);
    }

    bool Primary(CcValue& value)
    {
        m_At = SkipBlank(m_At);
        const QChar c = At(m_At);
        if (c == u'(')
            return Condition(value);
        if (c == u'@') {
            const QString name = WordAt(m_At + 1);
            if (name.isEmpty())
                return false;
            m_At += 1 + name.size();
            value = Variable(name);
            return true;
        }
        const QString word = WordAt(m_At);
        if (word == u"true" || word == u"false") {
            m_At += word.size();
            value = CcValue::Of(word == u"true");
            return true;
        }
        if (!IsDigit(c) && !(c == u'.' && IsDigit(At(m_At + 1))))
            return false;
        return NumberValue(value);
    }

    // A number literal: decimal, 0x hexadecimal or 0 octal.
    bool NumberValue(CcValue& value)
    {
        qsizetype end = m_At;
        if (At(m_At) == u'0' && (At(m_At + 1) == u'x' || At(m_At + 1) == u'X')) {
            end += 2;
            double n = 0;
            for (int digit; end < m_Size && (digit = HexDigit(m_Text.at(end))) >= 0; ++end)
                n = n * 16 + digit;
            if (end == m_At + 2)
                return false;
            value = {n};
        } else if (At(m_At) == u'0' && IsOctalDigit(At(m_At + 1))) {
            double n = 0;
            while (end < m_Size && IsOctalDigit(m_Text.at(end)))
                n = n * 8 + (m_Text.at(end++).unicode() - u'0');
            value = {n};
        } else {
            while (end < m_Size && (IsDigit(m_Text.at(end)) || m_Text.at(end) == u'.'))
                ++end;
            end = PastExponent(end);
            bool ok = false;
            value = {QStringView(m_Text).mid(m_At, end - m_At).toDouble(&ok)};
            if (!ok)
                return false;
        }
        if (IsWordPart(At(end)))
            return false;
        m_At = end;
        return true;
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

    // Conditional compilation: whether it is on, the comment whose text is
    // read as code, per open @if whether one of its branches was taken, and
    // the variables.
    enum class CcComment { None, Block, Line };
    bool m_CcOn = false;
    CcComment m_CcComment = CcComment::None;
    std::vector<bool> m_CcBranches;
    std::vector<std::pair<QString, CcValue>> m_CcVariables;
};

} // namespace

QString CaughtHook()
{
    return QStringLiteral("__jscriptCaught");
}

namespace {

// Whether the text holds anything the reading may change: a number or an
// escape in octal, a handler, conditional compilation. Most texts hold
// none, and are handed on without being read.
bool MayChange(QStringView text)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c == u'@')
            return true;
        if ((c == u'0' || c == u'\\') && i + 1 < size && IsDigit(text[i + 1]))
            return true;
        if (c == u'c' && text.mid(i, 5) == u"catch")
            return true;
    }
    return false;
}

} // namespace

QString EngineSource(const QString& text)
{
    return MayChange(text) ? Rewriter(text).Run() : text;
}

} // namespace jscript
