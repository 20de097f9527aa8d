#pragma once
// The application's registry profile with the class library's semantics:
// values live in HKEY_CURRENT_USER under "Software\<registry key>\<profile
// name>\<section>". Integers are stored as REG_DWORD, strings as REG_SZ; a
// value of another type, a missing value or an unreadable key give the
// default. Reading never creates keys.

#include <QByteArray>
#include <QString>

class CAppProfile {
public:
    CAppProfile();

    // The maker key, "Halvory" by default (the class library's SetRegistryKey).
    void SetRegistryKey(const QString& registryKey);
    // The application's name, "Tarvelin" by default.
    void SetProfileName(const QString& profileName);
    QString RegistryKey() const { return m_registryKey; }
    QString ProfileName() const { return m_profileName; }
    // "Software\<registry key>\<profile name>".
    QString AppKeyPath() const;
    // "Software\<registry key>\<profile name>\<section>".
    QString SectionKeyPath(const QString& section) const;

    int GetProfileInt(const QString& section, const QString& entry, int nDefault) const;
    QString GetProfileString(const QString& section, const QString& entry,
                             const QString& defaultValue = QString()) const;
    bool GetProfileBinary(const QString& section, const QString& entry, QByteArray& data) const;
    // Writing creates the section key when missing; false when it can't be written.
    bool WriteProfileInt(const QString& section, const QString& entry, int nValue);
    bool WriteProfileString(const QString& section, const QString& entry, const QString& value);
    bool WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& data);
    // The class library's null-pointer forms of WriteProfileString: delete the
    // value, or the section key (only when it has no subkeys).
    bool DeleteProfileEntry(const QString& section, const QString& entry);
    bool DeleteProfileSection(const QString& section);
    // Removes the application's whole key (unregistering).
    bool DeleteAppKey();

private:
    QString m_registryKey;
    QString m_profileName;
};

// The process's one profile, used wherever the class library's application
// profile is meant (the shell sets the name from "OEM.ini" at start-up).
CAppProfile& AfxGetAppProfile();
