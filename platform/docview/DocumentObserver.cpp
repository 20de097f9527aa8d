#include "platform/docview/DocumentObserver.h"

namespace {
IDocumentObserver* g_pObserver = nullptr;
}

void SetDocumentObserver(IDocumentObserver* observer) { g_pObserver = observer; }

IDocumentObserver* DocumentObserver() { return g_pObserver; }
