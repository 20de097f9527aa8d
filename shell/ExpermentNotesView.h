#pragma once
// The "Experiment Notes" pane: the notes of the active document as rich text.
// The document fills it (SetNotesText) when it is made, opened or its view
// activated, and reads it back as RTF before it saves.

#include <QWidget>

class QTextEdit;

class CExpermentNotesView : public QWidget {
    Q_OBJECT
public:
    explicit CExpermentNotesView(QWidget* parent = nullptr);

    // The RTF replaces the whole notes.
    void SetNotesText(const QString& rtf);
    // The whole content as RTF.
    QString GetRTF() const;

    QTextEdit* Editor() const { return m_pEdit; }

private:
    QTextEdit* m_pEdit;
    // The RTF last given, handed back unchanged while the user hasn't edited
    // the notes, so formatting this pane can't show yet survives a save.
    QString m_strRtf;
    bool m_bEdited = false;
};
