#include "shell/AutoRichEditCtrl.h"

#include "platform/richedit/RtfReader.h"
#include "platform/richedit/RtfWriter.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// The character set of a run's font rides along with the family.
constexpr int kCharsetProperty = QTextFormat::UserProperty + 1;

QTextCharFormat ToCharFormat(const CRichTextFormat& format)
{
    QTextCharFormat f;
    f.setFontWeight(format.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(format.italic);
    f.setFontUnderline(format.underline);
    if (format.font) {
        f.setFontFamilies(QStringList{format.font->name});
        f.setProperty(kCharsetProperty, format.font->charset);
    }
    if (format.halfPoints > 0)
        f.setFontPointSize(format.halfPoints / 2.0);
    if (format.color)
        f.setForeground(QColor(format.color->red, format.color->green, format.color->blue));
    return f;
}

CRichTextFormat FromCharFormat(const QTextCharFormat& f, qreal dpi)
{
    CRichTextFormat format;
    format.bold = f.fontWeight() >= QFont::DemiBold;
    format.italic = f.fontItalic();
    format.underline = f.fontUnderline();
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty() && !families.first().isEmpty())
        format.font = CRichTextFont{families.first(), f.intProperty(kCharsetProperty)};
    if (f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0)
        format.halfPoints = qBound(1, qRound(f.fontPointSize() * 2), 3276);
    else if (f.hasProperty(QTextFormat::FontPixelSize) && f.intProperty(QTextFormat::FontPixelSize) > 0 && dpi > 0)
        // Pasted HTML often gives sizes in pixels; RTF knows only points.
        format.halfPoints = qBound(1, qRound(f.intProperty(QTextFormat::FontPixelSize) * 144.0 / dpi), 3276);
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush) {
        const QColor c = f.foreground().color();
        format.color = CRichTextColor{uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue())};
    }
    return format;
}

bool HasLongWord(const QString& text)
{
    qsizetype run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run >= CAutoRichEditCtrl::kLongWord)
            return true;
    }
    return false;
}

} // namespace

CAutoRichEditCtrl::CAutoRichEditCtrl(QWidget* parent) : QTextEdit(parent)
{
    // Pasted text keeps the formats this control can store.
    setAcceptRichText(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
    ResetWordWrap();
    connect(document(), &QTextDocument::contentsChange, this, &CAutoRichEditCtrl::OnContentsChange);
}

void CAutoRichEditCtrl::ResetWordWrap() { setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere); }

void CAutoRichEditCtrl::WrapAnywhereFor(const QString& text)
{
    if (wordWrapMode() != QTextOption::WrapAnywhere && HasLongWord(text))
        setWordWrapMode(QTextOption::WrapAnywhere);
}

void CAutoRichEditCtrl::OnContentsChange(int position, int, int charsAdded)
{
    // Typed or pasted text: the paragraphs it went into, word by word.
    if (charsAdded <= 0 || wordWrapMode() == QTextOption::WrapAnywhere)
        return;
    const QTextBlock last = document()->findBlock(position + charsAdded);
    for (QTextBlock block = document()->findBlock(position); block.isValid(); block = block.next()) {
        if (block.length() > kLongWord)
            WrapAnywhereFor(block.text());
        if (block == last)
            break;
    }
}

CRichTextDocument CAutoRichEditCtrl::ToRichText() const
{
    CRichTextDocument document;
    for (QTextBlock block = this->document()->begin(); block.isValid(); block = block.next()) {
        CRichTextParagraph paragraph;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            QString text = fragment.text();
            // Images and other objects have no place in the notes' RTF.
            text.remove(QChar::ObjectReplacementCharacter);
            if (text.isEmpty())
                continue;
            const CRichTextFormat format = FromCharFormat(fragment.charFormat(), logicalDpiY());
            if (!paragraph.runs.isEmpty() && paragraph.runs.last().format == format)
                paragraph.runs.last().text += text;
            else
                paragraph.runs.append(CRichTextRun{text, format});
        }
        document.paragraphs.append(paragraph);
    }
    return document;
}

QString CAutoRichEditCtrl::GetRTF() const
{
    const CRichTextDocument document = ToRichText();
    if (document.IsEmpty())
        return QString();
    return richedit::CRtfWriter::Write(document);
}

void CAutoRichEditCtrl::InsertRichText(const CRichTextDocument& document)
{
    // Before the text goes in: changing the mode afterwards would lay it out twice.
    for (const CRichTextParagraph& paragraph : document.paragraphs) {
        QString text;
        for (const CRichTextRun& run : paragraph.runs)
            text += run.text;
        WrapAnywhereFor(text);
    }
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    for (qsizetype i = 0; i < document.paragraphs.size(); ++i) {
        if (i > 0)
            cursor.insertBlock(cursor.blockFormat(), QTextCharFormat());
        for (const CRichTextRun& run : document.paragraphs[i].runs)
            cursor.insertText(run.text, ToCharFormat(run.format));
    }
    cursor.endEditBlock();
    setTextCursor(cursor);
}

void CAutoRichEditCtrl::SetRTF(const QString& rtf) { InsertRichText(richedit::CRtfReader::Read(rtf)); }

void CAutoRichEditCtrl::ToggleSelection(const std::function<bool(const QTextCharFormat&)>& has,
                                        const std::function<void(QTextCharFormat&, bool)>& set)
{
    QTextCursor cursor = textCursor();
    bool on = false;
    if (!cursor.hasSelection()) {
        on = !has(cursor.charFormat());
    } else {
        // On all through the selection: off; plain or mixed: on.
        bool all = true;
        const int start = cursor.selectionStart();
        const int end = cursor.selectionEnd();
        for (QTextBlock block = document()->findBlock(start); block.isValid() && block.position() < end;
             block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (fragment.position() + fragment.length() <= start || fragment.position() >= end)
                    continue;
                if (!has(fragment.charFormat()))
                    all = false;
            }
        }
        on = !all;
    }
    QTextCharFormat change;
    set(change, on);
    mergeCurrentCharFormat(change);
}

void CAutoRichEditCtrl::SetSelectionBold()
{
    ToggleSelection([](const QTextCharFormat& f) { return f.fontWeight() >= QFont::DemiBold; },
                    [](QTextCharFormat& f, bool on) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); });
}

void CAutoRichEditCtrl::SetSelectionItalic()
{
    ToggleSelection([](const QTextCharFormat& f) { return f.fontItalic(); },
                    [](QTextCharFormat& f, bool on) { f.setFontItalic(on); });
}

void CAutoRichEditCtrl::SetSelectionUnderlined()
{
    ToggleSelection([](const QTextCharFormat& f) { return f.fontUnderline(); },
                    [](QTextCharFormat& f, bool on) { f.setFontUnderline(on); });
}
