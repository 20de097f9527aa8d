#include "shell/AutoRichEditCtrl.h"

#include "platform/richedit/RtfReader.h"
#include "platform/richedit/RtfWriter.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace {

// The character set of a run's font rides along with the family.
constexpr int kCharsetProperty = QTextFormat::UserProperty + 1;
// On a block that is a piece of a long paragraph, after its first.
constexpr int kContinuesProperty = QTextFormat::UserProperty + 2;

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

// How many of the text's characters from start go into a piece that has room for room more:
// up to the last blank of the piece's second half when there is one, so that words of a long
// paragraph of words stay whole.
qsizetype PieceCut(const QString& text, qsizetype start, qsizetype room)
{
    const qsizetype rest = text.size() - start;
    if (rest <= room)
        return rest;
    for (qsizetype i = room; i > room / 2; --i)
        if (text.at(start + i - 1).isSpace())
            return i;
    // Not between the two halves of a surrogate pair.
    if (text.at(start + room - 1).isHighSurrogate())
        return room - 1;
    return room;
}

// Joins the pieces of long paragraphs in a copy of some of the text.
void JoinPieces(QTextDocument* document)
{
    for (QTextBlock block = document->lastBlock(); block.isValid() && block != document->begin();) {
        const QTextBlock before = block.previous();
        if (CAutoRichEditCtrl::ContinuesParagraph(block)) {
            QTextCursor cursor(document);
            cursor.setPosition(block.position() - 1);
            cursor.deleteChar();
        }
        block = before;
    }
}

} // namespace

bool CAutoRichEditCtrl::ContinuesParagraph(const QTextBlock& block)
{
    return block.blockFormat().boolProperty(kContinuesProperty);
}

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
        if (ContinuesParagraph(block) && !document.paragraphs.isEmpty()) {
            QList<CRichTextRun>& runs = document.paragraphs.last().runs;
            for (CRichTextRun& run : paragraph.runs) {
                if (!runs.isEmpty() && runs.last().format == run.format)
                    runs.last().text += run.text;
                else
                    runs.append(std::move(run));
            }
        } else {
            document.paragraphs.append(paragraph);
        }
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
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    Insert(cursor, document);
    cursor.endEditBlock();
    setTextCursor(cursor);
}

void CAutoRichEditCtrl::LoadRTF(const QString& rtf)
{
    const CRichTextDocument notes = richedit::CRtfReader::Read(rtf);
    QTextCursor cursor(document());
    // Emptied and filled in one edit, as a new text: the layout then lays out what is in
    // sight and the rest a step at a time, not the whole text before the edit returns.
    cursor.beginEditBlock();
    document()->clear();
    ResetWordWrap();
    Insert(cursor, notes);
    cursor.endEditBlock();
    moveCursor(QTextCursor::Start);
}

void CAutoRichEditCtrl::Insert(QTextCursor& cursor, const CRichTextDocument& document)
{
    // Before the text goes in: changing the mode afterwards would lay it out twice.
    for (const CRichTextParagraph& paragraph : document.paragraphs) {
        QString text;
        for (const CRichTextRun& run : paragraph.runs)
            text += run.text;
        WrapAnywhereFor(text);
    }
    QTextBlockFormat paragraphFormat = cursor.blockFormat();
    paragraphFormat.clearProperty(kContinuesProperty);
    QTextBlockFormat pieceFormat = paragraphFormat;
    pieceFormat.setProperty(kContinuesProperty, true);
    for (qsizetype i = 0; i < document.paragraphs.size(); ++i) {
        if (i > 0)
            cursor.insertBlock(paragraphFormat, QTextCharFormat());
        qsizetype inPiece = cursor.positionInBlock();
        for (const CRichTextRun& run : document.paragraphs[i].runs) {
            const QTextCharFormat format = ToCharFormat(run.format);
            for (qsizetype start = 0; start < run.text.size();) {
                if (inPiece >= kPieceLength) {
                    cursor.insertBlock(pieceFormat, QTextCharFormat());
                    inPiece = 0;
                }
                const qsizetype count = PieceCut(run.text, start, kPieceLength - inPiece);
                cursor.insertText(start == 0 && count == run.text.size() ? run.text : run.text.mid(start, count),
                                  format);
                start += count;
                // Cut short at a blank: the rest goes into the next piece.
                inPiece = start < run.text.size() ? kPieceLength : inPiece + count;
            }
        }
    }
}

void CAutoRichEditCtrl::UnmarkNewBlocks(int from, int to)
{
    for (QTextBlock block = document()->findBlock(from + 1); block.isValid() && block.position() <= to;
         block = block.next()) {
        if (block.position() <= from || !ContinuesParagraph(block))
            continue;
        QTextBlockFormat format = block.blockFormat();
        format.clearProperty(kContinuesProperty);
        QTextCursor cursor(block);
        // One step with the typing or pasting for undo.
        cursor.joinPreviousEditBlock();
        cursor.setBlockFormat(format);
        cursor.endEditBlock();
    }
}

void CAutoRichEditCtrl::keyPressEvent(QKeyEvent* event)
{
    // Backspace at the start of a piece and Delete at the end of one take the character the user
    // sees beside the cursor, not the break between the pieces, which the user does not see.
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection() && event->modifiers() == Qt::NoModifier) {
        if (event->key() == Qt::Key_Backspace && cursor.atBlockStart() && ContinuesParagraph(cursor.block())) {
            cursor.movePosition(QTextCursor::PreviousCharacter);
            setTextCursor(cursor);
        } else if (event->key() == Qt::Key_Delete && cursor.atBlockEnd() && cursor.block().next().isValid() &&
                   ContinuesParagraph(cursor.block().next())) {
            cursor.movePosition(QTextCursor::NextCharacter);
            setTextCursor(cursor);
        }
    }
    const int from = textCursor().selectionStart();
    QTextEdit::keyPressEvent(event);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        UnmarkNewBlocks(from, textCursor().position());
}

void CAutoRichEditCtrl::insertFromMimeData(const QMimeData* source)
{
    const int from = textCursor().selectionStart();
    QTextEdit::insertFromMimeData(source);
    UnmarkNewBlocks(from, textCursor().position());
}

QMimeData* CAutoRichEditCtrl::createMimeDataFromSelection() const
{
    const QTextCursor selection = textCursor();
    bool pieces = false;
    for (QTextBlock block = document()->findBlock(selection.selectionStart()).next();
         !pieces && block.isValid() && block.position() <= selection.selectionEnd(); block = block.next())
        pieces = ContinuesParagraph(block);
    if (!pieces)
        return QTextEdit::createMimeDataFromSelection();
    QTextDocument copy;
    QTextCursor(&copy).insertFragment(selection.selection());
    JoinPieces(&copy);
    auto* data = new QMimeData;
    data->setHtml(copy.toHtml());
    data->setText(copy.toPlainText());
    return data;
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
