#pragma once
// The "Experiment Notes" pane: the notes of the active document as rich text,
// with a toolbar (cut, copy, paste, bold, underline, italic) and, while the
// editor has the focus, a context menu with cut, copy and paste.
//
// The document fills it (SetNotesText) when it is made, opened or its view
// activated, and reads it back as RTF before it saves. Notes the user has
// changed stay with their own document: when another document's notes are
// shown, the changed ones are kept aside until that document is shown again or
// saved, and a user's change marks its document modified.

#include "platform/ribbon/CmdTarget.h"

#include <QHash>
#include <QWidget>

#include <optional>

class CAutoRichEditCtrl;
class CTarvelinDoc;
class QMenu;
class QTextEdit;
class QToolBar;

class CExpermentNotesView : public QWidget, public CCmdTarget {
    Q_OBJECT
public:
    enum {
        IDR_NOTES_TOOLBAR = 326,
        IDR_EDIT_MENU = 119,
        ID_EDIT_BOLD = 153,
        ID_EDIT_UNDERLINE = 32835,
        ID_EDIT_ITALIC = 32836,
        ID_NOTES_EDIT = 3003,
    };

    explicit CExpermentNotesView(QWidget* parent = nullptr);
    ~CExpermentNotesView() override;

    // The document's notes replace the whole content. Changed notes of the
    // document shown until now are kept aside; the document's own kept-aside
    // notes come back in place of the text given.
    void SetNotesText(CTarvelinDoc* doc, const QString& rtf);
    void SetNotesText(const QString& rtf) { SetNotesText(nullptr, rtf); }
    // The document's notes as RTF: the pane's content when it shows them, the
    // kept-aside notes when the user changed them, else nothing (the document
    // keeps what it holds).
    std::optional<QString> GetNotesRtf(CTarvelinDoc* doc) const;
    // The whole content as RTF (the text given, unchanged, while nobody edited it).
    QString GetRTF() const;
    // The document is gone: its notes are dropped.
    void ForgetDocument(CTarvelinDoc* doc);

    QTextEdit* Editor() const;
    QToolBar* GetToolBar() const { return m_pToolBar; }
    // The context menu last shown (null until then).
    QMenu* GetContextMenu() const { return m_pMenu; }

    // Enables the toolbar's buttons by the update rules.
    void UpdateToolBar();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void AdjustLayout();
    // The buttons' pictures, drawn in the button text colour of the look.
    void PaintToolBarIcons();
    void OnContextMenu(const QPoint& globalPos);
    void OnUserEdit();
    void Show(const QString& rtf, bool edited);

    CAutoRichEditCtrl* m_pEdit;
    QToolBar* m_pToolBar;
    QMenu* m_pMenu = nullptr;
    CTarvelinDoc* m_pShownDoc = nullptr;
    // The RTF last given, handed back unchanged while the user hasn't edited
    // the notes, so what this pane can't show survives a save.
    QString m_strRtf;
    bool m_bEdited = false;
    bool m_bLoading = false;
    QHash<CTarvelinDoc*, QString> m_KeptNotes;
};
