/*
 * Holds the installed output host in an atomic pointer; callers get a headless default until one
 * is set.
 */
#include "core/SimulationOutputHost.h"

#include <atomic>

namespace {
ISimulationOutputHost g_Headless;
std::atomic<ISimulationOutputHost*> g_Host{nullptr};
} // namespace

ISimulationOutputHost& SimulationOutputHost()
{
    ISimulationOutputHost* host = g_Host.load();
    return host ? *host : g_Headless;
}

// Passing nullptr sends callers back to the headless default.
void SetSimulationOutputHost(ISimulationOutputHost* host) { g_Host.store(host); }
