#pragma once
// A clean start for tests that run the whole application.

#include "platform/registry/AppProfile.h"

namespace tvtest {

// The application's profile under the program's own key, with everything an
// earlier test wrote there deleted.
inline CAppProfile& EmptyAppProfile()
{
    CAppProfile& profile = AfxGetAppProfile();
    profile.SetRegistryKey(QStringLiteral("Halvory"));
    profile.SetProfileName(QStringLiteral("Tarvelin"));
    profile.DeleteAppKey();
    return profile;
}

} // namespace tvtest
