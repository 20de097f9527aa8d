/*
 * Reads up to four values from the "Options" section of an ini file, each replacing its field only
 * when it is not empty. Together, two of those fields form the add-ins' settings path.
 */
#include "shell/OEMSettings.h"

#include "platform/ini/PrivateProfile.h"

#include <QFileInfo>

namespace {

// A buffer of 255 characters: at most 254 of them are text.
constexpr DWORD kValueBuffer = 255;

QString ReadOption(const QString& key, const QString& path)
{
    // A missing key reads as the empty default, so the caller's field keeps its value.
    return GetPrivateProfileString(QStringLiteral("Options"), key, QString(), kValueBuffer, path);
}

} // namespace

bool COEMSettings::Read(const QString& path)
{
    // A directory or a missing path counts as no file: found goes false.
    if (!QFileInfo(path).isFile()) {
        found = false;
        return false;
    }
    found = true;
    if (QString value = ReadOption(QStringLiteral("AppTitle"), path); !value.isEmpty())
        AppTitle = value;
    if (QString value = ReadOption(QStringLiteral("OEMResDLL"), path); !value.isEmpty())
        OEMResDLL = value;
    if (QString value = ReadOption(QStringLiteral("ComponentCategory"), path); !value.isEmpty())
        ComponentCategory = value;
    if (QString value = ReadOption(QStringLiteral("OEMRegistryKey"), path); !value.isEmpty())
        OEMRegistryKey = value;
    return true;
}

QString COEMSettings::AddinSettingsKey() const
{
    return QStringLiteral("Software\\%1\\%2\\Settings").arg(OEMRegistryKey, AppTitle);
}
