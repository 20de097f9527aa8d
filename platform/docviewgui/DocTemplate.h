#pragma once
// A multi-document template: what a document of one type is made of (the
// document class, its window and its view) and the texts that describe the
// type, one string split at '\n' as the class library keeps them:
//   window title \n document name \n file-new name \n filter name \n
//   filter extension \n registry type id \n registry type name

#include <QString>
#include <QStringList>

#include <functional>

class CDocument;
class CMDIChildWnd;
class CView;
class CDocManager;
class QWidget;

class CMultiDocTemplate {
public:
    enum DocStringIndex {
        windowTitle,
        docName,
        fileNewName,
        filterName,
        filterExt,
        regFileTypeId,
        regFileTypeName,
    };

    using DocumentFactory = std::function<CDocument*()>;
    // Makes the view of a document; the widget is parented by the window later.
    using ViewFactory = std::function<CView*(CDocument*)>;
    // Makes the document window (the default makes a plain CMDIChildWnd).
    using FrameFactory = std::function<CMDIChildWnd*(CDocManager&, CDocument*)>;

    CMultiDocTemplate(const QString& docStrings, DocumentFactory makeDocument, ViewFactory makeView,
                      FrameFactory makeFrame = {});

    QString GetDocString(DocStringIndex index) const;

    CDocument* CreateNewDocument() const;
    CView* CreateView(CDocument* pDocument) const;
    CMDIChildWnd* CreateFrame(CDocManager& manager, CDocument* pDocument) const;

    // "Tarvelin1", "Tarvelin2", ...: the title of the next untitled document.
    QString NextUntitledTitle();
    // A document comes back with an untitled title of an earlier run ("Tarvelin2"): the next
    // untitled title goes past it, so no two windows share a title.
    void NoteUntitledTitle(const QString& title);

private:
    QStringList m_DocStrings;
    DocumentFactory m_MakeDocument;
    ViewFactory m_MakeView;
    FrameFactory m_MakeFrame;
    int m_nUntitledCount = 0;
};
