#pragma once
// The notes' rich-edit control: a text editor whose content goes in and out
// as RTF (platform/richedit), with bold, italic and underline toggles on the
// selection.

#include "platform/richedit/RichTextDocument.h"

#include <QTextEdit>

#include <functional>

class QMimeData;
class QTextBlock;
class QTextCharFormat;
class QTextCursor;

class CAutoRichEditCtrl : public QTextEdit {
    Q_OBJECT
public:
    explicit CAutoRichEditCtrl(QWidget* parent = nullptr);

    // The whole content as RTF; empty when there is no text at all.
    QString GetRTF() const;
    // The content the RTF describes replaces the selection; text that is not
    // RTF is inserted as plain text.
    void SetRTF(const QString& rtf);

    // Each makes the selection bold (italic, underlined) when it is not so
    // all through, and takes the format away when it is; without a selection
    // the same goes for the text typed next.
    void SetSelectionBold();
    void SetSelectionItalic();
    void SetSelectionUnderlined();

    // The content as the rich-text model, and back.
    CRichTextDocument ToRichText() const;
    void InsertRichText(const CRichTextDocument& document);
    // The whole content replaced by what the RTF describes, the cursor at the start and
    // wrapping at word boundaries unless the text holds a long word; for notes being opened.
    void LoadRTF(const QString& rtf);

    // Words at least this long are broken anywhere: the text layout looks for a word boundary
    // over the rest of such a word at every line it fills, which for a word of millions of
    // characters takes minutes. Shorter words wrap at their boundaries.
    static constexpr qsizetype kLongWord = 4096;
    // Back to wrapping at word boundaries (for an empty control about to be filled).
    void ResetWordWrap();

    // A paragraph longer than this is shown as pieces of at most this many characters, each
    // piece a block of its own, so that the layout lays out what is in sight first and the rest
    // a step at a time instead of the whole paragraph at once. The pieces after the first are
    // marked and go out as the one paragraph they were.
    static constexpr qsizetype kPieceLength = 65536;
    // Whether the block is a piece that continues the paragraph of the block before it.
    static bool ContinuesParagraph(const QTextBlock& block);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    // Copied text holds a long paragraph whole, not cut into its pieces.
    QMimeData* createMimeDataFromSelection() const override;

private:
    void Insert(QTextCursor& cursor, const CRichTextDocument& document);
    // Blocks that typing or pasting began between from and to are the user's own paragraphs,
    // whatever piece they were begun in.
    void UnmarkNewBlocks(int from, int to);
    // Breaks lines anywhere once the text holds a long word.
    void WrapAnywhereFor(const QString& text);
    void OnContentsChange(int position, int charsRemoved, int charsAdded);

    void ToggleSelection(const std::function<bool(const QTextCharFormat&)>& has,
                         const std::function<void(QTextCharFormat&, bool)>& set);
};
