#include "shell/ExpermentNotesView.h"

#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// The text of an RTF stream: groups of font, colour and style tables are
// skipped, \par and \line become line breaks, \'hh and \uN become characters.
QString RtfToPlainText(const QString& rtf)
{
    if (!rtf.startsWith(QLatin1String("{\\rtf")))
        return rtf;
    QString out;
    QList<bool> skipStack{false};
    int ucSkip = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const QChar c = rtf[i];
        bool skipping = skipStack.last();
        if (c == QLatin1Char('{')) {
            skipStack.append(skipping);
        } else if (c == QLatin1Char('}')) {
            if (skipStack.size() > 1)
                skipStack.removeLast();
        } else if (c == QLatin1Char('\\') && i + 1 < rtf.size()) {
            const QChar n = rtf[i + 1];
            if (n == QLatin1Char('\\') || n == QLatin1Char('{') || n == QLatin1Char('}')) {
                if (!skipping)
                    out += n;
                ++i;
            } else if (n == QLatin1Char('\'') && i + 3 < rtf.size()) {
                if (ucSkip > 0)
                    --ucSkip;
                else if (!skipping)
                    out += QChar(rtf.mid(i + 2, 2).toUShort(nullptr, 16));
                i += 3;
            } else if (n == QLatin1Char('*')) {
                skipStack.last() = true;
                ++i;
            } else if (n.isLetter()) {
                qsizetype j = i + 1;
                while (j < rtf.size() && rtf[j].isLetter())
                    ++j;
                const QString word = rtf.mid(i + 1, j - i - 1);
                qsizetype k = j;
                if (k < rtf.size() && (rtf[k] == QLatin1Char('-') || rtf[k].isDigit()))
                    ++k;
                while (k < rtf.size() && rtf[k].isDigit())
                    ++k;
                const int param = rtf.mid(j, k - j).toInt();
                if (k < rtf.size() && rtf[k] == QLatin1Char(' '))
                    ++k;
                i = k - 1;
                if (word == QLatin1String("fonttbl") || word == QLatin1String("colortbl") ||
                    word == QLatin1String("stylesheet") || word == QLatin1String("info"))
                    skipStack.last() = true;
                else if (skipping)
                    continue;
                else if (word == QLatin1String("par") || word == QLatin1String("line"))
                    out += QLatin1Char('\n');
                else if (word == QLatin1String("tab"))
                    out += QLatin1Char('\t');
                else if (word == QLatin1String("u")) {
                    out += QChar(ushort(param < 0 ? param + 65536 : param));
                    ucSkip = 1;
                }
            } else {
                ++i;
            }
        } else if (!skipping && c != QLatin1Char('\r') && c != QLatin1Char('\n')) {
            if (ucSkip > 0)
                --ucSkip;
            else
                out += c;
        }
    }
    while (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    return out;
}

QString PlainTextToRtf(const QString& text)
{
    QString out = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Segoe UI;}}\\f0\\fs18 ");
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\par\n");
        else if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            out += QLatin1Char('\\') + c;
        else if (c.unicode() > 127)
            out += QStringLiteral("\\u%1?").arg(short(c.unicode()));
        else
            out += c;
    }
    out += QStringLiteral("\\par\n}");
    return out;
}

} // namespace

CExpermentNotesView::CExpermentNotesView(QWidget* parent) : QWidget(parent), m_pEdit(new QTextEdit(this))
{
    m_pEdit->setObjectName(QStringLiteral("NotesEdit"));
    m_pEdit->setAcceptRichText(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_pEdit);
    connect(m_pEdit, &QTextEdit::textChanged, this, [this] { m_bEdited = true; });
}

void CExpermentNotesView::SetNotesText(const QString& rtf)
{
    m_pEdit->setPlainText(RtfToPlainText(rtf));
    m_strRtf = rtf;
    m_bEdited = false;
}

QString CExpermentNotesView::GetRTF() const
{
    if (!m_bEdited && !m_strRtf.isEmpty())
        return m_strRtf;
    const QString text = m_pEdit->toPlainText();
    return text.isEmpty() ? QString() : PlainTextToRtf(text);
}
