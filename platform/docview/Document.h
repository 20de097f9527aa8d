#pragma once
// CDocument: the headless document of the document/view layer. It keeps the path name, the title
// and the modified flag, and carries out the file steps around a derived class's Serialize:
//
//   OnNewDocument        empties the contents and the path name, clears the modified flag.
//   OnOpenDocument(p)    reads p into memory and loads it through Serialize only when the file
//                        is not empty (an empty file leaves the document as constructed). Only
//                        a regular file of at most kMaxDocumentBytes is read.
//   OnSaveDocument(p)    stores through Serialize into memory, writes that to a temporary file in
//                        p's folder and renames it over p once it is complete on disk, so a
//                        failed save (a full disk, a failed sync) leaves the old file as it was.
//   OnCloseDocument      empties the contents and hands the document to the close handler,
//                        which destroys its windows and the document itself.
//
// As with the class library, the caller (the document template, the file commands) sets the path
// name after a successful open or save: OpenFrom and SaveTo do both in one call (a file whose
// archive fails part-way opens with what was read, but without its path). Failures that
// escape Serialize are shown in a message box with the failure's own text.

#include "platform/archive/Archive.h"

#include <QString>

#include <functional>

class CDocument : public CObject {
    DECLARE_DYNAMIC(CDocument)

public:
    CDocument();
    ~CDocument() override;

    const QString& GetPathName() const { return m_strPathName; }
    // Sets the path and the title (the file name with its extension).
    virtual void SetPathName(const QString& pathName);
    const QString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const QString& title);

    virtual bool IsModified() const { return m_bModified; }
    virtual void SetModifiedFlag(bool modified = true) { m_bModified = modified; }

    // Releases the document's data (called before loading and on close). Default: nothing.
    virtual void DeleteContents();

    // The file steps; true on success.
    virtual bool OnNewDocument();
    virtual bool OnOpenDocument(const QString& pathName);
    virtual bool OnSaveDocument(const QString& pathName);
    virtual void OnCloseDocument();

    // Far above any real document; a larger file is not opened.
    static constexpr qint64 kMaxDocumentBytes = qint64(256) << 20;

    // OnOpenDocument / OnSaveDocument, then SetPathName on success. A file whose archive failed
    // part-way keeps no path (its title is the file's name), so that a Save asks for a name
    // rather than replacing the damaged original with what could be read of it.
    bool OpenFrom(const QString& pathName);
    // Whether the last OnOpenDocument read a damaged archive (it kept what was read).
    bool WasLoadDamaged() const { return m_bLoadDamaged; }
    bool SaveTo(const QString& pathName);

    // Called at the end of OnCloseDocument with this document; it may delete the document.
    // Without a handler the document stays alive and belongs to whoever created it.
    void SetCloseHandler(std::function<void(CDocument*)> handler) { m_CloseHandler = std::move(handler); }

protected:
    // Shows a failure of an open or a save: the failure's own text (at most 255 characters), or
    // the generic text of the operation when there is no failure object.
    virtual void ReportSaveLoadException(const QString& pathName, const CException* e, bool saving);

private:
    QString m_strPathName;
    QString m_strTitle;
    bool m_bModified = false;
    bool m_bLoadDamaged = false;
    std::function<void(CDocument*)> m_CloseHandler;
};
