#pragma once
// The application's documents: makes, opens, saves and closes them with their
// windows in the main frame's MDI area, prompts to save a modified document
// before it closes, keeps the recent-file list, and tells views when they gain
// or lose activation. Active window, view and document are looked up anew on
// every call.

#include "platform/docviewgui/RecentFileList.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class CCmdTarget;
class CDocument;
class CMDIChildWnd;
class CMultiDocTemplate;
class CView;
class QMdiArea;
class QMdiSubWindow;

class CDocManager : public QObject {
    Q_OBJECT
public:
    CDocManager();
    ~CDocManager() override;

    void SetMdiArea(QMdiArea* pArea);
    QMdiArea* MdiArea() const { return m_pArea; }

    // Takes ownership; the first template is the one used for new and opened documents.
    void AddDocTemplate(CMultiDocTemplate* pTemplate);
    CMultiDocTemplate* GetDocTemplate() const { return m_Templates.empty() ? nullptr : m_Templates.front().get(); }

    // File dialogs; tests replace them. The argument is the suggested name.
    using FileChooser = std::function<QString(const QString& suggested)>;
    void SetOpenFileChooser(FileChooser chooser) { m_ChooseOpen = std::move(chooser); }
    void SetSaveFileChooser(FileChooser chooser) { m_ChooseSave = std::move(chooser); }

    // A new untitled document in a new window; null when it failed.
    CDocument* OnFileNew();
    // Asks for a file to open; empty when cancelled.
    QString PromptOpenFileName() const { return m_ChooseOpen ? m_ChooseOpen(QString()) : QString(); }
    // Opens the file (or activates the window of the document that has it open);
    // null when it failed. The path goes into the recent-file list on success.
    CDocument* OpenDocumentFile(const QString& path);
    // An open is under way: OpenDocumentFile has not returned (its message
    // box may be waiting for an answer). openEnded() follows the last.
    bool IsOpening() const { return m_nOpening > 0; }
    // Opens a copy of a document kept elsewhere (an automatic copy) in a new
    // window: the document takes the path name it had (or, without one, its
    // title, staying untitled), stays marked modified, so that Save writes to
    // its own file, and stays out of the recent-file list. Null when the copy
    // could not be opened.
    CDocument* OpenDocumentCopy(const QString& copyPath, const QString& pathName, const QString& title);

    // Save, or Save As when the document has no path yet; false when not saved.
    bool DoFileSave(CDocument* pDocument);
    // bReplace: ask for a new path first.
    bool DoSave(CDocument* pDocument, bool bReplace);
    // The prompt before a modified document closes: true = go on closing.
    bool SaveModified(CDocument* pDocument);

    // Closes the document with all its windows after the save prompt; false
    // when cancelled, or when a view is still busy (it closes the document
    // itself once it can).
    bool CloseDocument(CDocument* pDocument);
    // A window asks to close: the last window of its document closes the document.
    bool CloseFrame(CMDIChildWnd* pFrame);
    // Whether the window may close: the last window of a document asks to
    // save it first (false when the user cancels).
    bool CanCloseFrame(CMDIChildWnd* pFrame);
    // A window has closed: a document left without windows is closed.
    void OnFrameClosed(CDocument* pDocument);
    // Closes every document without prompting.
    void CloseAllDocuments();
    // A window of this manager is being destroyed (its destructor tells).
    void OnFrameDestroyed(CMDIChildWnd* pFrame);

    // Another window on the document of the active window.
    CMDIChildWnd* CreateNewWindow(CDocument* pDocument);

    QList<CDocument*> Documents() const;
    QList<CMDIChildWnd*> FramesOf(const CDocument* pDocument) const;
    CMDIChildWnd* GetActiveFrame() const;
    CView* GetActiveView() const;
    CDocument* GetActiveDocument() const;
    // The command targets of the active document window, view first.
    QList<CCmdTarget*> ActiveTargets() const;

    CRecentFileList& RecentFiles() { return m_RecentFiles; }
    // Records the path in the recent-file list and the profile.
    void AddToRecentFileList(const QString& path);
    // Reads the list from the profile.
    void LoadRecentFileList();

signals:
    void recentFilesChanged();
    void documentsChanged();
    // The active view changed (null when none).
    void activeViewChanged(CView* pView);
    void openEnded();

private:
    CMDIChildWnd* CreateFrameWithView(CDocument* pDocument);
    // Creates a document from the template and lists it; closing it destroys it.
    CDocument* CreateTrackedDocument(CMultiDocTemplate* pTemplate);
    // Titles the new window, lets its view do its first update, then shows it.
    void ShowNewFrame(CMDIChildWnd* pFrame);
    void DestroyDocument(CDocument* pDocument);
    void OnSubWindowActivated(QMdiSubWindow* pWindow);
    // Tells the view that was active and the new one of the change.
    void ActivateView(CView* pNew);

    QMdiArea* m_pArea = nullptr;
    int m_nOpening = 0;
    std::vector<std::unique_ptr<CMultiDocTemplate>> m_Templates;
    QList<CDocument*> m_Documents;
    // Every window made here until its destructor runs.
    QList<CMDIChildWnd*> m_Frames;
    CRecentFileList m_RecentFiles;
    FileChooser m_ChooseOpen;
    FileChooser m_ChooseSave;
    CView* m_pLastActiveView = nullptr;
};
