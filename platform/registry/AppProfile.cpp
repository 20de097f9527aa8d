#include "platform/registry/AppProfile.h"

#include "platform/registry/RegKey.h"

CAppProfile::CAppProfile()
    : m_registryKey(QStringLiteral("Halvory")), m_profileName(QStringLiteral("Tarvelin"))
{
}

void CAppProfile::SetRegistryKey(const QString& registryKey)
{
    m_registryKey = registryKey;
}

void CAppProfile::SetProfileName(const QString& profileName)
{
    m_profileName = profileName;
}

QString CAppProfile::AppKeyPath() const
{
    return QStringLiteral("Software\\") + m_registryKey + u'\\' + m_profileName;
}

QString CAppProfile::SectionKeyPath(const QString& section) const
{
    return AppKeyPath() + u'\\' + section;
}

int CAppProfile::GetProfileInt(const QString& section, const QString& entry, int nDefault) const
{
    CRegKey key;
    if (key.Open(HKEY_CURRENT_USER, SectionKeyPath(section), KEY_READ) != ERROR_SUCCESS)
        return nDefault;
    DWORD value = 0;
    if (key.QueryDWORDValue(entry, value) != ERROR_SUCCESS)
        return nDefault;
    return static_cast<int>(value);
}

QString CAppProfile::GetProfileString(const QString& section, const QString& entry, const QString& defaultValue) const
{
    CRegKey key;
    if (key.Open(HKEY_CURRENT_USER, SectionKeyPath(section), KEY_READ) != ERROR_SUCCESS)
        return defaultValue;
    QString value;
    if (key.QueryStringValue(entry, value) != ERROR_SUCCESS)
        return defaultValue;
    return value;
}

bool CAppProfile::GetProfileBinary(const QString& section, const QString& entry, QByteArray& data) const
{
    data.clear();
    CRegKey key;
    if (key.Open(HKEY_CURRENT_USER, SectionKeyPath(section), KEY_READ) != ERROR_SUCCESS)
        return false;
    return key.QueryBinaryValue(entry, data) == ERROR_SUCCESS;
}

bool CAppProfile::WriteProfileInt(const QString& section, const QString& entry, int nValue)
{
    CRegKey key;
    if (key.Create(HKEY_CURRENT_USER, SectionKeyPath(section)) != ERROR_SUCCESS)
        return false;
    return key.SetDWORDValue(entry, static_cast<DWORD>(nValue)) == ERROR_SUCCESS;
}

bool CAppProfile::WriteProfileString(const QString& section, const QString& entry, const QString& value)
{
    CRegKey key;
    if (key.Create(HKEY_CURRENT_USER, SectionKeyPath(section)) != ERROR_SUCCESS)
        return false;
    return key.SetStringValue(entry, value) == ERROR_SUCCESS;
}

bool CAppProfile::WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& data)
{
    CRegKey key;
    if (key.Create(HKEY_CURRENT_USER, SectionKeyPath(section)) != ERROR_SUCCESS)
        return false;
    return key.SetBinaryValue(entry, data) == ERROR_SUCCESS;
}

bool CAppProfile::DeleteProfileEntry(const QString& section, const QString& entry)
{
    CRegKey key;
    if (key.Open(HKEY_CURRENT_USER, SectionKeyPath(section)) != ERROR_SUCCESS)
        return false;
    return key.DeleteValue(entry) == ERROR_SUCCESS;
}

bool CAppProfile::DeleteProfileSection(const QString& section)
{
    return RegDeleteKeyW(HKEY_CURRENT_USER, SectionKeyPath(section)) == ERROR_SUCCESS;
}

bool CAppProfile::DeleteAppKey()
{
    const LONG r = RegDeleteTreeW(HKEY_CURRENT_USER, AppKeyPath());
    return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND;
}

CAppProfile& AfxGetAppProfile()
{
    static CAppProfile profile;
    return profile;
}
