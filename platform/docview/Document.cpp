#include "platform/docview/Document.h"

#include "platform/docview/DocumentObserver.h"

#include "platform/msgbox/MessageBoxService.h"
#include "platform/savefile/RegularFile.h"
#include "platform/savefile/SaveFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

IMPLEMENT_DYNAMIC(CDocument, CObject)

CDocument::CDocument() = default;

CDocument::~CDocument()
{
    if (IDocumentObserver* observer = DocumentObserver())
        observer->OnDocumentDestroyed(this);
}

void CDocument::SetPathName(const QString& pathName)
{
    m_strPathName = pathName;
    SetTitle(QFileInfo(pathName).fileName());
}

void CDocument::SetTitle(const QString& title) { m_strTitle = title; }

void CDocument::DeleteContents() {}

bool CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnOpenDocument(const QString& pathName)
{
    m_bLoadDamaged = false;
    // Only a regular file within the bound: a FIFO would hold the program and a kernel file
    // such as /proc/self/pagemap would take its memory.
    QByteArray bytes;
    const RegularFileResult read = ReadRegularFile(pathName, kMaxDocumentBytes, &bytes);
    if (read == RegularFileResult::Refused) {
        // Something other than a document file: the failure names it.
        const CArchiveException e(CArchiveException::genericException, pathName);
        ReportSaveLoadException(pathName, &e, false);
        return false;
    }
    if (read != RegularFileResult::Read) {
        ReportSaveLoadException(pathName, nullptr, false);
        return false;
    }
    DeleteContents();
    SetModifiedFlag(true); // dirty while the data come in
    try {
        // The archive is parsed from memory.
        if (!bytes.isEmpty()) {
            CArchive ar(&bytes, CArchive::load, pathName);
            Serialize(ar);
            // Serialize caught and showed the failure itself and keeps what was read.
            m_bLoadDamaged = ar.IsFailed();
        }
    } catch (const CException& e) {
        DeleteContents();
        ReportSaveLoadException(pathName, &e, false);
        return false;
    } catch (...) {
        DeleteContents();
        ReportSaveLoadException(pathName, nullptr, false);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnSaveDocument(const QString& pathName)
{
    // The archive is built in memory and handed to the disk in one piece, through a temporary
    // file beside the target that replaces it only once every byte is written and synced; any
    // failure before that leaves the old file untouched.
    CSaveFile file(pathName);
    if (!file.Open()) {
        ReportSaveLoadException(pathName, nullptr, true);
        return false;
    }
    QByteArray bytes;
    // A document saved again is usually about as large as before: one allocation.
    bytes.reserve(qsizetype(std::min<qint64>(QFileInfo(pathName).size(), qint64(1) << 30)) + 4096);
    try {
        CArchive ar(&bytes, CArchive::store, pathName);
        Serialize(ar);
        if (ar.IsFailed()) {
            // Serialize caught and showed the failure itself.
            file.Discard();
            return false;
        }
        ar.Flush();
    } catch (const CException& e) {
        file.Discard();
        ReportSaveLoadException(pathName, &e, true);
        return false;
    } catch (...) {
        file.Discard();
        ReportSaveLoadException(pathName, nullptr, true);
        return false;
    }
    if (!file.Commit(bytes)) {
        ReportSaveLoadException(pathName, nullptr, true);
        return false;
    }
    SetModifiedFlag(false);
    if (IDocumentObserver* observer = DocumentObserver())
        observer->OnDocumentSaved(this, pathName);
    return true;
}

void CDocument::OnCloseDocument()
{
    DeleteContents();
    if (m_CloseHandler) {
        // The handler may delete this document: take it off the object first.
        auto handler = std::move(m_CloseHandler);
        m_CloseHandler = nullptr;
        handler(this);
    }
}

bool CDocument::OpenFrom(const QString& pathName)
{
    if (!OnOpenDocument(pathName))
        return false;
    if (m_bLoadDamaged) {
        // What was read of a damaged file stays open under the file's name but without its
        // path: a Save then asks where to, rather than replacing the file with less than it held.
        m_strPathName.clear();
        SetTitle(QFileInfo(pathName).fileName());
    } else {
        SetPathName(pathName);
    }
    return true;
}

bool CDocument::SaveTo(const QString& pathName)
{
    if (!OnSaveDocument(pathName))
        return false;
    SetPathName(pathName);
    return true;
}

void CDocument::ReportSaveLoadException(const QString&, const CException* e, bool saving)
{
    QString text;
    if (e)
        text = e->GetErrorMessage().left(255);
    if (text.isEmpty())
        text = saving ? QStringLiteral("Failed to save document.") : QStringLiteral("Failed to open document.");
    AfxMessageBox(text, MB_ICONEXCLAMATION);
}
