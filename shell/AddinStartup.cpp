/*
 * Holds the installed add-in start-up, defaulting to a do-nothing instance.
 */
#include "shell/AddinStartup.h"

namespace {

IAddinStartup g_NoAddins;
IAddinStartup* g_pStartup = &g_NoAddins;

} // namespace

IAddinStartup& AddinStartup()
{
    return *g_pStartup;
}

void SetAddinStartup(IAddinStartup* startup)
{
    // Null resets to the default.
    g_pStartup = startup ? startup : &g_NoAddins;
}
