/*
 * Keeps the installed add-in sink in an atomic pointer; AddinEvents falls back to a do-nothing
 * sink while none is set.
 */
#include "core/AddinEventSink.h"

#include <atomic>

namespace {
IAddinEventSink g_NullSink;
std::atomic<IAddinEventSink*> g_Sink{nullptr};
} // namespace

IAddinEventSink& AddinEvents()
{
    IAddinEventSink* sink = g_Sink.load();
    return sink ? *sink : g_NullSink;
}

void SetAddinEventSink(IAddinEventSink* sink) { g_Sink.store(sink); }
