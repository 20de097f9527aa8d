#pragma once
// One observer of every document's life, for a service that keeps something per document (the
// automatic copies of the recovery folder): it hears when a document was saved to its file and
// when a document is destroyed, whatever window, command or close order led there. Calls come on
// the thread that saves or destroys the document.

#include <QString>

class CDocument;

class IDocumentObserver {
public:
    virtual ~IDocumentObserver() = default;
    // The document's contents reached that file completely.
    virtual void OnDocumentSaved(CDocument* document, const QString& pathName) = 0;
    // The document is being destroyed; only its address may be used.
    virtual void OnDocumentDestroyed(CDocument* document) = 0;
};

// Installs the observer (not owned); null removes it.
void SetDocumentObserver(IDocumentObserver* observer);
IDocumentObserver* DocumentObserver();
