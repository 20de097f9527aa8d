// The notes pane: the rich edit's toggles and RTF in and out, and in the
// running program formatted notes saved and reopened, the notes of two
// documents kept apart, the context menu and paste rule, and the save prompt
// after a user's edits.
#include "automation/ApplicationDocument.h"
#include "platform/propertygrid/MFCPropertyGridCtrl.h"
#include "platform/ribbon/CommandRouter.h"
#include "platform/richedit/RtfReader.h"
#include "platform/richedit/RtfWriter.h"
#include "shell/AutoRichEditCtrl.h"
#include "shell/ExpermentNotesView.h"
#include "shell/PropertiesWnd.h"
#include "shell/OutputWnd.h"
#include "shell/SettingsView.h"
#include "tests/support/PropertyGridInput.h"

#include "AppFixture.h"

#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QTextBlock>
#include <QToolBar>

namespace {

using tvtest::AppFixture;

// "name:b,i,u" per fragment with any of the three formats, for the text's fragments in order.
QStringList Formats(const QTextEdit* edit)
{
    QStringList out;
    for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            QStringList codes;
            if (f.fontWeight() >= QFont::Bold)
                codes << QStringLiteral("b");
            if (f.fontItalic())
                codes << QStringLiteral("i");
            if (f.fontUnderline())
                codes << QStringLiteral("u");
            out << it.fragment().text() + u':' + codes.join(u',');
        }
    }
    return out;
}

void Select(QTextEdit* edit, int from, int to)
{
    QTextCursor cursor(edit->document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
}

TEST(RichEditCtrl, TogglesMakeAMixedSelectionFormattedThenPlain)
{
    struct Toggle {
        void (CAutoRichEditCtrl::*apply)();
        const char* code;
    };
    const Toggle toggles[] = {{&CAutoRichEditCtrl::SetSelectionBold, "b"},
                              {&CAutoRichEditCtrl::SetSelectionItalic, "i"},
                              {&CAutoRichEditCtrl::SetSelectionUnderlined, "u"}};
    for (const Toggle& t : toggles) {
        CAutoRichEditCtrl edit;
        // "ab" plain, "cd" formatted: the selection "bc" is half formatted.
        edit.SetRTF(QStringLiteral("{\\rtf1 ab{\\%1 cd}}").arg(QLatin1String(t.code == QLatin1String("u") ? "ul" : t.code)));
        Select(&edit, 1, 3);
        (edit.*t.apply)();
        const QString code = QString::fromLatin1(t.code);
        EXPECT_EQ(Formats(&edit), (QStringList{QStringLiteral("a:"), QStringLiteral("bcd:") + code})) << t.code;
        Select(&edit, 1, 3);
        (edit.*t.apply)();
        EXPECT_EQ(Formats(&edit), (QStringList{QStringLiteral("abc:"), QStringLiteral("d:") + code})) << t.code;
    }
}

TEST(RichEditCtrl, RtfOutReadsBackAsTheSameContent)
{
    CAutoRichEditCtrl edit;
    edit.SetRTF(QString());
    EXPECT_TRUE(edit.toPlainText().isEmpty());
    EXPECT_TRUE(edit.GetRTF().isEmpty());

    const QString rtf = QStringLiteral("{\\rtf1{\\fonttbl{\\f0\\fcharset0 Arial;}}{\\colortbl ;\\red200\\green0\\blue0;}"
                                       "\\f0 Caf\\'e9 \\u8364? \\u-10179?\\u-8704?{\\b\\i bold}\\par{\\ul\\cf1\\fs28 red}\\par}");
    edit.SetRTF(rtf);
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("Caf\u00e9 \u20ac \U0001F600bold\nred"));
    const QString out = edit.GetRTF();
    CAutoRichEditCtrl again;
    again.SetRTF(out);
    EXPECT_EQ(again.toPlainText(), edit.toPlainText());
    EXPECT_EQ(Formats(&again), Formats(&edit));
    EXPECT_EQ(again.ToRichText(), edit.ToRichText());
}

TEST(RichEditCtrl, PixelSizesAreKeptAsPoints)
{
    // Text pasted from a web page carries its sizes in pixels.
    CAutoRichEditCtrl edit;
    edit.setHtml(QStringLiteral("<p><span style=\"font-size:32px\">big</span> plain</p>"));
    const qreal dpi = edit.logicalDpiY();
    const QString out = edit.GetRTF();
    EXPECT_TRUE(out.contains(QStringLiteral("\\fs%1 ").arg(qRound(32 * 144.0 / dpi)))) << out.toStdString();
    CAutoRichEditCtrl again;
    again.SetRTF(out);
    const QTextFragment big = again.document()->begin().begin().fragment();
    EXPECT_EQ(big.text(), QStringLiteral("big"));
    EXPECT_NEAR(big.charFormat().fontPointSize(), 32 * 72.0 / dpi, 0.5);
}

// The paragraphs' texts of the control's content.
QStringList Paragraphs(const CAutoRichEditCtrl& edit)
{
    QStringList out;
    for (const CRichTextParagraph& paragraph : edit.ToRichText().paragraphs) {
        QString text;
        for (const CRichTextRun& run : paragraph.runs)
            text += run.text;
        out << text;
    }
    return out;
}

// Where the control's blocks begin, as positions in the text of the paragraph they are in.
QList<int> Seams(const CAutoRichEditCtrl& edit)
{
    QList<int> seams;
    int paragraphStart = 0;
    for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next()) {
        if (!CAutoRichEditCtrl::ContinuesParagraph(block))
            paragraphStart = block.position();
        else
            seams << block.position() - paragraphStart - int(seams.size() + 1);
    }
    return seams;
}

TEST(RichEditCtrl, LongParagraphsAreShownInPiecesAndGoOutWhole)
{
    // One word of 150,000 characters, half of it bold; 150,000 characters of words; a short line.
    const QString word(75000, u'w');
    QString words(150000, u'v');
    for (qsizetype i = 6; i < words.size(); i += 7)
        words[i] = u' ';
    CRichTextFormat bold;
    bold.bold = true;
    CRichTextDocument notes;
    notes.paragraphs.append(CRichTextParagraph{{CRichTextRun{word, {}}, CRichTextRun{word, bold}}});
    notes.paragraphs.append(CRichTextParagraph{{CRichTextRun{words, {}}}});
    notes.paragraphs.append(CRichTextParagraph{{CRichTextRun{QStringLiteral("end"), {}}}});
    const QString rtf = richedit::CRtfWriter::Write(notes);

    CAutoRichEditCtrl edit;
    edit.LoadRTF(rtf);
    int blocks = 0;
    for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next(), ++blocks) {
        EXPECT_LE(block.length() - 1, CAutoRichEditCtrl::kPieceLength);
        // Words stay whole: a piece of the paragraph of words ends after a blank.
        if (block.text().startsWith(u'v') && block.next().isValid() && CAutoRichEditCtrl::ContinuesParagraph(block.next())) {
            EXPECT_TRUE(block.text().endsWith(u' '));
        }
    }
    EXPECT_EQ(blocks, 3 + 3 + 1);
    EXPECT_EQ(edit.ToRichText(), richedit::CRtfReader::Read(rtf));
    EXPECT_EQ(edit.GetRTF(), rtf);
    EXPECT_EQ(edit.textCursor().position(), 0);
}

// Typing, deleting and pasting at and between the pieces of a long paragraph: the paragraphs are
// the ones the user made, and undo takes back each edit whole.
TEST(RichEditCtrl, EditsInALongParagraphMakeTheUsersParagraphsOnly)
{
    const QString text = QString(100000, u'a') + QString(100000, u'b');
    const qsizetype seam = CAutoRichEditCtrl::kPieceLength;
    struct Case {
        const char* name;
        int position; // of the cursor in the control; a piece's start is one past its seam
        QKeySequence keys;
        QStringList paragraphs;
    };
    const QString head = text.left(seam), tail = text.mid(seam);
    const int inside = int(seam) + 1 + 10;
    const Case cases[] = {
        {"Enter inside a piece", inside, Qt::Key_Return, {text.left(seam + 10), text.mid(seam + 10)}},
        {"Enter where a piece begins", int(seam) + 1, Qt::Key_Enter, {head, tail}},
        {"Backspace where a piece begins", int(seam) + 1, Qt::Key_Backspace, {head.chopped(1) + tail}},
        {"Delete where a piece ends", int(seam), Qt::Key_Delete, {head + tail.mid(1)}},
        {"two lines pasted inside a piece", inside, QKeySequence::Paste,
         {text.left(seam + 10) + u'x', u'y' + text.mid(seam + 10)}},
    };
    QGuiApplication::clipboard()->setText(QStringLiteral("x\ny"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAutoRichEditCtrl edit;
        edit.LoadRTF(richedit::CRtfWriter::Write(richedit::CRtfReader::FromPlainText(text)));
        edit.document()->clearUndoRedoStacks();
        ASSERT_EQ(Seams(edit), (QList<int>{int(seam), int(2 * seam), int(3 * seam)}));
        QTextCursor cursor(edit.document());
        cursor.setPosition(c.position);
        edit.setTextCursor(cursor);
        QTest::keySequence(&edit, c.keys);
        EXPECT_EQ(Paragraphs(edit), c.paragraphs);
        edit.undo();
        EXPECT_EQ(Paragraphs(edit), QStringList{text});
    }
}

TEST(RichEditCtrl, CopyingAcrossPiecesGivesTheTextAsItIs)
{
    const QString text = QString(70000, u'a') + QStringLiteral("bcdef") + QString(70000, u'g');
    CAutoRichEditCtrl edit;
    edit.LoadRTF(richedit::CRtfWriter::Write(richedit::CRtfReader::FromPlainText(text + QStringLiteral("\nnext"))));
    // From "aaa" before "bcdef" (one seam before it) to the start of the next paragraph, with
    // the second seam inside.
    Select(&edit, 70000 - 3 + 1, int(text.size()) + 2 + 1);
    edit.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text.mid(70000 - 3) + u'\n');
    CAutoRichEditCtrl pasted;
    pasted.paste();
    EXPECT_EQ(Paragraphs(pasted), (QStringList{text.mid(70000 - 3), QString()}));
}

class NotesPaneTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        m_Notes = m_Frame->GetNotesPane();
        ASSERT_NE(m_Notes, nullptr);
        RaisePane(ID_VIEW_NOTESWND);
    }

    QTextEdit* Edit() const { return m_Notes->Editor(); }

    // Clicks into the notes and types at the end.
    void TypeNotes(const QString& text)
    {
        QTest::mouseClick(Edit()->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
        Edit()->moveCursor(QTextCursor::End);
        QTest::keyClicks(Edit(), text);
        QApplication::processEvents();
    }

    void ClickToolBar(int id)
    {
        QToolBar* bar = m_Notes->GetToolBar();
        for (QAction* action : bar->actions())
            if (action->data().toInt() == id) {
                QTest::mouseClick(bar->widgetForAction(action), Qt::LeftButton);
                QApplication::processEvents();
                return;
            }
        ADD_FAILURE() << "no button " << id;
    }

    static QString NotesText(const CTarvelinDoc* doc)
    {
        return richedit::CRtfReader::Read(doc->SimulationSettings.ExperimentNotes).PlainText();
    }

    // Brings the document's window to the front by its tab.
    void ClickTabOf(CTarvelinDoc* doc)
    {
        QTabBar* tabs = m_Frame->MdiArea()->findChild<QTabBar*>();
        ASSERT_NE(tabs, nullptr);
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == doc->GetTitle()) {
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
                QApplication::processEvents();
                return;
            }
        ADD_FAILURE() << "no tab " << doc->GetTitle().toStdString();
    }

    CExpermentNotesView* m_Notes = nullptr;
};

TEST_F(NotesPaneTest, BoldAndItalicNotesAreSavedAndShownFormattedAfterReopening)
{
    const QString path = m_Dir + QStringLiteral("/notes.tvl");
    CTarvelinDoc* doc = NewDocument(path);
    ASSERT_FALSE(doc->IsModified());
    TypeNotes(QStringLiteral("Field bold and italic"));
    EXPECT_TRUE(doc->IsModified());

    Select(Edit(), 6, 10);
    ClickToolBar(CExpermentNotesView::ID_EDIT_BOLD);
    Select(Edit(), 15, 21);
    ClickToolBar(CExpermentNotesView::ID_EDIT_ITALIC);
    ASSERT_TRUE(Docs().DoFileSave(doc));
    EXPECT_FALSE(doc->IsModified());

    ASSERT_TRUE(Docs().CloseDocument(doc));
    QApplication::processEvents();
    doc = dynamic_cast<CTarvelinDoc*>(Docs().OpenDocumentFile(path));
    ASSERT_NE(doc, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(Formats(Edit()), (QStringList{QStringLiteral("Field :"), QStringLiteral("bold:b"), QStringLiteral(" and :"),
                                            QStringLiteral("italic:i")}));
    EXPECT_FALSE(doc->IsModified());
    RaisePane(ID_VIEW_NOTESWND);
    Shot(QStringLiteral("notes-pane"));
}

TEST_F(NotesPaneTest, TwoDocumentsKeepTheirOwnNotesThroughActivationAndSave)
{
    CTarvelinDoc* first = NewDocument(m_Dir + QStringLiteral("/first.tvl"));
    TypeNotes(QStringLiteral("alpha"));
    CTarvelinDoc* second = NewDocument(m_Dir + QStringLiteral("/second.tvl"));
    EXPECT_TRUE(Edit()->toPlainText().isEmpty());
    TypeNotes(QStringLiteral("beta"));
    EXPECT_TRUE(first->IsModified());
    EXPECT_TRUE(second->IsModified());

    ClickTabOf(first);
    EXPECT_EQ(Edit()->toPlainText(), QStringLiteral("alpha"));
    // The background document is saved with its own notes.
    ASSERT_TRUE(Docs().DoFileSave(second));
    EXPECT_EQ(NotesText(second), QStringLiteral("beta"));
    ClickTabOf(second);
    EXPECT_EQ(Edit()->toPlainText(), QStringLiteral("beta"));
    TypeNotes(QStringLiteral(" gamma"));
    ClickTabOf(first);
    ASSERT_TRUE(Docs().DoFileSave(first));
    EXPECT_EQ(NotesText(first), QStringLiteral("alpha"));
    ASSERT_TRUE(Docs().DoFileSave(second));
    EXPECT_EQ(NotesText(second), QStringLiteral("beta gamma"));
    EXPECT_EQ(Edit()->toPlainText(), QStringLiteral("alpha"));
}

// After the last document closes, the notes and property panes hold nothing
// the user could lose: both empty, neither takes typing, until a document
// comes; the next document's notes start empty and take typing again.
TEST_F(NotesPaneTest, PanesOfAClosedDocumentAreEmptyAndTakeNoTyping)
{
    CTarvelinDoc* doc = ActiveDoc(); // the one document, made at start
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(Docs().Documents().size(), 1);
    TypeNotes(QStringLiteral("kept in the file"));
    ASSERT_TRUE(Docs().DoFileSave(doc));
    CCommandRouter::Instance().Execute(ID_BUTTON_CRYSTAL_MODE_PROPERTIES);
    CMFCPropertyGridCtrlEx& grid = m_Frame->GetPropertiesPane()->GetPropList();
    ASSERT_NE(tvtest::FindGridItem(grid, QStringLiteral("Temperature")), nullptr);

    ASSERT_TRUE(CCommandRouter::Instance().Execute(ID_FILE_CLOSE));
    ASSERT_TRUE(QTest::qWaitFor([this] { return Docs().GetActiveDocument() == nullptr; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tvtest::FindGridItem(grid, QStringLiteral("Temperature")) == nullptr; }));
    EXPECT_EQ(grid.GetTree()->topLevelItemCount(), 0);
    RaisePane(ID_VIEW_NOTESWND);
    EXPECT_TRUE(Edit()->toPlainText().isEmpty());
    TypeNotes(QStringLiteral("lost"));
    EXPECT_TRUE(Edit()->toPlainText().isEmpty());
    for (QAction* action : m_Notes->GetToolBar()->actions())
        if (action->data().toInt() != ID_EDIT_COPY) {
            EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
        }

    NewDocument();
    EXPECT_TRUE(Edit()->toPlainText().isEmpty());
    TypeNotes(QStringLiteral("new"));
    EXPECT_EQ(Edit()->toPlainText(), QStringLiteral("new"));
    EXPECT_NE(tvtest::FindGridItem(grid, QStringLiteral("Temperature")), nullptr) << "the new document fills the pane";
}

TEST_F(NotesPaneTest, ContextMenuOnlyWithTheFocusAndPasteOnlyWithSomethingToPaste)
{
    NewDocument();
    RaisePane(ID_VIEW_NOTESWND);
    auto rightClick = [this] {
        QWidget* top = Edit()->window();
        QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, Edit()->viewport()->mapTo(top, QPoint(30, 20)));
        QApplication::processEvents();
    };
    m_Frame->GetOutputPane()->GetStatusList()->setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(Edit()->hasFocus());
    rightClick();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_FALSE(Edit()->hasFocus());

    QApplication::clipboard()->clear();
    TypeNotes(QStringLiteral("text"));
    rightClick();
    QMenu* menu = WaitForPopup();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu, m_Notes->GetContextMenu());
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Cu&t\tCtrl+X"), QStringLiteral("&Copy\tCtrl+C"),
                                  QStringLiteral("&Paste\tCtrl+V (off)")}));
    // Copy from the menu: now there is something to paste.
    Edit()->selectAll();
    ClickMenuCommand(menu, ID_EDIT_COPY);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("text"));
    QAction* paste = nullptr;
    for (QAction* action : m_Notes->GetToolBar()->actions())
        if (action->data().toInt() == ID_EDIT_PASTE)
            paste = action;
    ASSERT_NE(paste, nullptr);
    EXPECT_TRUE(paste->isEnabled());
    Edit()->moveCursor(QTextCursor::End);
    ClickToolBar(ID_EDIT_PASTE);
    EXPECT_EQ(Edit()->toPlainText(), QStringLiteral("texttext"));
}

TEST_F(NotesPaneTest, RibbonCommandsThatChangeTheSettingsMarkTheDocument)
{
    struct Case {
        int Id;
        bool Marks;
    } cases[] = {
        {ID_CHECK_LOG_SIMULATION_RESULTS, true},
        {ID_CHECK_DISPALY_GRAPH_IN_REAL_TIME, true},
        {ID_CHECK_RECORD_SIMULATION, true},
        {ID_CHECK_DISPLAY_EXPERIMENTAL_PARAMS, true},
        {ID_CHECK_TRACE_PATH, true},
        {ID_CHECK_DISTANCE_PERMEABILITY, true},
        {ID_BUTTON_GEOMETRY_CYLENDRICAL, true},
        {ID_BUTTON_ELECTRO_FLUID, true},
        {ID_BUTTON_WIRE_FRAME, true},
        {ID_2D_VIEW, true},
        {ID_BUTTON_CRYSTAL_MODE_PROPERTIES, false}, // shows a page, changes nothing
        {ID_BUTTON_POLYGON_CRYSTAL_MODE, false},    // draws the scene again
    };
    CTarvelinDoc* doc = NewDocument(m_Dir + QStringLiteral("/marks.tvl"));
    ASSERT_NE(doc, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Id);
        doc->SetModifiedFlag(false);
        CCommandRouter::Instance().Execute(c.Id);
        EXPECT_EQ(doc->IsModified(), c.Marks);
    }
    // The object model switches the same settings without marking.
    doc->SetModifiedFlag(false);
    CComObject<CApplicationDocument>* object = nullptr;
    ASSERT_EQ(CComObject<CApplicationDocument>::CreateInstance(&object), S_OK);
    CComPtr<IApplicationDocument> automation(object);
    LONG logging = 0;
    ASSERT_EQ(automation->get_LogToCSVFileStatus(&logging), S_OK);
    ASSERT_EQ(automation->put_LogToCSVFileStatus(logging ? 0 : 1), S_OK);
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(NotesPaneTest, ExitAfterAPropertyEditAsksToSave)
{
    CTarvelinDoc* doc = NewDocument(m_Dir + QStringLiteral("/prop.tvl"));
    ASSERT_FALSE(doc->IsModified());
    // The material's page, as from its ribbon button.
    CCommandRouter::Instance().Execute(ID_BUTTON_CRYSTAL_MODE_PROPERTIES);
    RaisePane(ID_VIEW_PROPERTIESWND);
    CMFCPropertyGridCtrlEx& grid = m_Frame->GetPropertiesPane()->GetPropList();
    ASSERT_NO_FATAL_FAILURE(
        tvtest::TypeIntoGridItem(grid, tvtest::FindGridItem(grid, QStringLiteral("Temperature")), QStringLiteral("310.5")));
    EXPECT_TRUE(doc->IsModified());

    tvtest::MessageBoxes().Clear();
    tvtest::MessageBoxes().SetAnswer(IDCANCEL);
    m_Frame->close();
    QApplication::processEvents();
    EXPECT_TRUE(tvtest::MessageBoxes().Texts().contains(QStringLiteral("Save changes to %1?").arg(doc->GetTitle())))
        << tvtest::MessageBoxes().Texts().join(u'|').toStdString();
    EXPECT_TRUE(m_Frame->isVisible());
    tvtest::MessageBoxes().SetAnswer(IDNO);
}

} // namespace
