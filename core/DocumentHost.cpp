/*
 * Keeps the installed host in an atomic pointer; DocumentHost returns a do-nothing host while it
 * is null.
 */
#include "core/DocumentHost.h"

#include <atomic>

namespace {

IDocumentHost g_NullHost;
std::atomic<IDocumentHost*> g_Host{nullptr};

} // namespace

IDocumentHost& DocumentHost()
{
    IDocumentHost* host = g_Host.load();
    return host ? *host : g_NullHost;
}

void SetDocumentHost(IDocumentHost* host) { g_Host.store(host); }
