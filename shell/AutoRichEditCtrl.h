#pragma once
// The notes' rich-edit control: a text editor whose content goes in and out
// as RTF (platform/richedit), with bold, italic and underline toggles on the
// selection.

#include "platform/richedit/RichTextDocument.h"

#include <QTextEdit>

#include <functional>

class QTextCharFormat;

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

    // Words at least this long are broken anywhere: the text layout looks for a word boundary
    // over the rest of such a word at every line it fills, which for a word of millions of
    // characters takes minutes. Shorter words wrap at their boundaries.
    static constexpr qsizetype kLongWord = 4096;
    // Back to wrapping at word boundaries (for an empty control about to be filled).
    void ResetWordWrap();

private:
    // Breaks lines anywhere once the text holds a long word.
    void WrapAnywhereFor(const QString& text);
    void OnContentsChange(int position, int charsRemoved, int charsAdded);

    void ToggleSelection(const std::function<bool(const QTextCharFormat&)>& has,
                         const std::function<void(QTextCharFormat&, bool)>& set);
};
