#include "shell/ExpermentNotesView.h"

#include "core/TarvelinDoc.h"
#include "platform/ribbon/CommandIds.h"
#include "shell/AutoRichEditCtrl.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QToolBar>

#include <utility>

namespace {

// A toolbar image: a letter drawn in the style of the format it stands for.
// Drawn in the palette's button text colour, and in its disabled one for a
// disabled button (the style's own greying can make a light letter vanish).
QIcon LetterIcon(const QString& letter, bool bold, bool italic, bool underline, const QPalette& palette)
{
    QFont font(QStringLiteral("Serif"));
    font.setPixelSize(14);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    QIcon icon;
    for (const auto& [group, mode] : {std::pair{QPalette::Active, QIcon::Normal}, {QPalette::Disabled, QIcon::Disabled}}) {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setFont(font);
        painter.setPen(palette.color(group, QPalette::ButtonText));
        painter.drawText(pixmap.rect(), Qt::AlignCenter, letter);
        painter.end();
        icon.addPixmap(pixmap, mode);
    }
    return icon;
}

QIcon EditIcon(const char* theme, const QString& fallback, const QPalette& palette)
{
    const QIcon icon = QIcon::fromTheme(QString::fromLatin1(theme));
    return icon.isNull() ? LetterIcon(fallback, false, false, false, palette) : icon;
}

// The toolbar's buttons: command, picture, tip and status-bar text.
struct NotesButton {
    int id;
    const char* theme; // an icon of the desktop's theme, or none
    const char* letter;
    bool bold, italic, underline;
    const char* tip;
    const char* status;
};

const NotesButton kNotesButtons[] = {
    {ID_EDIT_CUT, "edit-cut", "X", false, false, false, "Cut", "Cut the selection and put it on the Clipboard"},
    {ID_EDIT_COPY, "edit-copy", "C", false, false, false, "Copy", "Copy the selection and put it on the Clipboard"},
    {ID_EDIT_PASTE, "edit-paste", "V", false, false, false, "Paste", "Insert Clipboard contents"},
    {CExpermentNotesView::ID_EDIT_BOLD, nullptr, "B", true, false, false, "Bold", "Make Selected text Bold"},
    {CExpermentNotesView::ID_EDIT_UNDERLINE, nullptr, "U", false, false, true, "Underline", "Underline Selected text"},
    {CExpermentNotesView::ID_EDIT_ITALIC, nullptr, "I", false, true, false, "Italic", "Make Selected text Italic"},
};

QIcon ButtonIcon(const NotesButton& b, const QPalette& palette)
{
    const QString letter = QString::fromLatin1(b.letter);
    return b.theme ? EditIcon(b.theme, letter, palette) : LetterIcon(letter, b.bold, b.italic, b.underline, palette);
}

} // namespace

CExpermentNotesView::CExpermentNotesView(QWidget* parent)
    : QWidget(parent), m_pEdit(new CAutoRichEditCtrl(this)), m_pToolBar(new QToolBar(this))
{
    m_pEdit->setObjectName(QStringLiteral("NotesEdit"));
    m_pEdit->setProperty("ctrlId", int(ID_NOTES_EDIT));
    m_pEdit->viewport()->installEventFilter(this);
    m_pEdit->installEventFilter(this);
    connect(m_pEdit->document(), &QTextDocument::contentsChanged, this, [this] {
        if (!m_bLoading)
            OnUserEdit();
    });
    setFocusProxy(m_pEdit);
    // A right-click leaves the focus where it was, as with the platform's rich
    // edit; the click then shows no menu either (see eventFilter).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (now == m_pEdit && old != m_pEdit && (QGuiApplication::mouseButtons() & Qt::RightButton)) {
            if (old)
                old->setFocus(Qt::OtherFocusReason);
            else
                m_pEdit->clearFocus();
        }
    });

    m_pToolBar->setObjectName(QStringLiteral("NotesToolBar"));
    m_pToolBar->setMovable(false);
    m_pToolBar->setFloatable(false);
    m_pToolBar->setIconSize(QSize(16, 16));
    m_pToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const NotesButton& b : kNotesButtons) {
        QAction* action = m_pToolBar->addAction(ButtonIcon(b, m_pToolBar->palette()),
                                                QString::fromUtf8(b.tip));
        action->setData(b.id);
        action->setStatusTip(QString::fromUtf8(b.status));
        const int id = b.id;
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }

    MapCommand(ID_EDIT_CUT, [this] { m_pEdit->cut(); });
    MapCommand(ID_EDIT_COPY, [this] { m_pEdit->copy(); });
    MapCommand(ID_EDIT_PASTE, [this] { m_pEdit->paste(); });
    MapCommand(ID_EDIT_BOLD, [this] { m_pEdit->SetSelectionBold(); });
    MapCommand(ID_EDIT_ITALIC, [this] { m_pEdit->SetSelectionItalic(); });
    MapCommand(ID_EDIT_UNDERLINE, [this] { m_pEdit->SetSelectionUnderlined(); });
    MapUpdate(ID_EDIT_PASTE, [this](CCmdUI* p) { p->Enable(m_pEdit->canPaste()); });
    // Without a document there are no notes to change.
    for (int id : {int(ID_EDIT_CUT), int(ID_EDIT_BOLD), int(ID_EDIT_ITALIC), int(ID_EDIT_UNDERLINE)})
        MapUpdate(id, [this](CCmdUI* p) { p->Enable(!m_pEdit->isReadOnly()); });
    m_pEdit->setReadOnly(true);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &CExpermentNotesView::UpdateToolBar);
    UpdateToolBar();
    AdjustLayout();
}

CExpermentNotesView::~CExpermentNotesView() = default;

QTextEdit* CExpermentNotesView::Editor() const { return m_pEdit; }

void CExpermentNotesView::UpdateToolBar()
{
    const QList<QAction*> actions = m_pToolBar->actions() + (m_pMenu ? m_pMenu->actions() : QList<QAction*>());
    for (QAction* action : actions) {
        CCmdUI ui(action->data().toInt());
        OnUpdateCommand(&ui);
        action->setEnabled(ui.m_Enabled.value_or(true));
    }
}

void CExpermentNotesView::AdjustLayout()
{
    // Nothing moves while the main window is minimised.
    if (QWidget* top = window(); top && top != this && top->isMinimized())
        return;
    const QRect r = rect();
    const int toolBarHeight = m_pToolBar->sizeHint().height();
    m_pToolBar->setGeometry(r.left(), r.top(), r.width(), toolBarHeight);
    m_pEdit->setGeometry(r.left(), r.top() + toolBarHeight, r.width(), std::max(0, r.height() - toolBarHeight));
}

void CExpermentNotesView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A new look: the letters take its button text colour.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        PaintToolBarIcons();
}

void CExpermentNotesView::PaintToolBarIcons()
{
    for (QAction* action : m_pToolBar->actions())
        for (const NotesButton& b : kNotesButtons)
            if (action->data().toInt() == b.id)
                action->setIcon(ButtonIcon(b, palette()));
}

void CExpermentNotesView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    AdjustLayout();
}

bool CExpermentNotesView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pEdit->viewport() && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton && !m_pEdit->hasFocus()) {
        // Nor does it move the caret.
        return true;
    }
    if ((watched == m_pEdit->viewport() || watched == m_pEdit) && event->type() == QEvent::ContextMenu) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        if (m_pEdit->hasFocus())
            OnContextMenu(menuEvent->globalPos());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CExpermentNotesView::OnContextMenu(const QPoint& globalPos)
{
    if (!m_pMenu) {
        m_pMenu = new QMenu(QStringLiteral("Edit"), this);
        m_pMenu->setObjectName(QStringLiteral("NotesEditMenu"));
        const std::pair<int, const char*> items[] = {
            {ID_EDIT_CUT, "Cu&t\tCtrl+X"}, {ID_EDIT_COPY, "&Copy\tCtrl+C"}, {ID_EDIT_PASTE, "&Paste\tCtrl+V"}};
        for (const auto& [id, text] : items) {
            QAction* action = m_pMenu->addAction(QString::fromUtf8(text));
            action->setData(id);
            const int command = id;
            connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
        }
        connect(m_pMenu, &QMenu::aboutToShow, this, &CExpermentNotesView::UpdateToolBar);
    }
    m_pMenu->popup(globalPos);
}

void CExpermentNotesView::Show(const QString& rtf, bool edited)
{
    m_bLoading = true;
    m_pEdit->setUndoRedoEnabled(false);
    m_pEdit->setCurrentCharFormat(QTextCharFormat());
    m_pEdit->LoadRTF(rtf);
    m_pEdit->setUndoRedoEnabled(true);
    m_bLoading = false;
    m_strRtf = rtf;
    m_bEdited = edited;
}

void CExpermentNotesView::SetNotesText(CTarvelinDoc* doc, const QString& rtf)
{
    // Shown already, as given: laying long notes out again would only cost time.
    if (doc && doc == m_pShownDoc && !m_bEdited && rtf == m_strRtf)
        return;
    if (m_pShownDoc && m_bEdited)
        m_KeptNotes.insert(m_pShownDoc, m_pEdit->GetRTF());
    m_pShownDoc = doc;
    if (doc && m_KeptNotes.contains(doc))
        Show(m_KeptNotes.take(doc), true);
    else
        Show(rtf, false);
    // Typing is kept only where a document takes it.
    m_pEdit->setReadOnly(!doc);
    UpdateToolBar();
}

QString CExpermentNotesView::GetRTF() const { return m_bEdited ? m_pEdit->GetRTF() : m_strRtf; }

std::optional<QString> CExpermentNotesView::GetNotesRtf(CTarvelinDoc* doc) const
{
    if (!doc || doc == m_pShownDoc)
        return GetRTF();
    if (const auto it = m_KeptNotes.constFind(doc); it != m_KeptNotes.constEnd())
        return *it;
    return std::nullopt;
}

void CExpermentNotesView::ForgetDocument(CTarvelinDoc* doc)
{
    m_KeptNotes.remove(doc);
    if (m_pShownDoc != doc)
        return;
    // Its notes leave with it: the pane stays empty and takes no typing until
    // another document's notes come.
    m_pShownDoc = nullptr;
    Show(QString(), false);
    m_pEdit->setReadOnly(true);
    UpdateToolBar();
}

void CExpermentNotesView::OnUserEdit()
{
    m_bEdited = true;
    if (m_pShownDoc)
        m_pShownDoc->SetModifiedFlag(true);
    UpdateToolBar();
}
