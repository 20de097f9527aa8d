/*
 * Tests the document manager with a stub document that holds one string and a stub view that
 * counts initial updates, records activation notices and can refuse to close while busy. Each
 * fixture test gets a tabbed MDI area, one multi-document template, a temporary folder, a
 * save-file chooser that records the suggested name and returns m_SaveAnswer, and message boxes
 * that answer OK. The tests cover new, save and reopen, the save prompt's answers, and the order
 * in which views and documents are destroyed on every kind of close. They also cover closes held
 * back by a busy view and activation notices.
 */
#include "platform/docview/Document.h"
#include "platform/docviewgui/DocManager.h"
#include "platform/docviewgui/DocTemplate.h"
#include "platform/docviewgui/MDIChildWnd.h"
#include "platform/docviewgui/View.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMdiArea>

#include <gtest/gtest.h>

#include <functional>

namespace {

// When set, documents and views note here that they go ("document", "view").
QStringList* g_pTeardown = nullptr;

// A document that stores one text.
class CTextDoc : public CDocument {
public:
    // Logs "document" when logging is on, so a test can check that every view was destroyed before
    // its document.
    ~CTextDoc() override
    {
        if (g_pTeardown)
            *g_pTeardown << QStringLiteral("document");
    }
    // The same member is written and read, so a saved file reopens with the same text.
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << m_Text;
        else
            ar >> m_Text;
    }
    QString m_Text;
};

// The view is its own widget, which is why GetViewWidget returns this.
class CTextView : public QLabel, public CView {
public:
    ~CTextView() override
    {
        if (g_pTeardown)
            *g_pTeardown << QStringLiteral("view");
    }
    QWidget* GetViewWidget() override { return this; }
    void OnInitialUpdate() override { ++m_nInitial; }
    void OnActivateView(bool bActivate, CView*, CView*) override { m_Activations.append(bActivate); }
    // While busy, the view keeps the retry callback and refuses the close. A test later clears
    // m_bBusy and calls the retry to finish the close.
    bool RequestClose(std::function<void()> retry) override
    {
        if (!m_bBusy)
            return true;
        m_Retry = std::move(retry);
        return false;
    }
    int m_nInitial = 0;
    QList<bool> m_Activations;
    bool m_bBusy = false;
    std::function<void()> m_Retry;
};

class DocManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tvtest::MessageBoxes().Clear();
        tvtest::MessageBoxes().SetAnswer(IDOK);
        m_Area.setViewMode(QMdiArea::TabbedView);
        m_Manager.SetMdiArea(&m_Area);
        // The tests' expectations of new titles such as Tarvelin1 and of the .tvl extension come
        // from this template string.
        m_Manager.AddDocTemplate(new CMultiDocTemplate(
            QStringLiteral("\nTarvelin\nTarvelin\nTarvelin Files (*.tvl)\n.tvl\nTarvelin.Document\nTarvelin.Document"),
            [] { return new CTextDoc; }, [](CDocument*) { return new CTextView; }));
        m_Dir = tvtest::NewTempDir();
        // Records the suggested name. It returns m_SaveAnswer, which stays empty unless a test
        // sets it.
        m_Manager.SetSaveFileChooser([this](const QString& suggested) {
            m_Suggested = suggested;
            return m_SaveAnswer;
        });
        m_Area.resize(400, 300);
        m_Area.show();
    }

    // The area is declared before the manager, so the manager is destroyed first while the area
    // still exists.
    QMdiArea m_Area;
    CDocManager m_Manager;
    QString m_Dir;
    QString m_Suggested;
    QString m_SaveAnswer;
};

TEST_F(DocManagerTest, NewSaveCloseReopen)
{
    auto* doc = static_cast<CTextDoc*>(m_Manager.OnFileNew());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetTitle(), "Tarvelin1");
    auto* view = dynamic_cast<CTextView*>(m_Manager.GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->m_nInitial, 1);
    EXPECT_EQ(view->GetDocument(), doc);

    doc->m_Text = QStringLiteral("hello");
    doc->SetModifiedFlag();
    // Save As without an extension adds the type's extension.
    m_SaveAnswer = m_Dir + "/first";
    ASSERT_TRUE(m_Manager.DoFileSave(doc));
    // The suggested name is the title plus the type's extension: "Tarvelin1" + ".tvl".
    EXPECT_EQ(m_Suggested, "Tarvelin1.tvl");
    EXPECT_EQ(doc->GetPathName(), m_Dir + "/first.tvl");
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(m_Manager.RecentFiles()[0], m_Dir + "/first.tvl");

    ASSERT_TRUE(m_Manager.CloseDocument(doc));
    EXPECT_TRUE(m_Manager.Documents().isEmpty());
    EXPECT_EQ(m_Manager.GetActiveView(), nullptr);

    // A reopened document takes its title from the file name, not from the template.
    auto* again = static_cast<CTextDoc*>(m_Manager.OpenDocumentFile(m_Dir + "/first.tvl"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->m_Text, "hello");
    EXPECT_EQ(again->GetTitle(), "first.tvl");
    // Opening it a second time activates the open document.
    EXPECT_EQ(m_Manager.OpenDocumentFile(m_Dir + "/first.tvl"), again);
    EXPECT_EQ(m_Manager.Documents().size(), 1);
}

TEST_F(DocManagerTest, SavePromptAnswers)
{
    struct Case {
        int answer;
        bool closed;
        bool fileWritten;
    };
    // Cancel keeps the document and writes nothing, No closes without writing, and Yes saves to
    // m_SaveAnswer and then closes. The prompt names the n-th new document Tarvelin<n>, because
    // the title counter keeps counting across closes.
    const Case cases[] = {{IDCANCEL, false, false}, {IDNO, true, false}, {IDYES, true, true}};
    int n = 0;
    for (const Case& c : cases) {
        auto* doc = static_cast<CTextDoc*>(m_Manager.OnFileNew());
        ASSERT_NE(doc, nullptr);
        doc->SetModifiedFlag();
        m_SaveAnswer = m_Dir + QStringLiteral("/prompt%1.tvl").arg(++n);
        tvtest::MessageBoxes().Clear();
        tvtest::MessageBoxes().SetAnswer(c.answer);
        EXPECT_EQ(m_Manager.CloseDocument(doc), c.closed);
        EXPECT_EQ(tvtest::MessageBoxes().LastText(), QStringLiteral("Save changes to Tarvelin%1?").arg(n));
        EXPECT_EQ(m_Manager.Documents().contains(doc), !c.closed);
        EXPECT_EQ(QFile::exists(m_SaveAnswer), c.fileWritten);
        // A kept document is marked clean and closed, so the next case starts with no documents.
        if (!c.closed) {
            doc->SetModifiedFlag(false);
            m_Manager.CloseDocument(doc);
        }
    }
}

TEST_F(DocManagerTest, ClosingTheWindowClosesTheDocumentAfterThePrompt)
{
    auto* doc = m_Manager.OnFileNew();
    ASSERT_NE(doc, nullptr);
    CMDIChildWnd* frame = m_Manager.GetActiveFrame();
    ASSERT_NE(frame, nullptr);
    // Closing the only window closes its document once the event loop has run.
    frame->close();
    QApplication::processEvents();
    EXPECT_TRUE(m_Manager.Documents().isEmpty());
}

// However a document closes, every view of it goes before it (a view reads
// its document while it is destroyed); a window already closed and waiting for
// its deletion included.
TEST_F(DocManagerTest, ViewsGoBeforeTheirDocumentOnEveryClose)
{
    struct Case {
        const char* name;
        int windows;
        std::function<void(CDocManager&, CDocument*)> close;
    };
    // windows is the number of views the document gets; each view must log "view" before the one
    // "document".
    const Case cases[] = {
        {"its window closes", 1, [](CDocManager& m, CDocument*) { m.GetActiveFrame()->close(); }},
        {"both of its windows close", 2,
         [](CDocManager& m, CDocument* d) {
             for (CMDIChildWnd* f : m.FramesOf(d))
                 f->close();
         }},
        {"File Close", 2, [](CDocManager& m, CDocument* d) { m.CloseDocument(d); }},
        {"close all", 1, [](CDocManager& m, CDocument*) { m.CloseAllDocuments(); }},
        {"its window closes, then close all before the queue runs", 1,
         [](CDocManager& m, CDocument*) {
             m.GetActiveFrame()->close();
             m.CloseAllDocuments();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDocument* doc = m_Manager.OnFileNew();
        ASSERT_NE(doc, nullptr);
        // The first window comes with OnFileNew; each further one is another view of the same
        // document.
        for (int i = 1; i < c.windows; ++i)
            m_Manager.CreateNewWindow(doc);
        QStringList teardown;
        g_pTeardown = &teardown;
        c.close(m_Manager, doc);
        // Deferred deletions are flushed three times so that windows closed through deleteLater
        // are gone before the log is read.
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        g_pTeardown = nullptr;
        // Two windows, for example, must log "view view document".
        QStringList expected(c.windows, QStringLiteral("view"));
        expected << QStringLiteral("document");
        EXPECT_EQ(teardown.join(u' ').toStdString(), expected.join(u' ').toStdString());
        EXPECT_TRUE(m_Manager.Documents().isEmpty());
        EXPECT_EQ(m_Manager.GetActiveView(), nullptr);
    }
}

// Without the fixture, the manager is destroyed in an inner scope with a document still open,
// while the area outlives it.
TEST(DocManagerTeardown, AManagerDestroyedWithOpenDocumentsTakesTheirViewsFirst)
{
    QStringList teardown;
    QMdiArea area;
    {
        CDocManager manager;
        manager.SetMdiArea(&area);
        manager.AddDocTemplate(new CMultiDocTemplate(
            QStringLiteral("\nTarvelin\nTarvelin\nTarvelin Files (*.tvl)\n.tvl\nTarvelin.Document\nTarvelin.Document"),
            [] { return new CTextDoc; }, [](CDocument*) { return new CTextView; }));
        ASSERT_NE(manager.OnFileNew(), nullptr);
        g_pTeardown = &teardown;
    }
    g_pTeardown = nullptr;
    EXPECT_EQ(teardown.join(u' ').toStdString(), "view document");
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

// Answers the prompts in turn.
class CQueuedAnswers : public IMessageBoxService {
public:
    // Logs each prompt and returns the next queued answer, or IDOK once the queue is empty.
    int Show(const QString& text, const QString&, unsigned) override
    {
        Texts << text;
        return Answers.isEmpty() ? IDOK : Answers.takeFirst();
    }
    QList<int> Answers;
    QStringList Texts;
};

// Closing every window at once (the main window closing) learns at once
// which windows stayed: a cancelled prompt keeps its window and document.
TEST_F(DocManagerTest, CloseAllWindowsPromptsEachAndKeepsTheCancelledOne)
{
    // Only the two modified documents are prompted, so there are exactly two prompts. Which one
    // gets Cancel depends on the order in which the area closes its windows, so either may be the
    // kept one.
    CDocument* first = m_Manager.OnFileNew();
    CDocument* second = m_Manager.OnFileNew();
    CDocument* clean = m_Manager.OnFileNew();
    ASSERT_TRUE(first && second && clean);
    first->SetModifiedFlag(true);
    second->SetModifiedFlag(true);
    CQueuedAnswers answers;
    answers.Answers = {IDCANCEL, IDNO};
    SetMessageBoxService(&answers);
    m_Area.closeAllSubWindows();
    // The shared fake is put back before the local answers object goes out of scope.
    SetMessageBoxService(&tvtest::MessageBoxes());
    EXPECT_EQ(answers.Texts.size(), 2);
    // The window count is read before events run; the documents are counted after.
    EXPECT_EQ(m_Area.subWindowList().size(), 1);
    QApplication::processEvents();
    ASSERT_EQ(m_Manager.Documents().size(), 1);
    CDocument* kept = m_Manager.Documents().first();
    EXPECT_TRUE(kept == first || kept == second);
    EXPECT_EQ(answers.Texts.first(), QStringLiteral("Save changes to %1?").arg(kept->GetTitle()));
    EXPECT_EQ(m_Manager.GetActiveDocument(), kept);
}

// A busy view keeps its window and document; once it has wound down, the
// close that was asked for happens.
TEST_F(DocManagerTest, BusyViewDelaysTheClose)
{
    struct Case {
        const char* name;
        std::function<void(CDocManager&, CMDIChildWnd*)> close;
    };
    const Case cases[] = {
        {"window closed", [](CDocManager&, CMDIChildWnd* f) { f->close(); }},
        {"document closed", [](CDocManager& m, CMDIChildWnd* f) { EXPECT_FALSE(m.CloseDocument(f->GetActiveDocument())); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(m_Manager.OnFileNew(), nullptr);
        CMDIChildWnd* frame = m_Manager.GetActiveFrame();
        auto* view = dynamic_cast<CTextView*>(frame->GetActiveView());
        ASSERT_NE(view, nullptr);
        view->m_bBusy = true;
        c.close(m_Manager, frame);
        QApplication::processEvents();
        EXPECT_EQ(m_Manager.Documents().size(), 1);
        EXPECT_EQ(m_Area.subWindowList().size(), 1);
        // The busy view refused the close and kept its retry, so the window and document are still
        // there.
        ASSERT_TRUE(view->m_Retry);
        view->m_bBusy = false;
        // The retry is copied out first, because the close it runs can destroy the view that
        // stores it.
        auto retry = view->m_Retry;
        retry();
        QApplication::processEvents();
        EXPECT_TRUE(m_Manager.Documents().isEmpty());
        // The subwindow only leaves the area once its deferred deletion runs.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(m_Area.subWindowList().isEmpty());
    }
}

TEST_F(DocManagerTest, MissingFileOpensNothing)
{
    // A missing file yields null, opens no document and shows exactly one message box.
    EXPECT_EQ(m_Manager.OpenDocumentFile(m_Dir + "/missing.tvl"), nullptr);
    EXPECT_TRUE(m_Manager.Documents().isEmpty());
    EXPECT_EQ(tvtest::MessageBoxes().Count(), 1);
}

TEST_F(DocManagerTest, ActivationIsToldToTheViews)
{
    // Opening a second document deactivates the first view; each view's last notice shows this.
    m_Manager.OnFileNew();
    auto* first = dynamic_cast<CTextView*>(m_Manager.GetActiveView());
    m_Manager.OnFileNew();
    auto* second = dynamic_cast<CTextView*>(m_Manager.GetActiveView());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second);
    EXPECT_EQ(first->m_Activations.last(), false);
    EXPECT_EQ(second->m_Activations.last(), true);
}

} // namespace
