/*
 * Keeps the installed host in an atomic pointer, so ViewHost always returns a usable reference.
 */
#include "core/view/ViewHost.h"

#include "platform/ribbon/CommandIds.h"
#include "platform/ribbon/RibbonElements.h"

#include <atomic>

namespace {
IViewHost g_NullHost;
std::atomic<IViewHost*> g_Host{nullptr};
} // namespace

IViewHost& ViewHost()
{
    IViewHost* host = g_Host.load();
    return host ? *host : g_NullHost;
}

void SetViewHost(IViewHost* host) { g_Host.store(host); }

CMFCRibbonComboBox* ExperimentCombo()
{
    // Null when the host finds no element with that id or the element is not a combo box.
    return dynamic_cast<CMFCRibbonComboBox*>(ViewHost().FindRibbonElement(ID_COMBO_SELECT_EXPERIMENT));
}
