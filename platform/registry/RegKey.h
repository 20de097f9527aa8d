#pragma once
// The registry: three hives of keys holding a default value and named values
// (strings, 32/64-bit integers, binary), persisted in files under the XDG base
// directories:
//   HKEY_CURRENT_USER   $XDG_CONFIG_HOME/tarvelin/registry/user.reg
//   HKEY_CLASSES_ROOT   $XDG_DATA_HOME/tarvelin/registry/classes.reg
//   HKEY_LOCAL_MACHINE  $XDG_DATA_HOME/tarvelin/registry/machine.reg
// "Software\Classes" below HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER is the
// classes hive itself, as on the system the program was designed for.
// Key and value names compare without regard to case and keep the case they
// were created with; subkeys enumerate in name order. Paths use "\" and
// ignore empty segments ("Settings\Addin Manager\" = "Settings\Addin Manager").
//
// Every change is written at once (temporary file renamed over the old one,
// under a lock file shared with other processes); a hive changed on disk by
// another process is read again before the next access. Of a damaged file
// every readable line is kept (damaged lines are skipped), and the file is
// copied aside (<file>.damaged, then .damaged.1 ...) before anything is
// written over it. Use CRegistryBatch around many changes
// to write each hive once.

#include "platform/com/ComBase.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

struct HKEY__;
using HKEY = HKEY__*;
using REGSAM = DWORD;

// The predefined roots.
inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u));

// Access masks are accepted for the callers' sake; every open key may read and write.
enum : REGSAM {
    KEY_QUERY_VALUE = 0x0001,
    KEY_SET_VALUE = 0x0002,
    KEY_CREATE_SUB_KEY = 0x0004,
    KEY_ENUMERATE_SUB_KEYS = 0x0008,
    KEY_WOW64_64KEY = 0x0100,
    KEY_WOW64_32KEY = 0x0200,
    KEY_READ = 0x20019,
    KEY_WRITE = 0x20006,
    KEY_ALL_ACCESS = 0xF003F,
};

enum : DWORD {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_MULTI_SZ = 7,
    REG_QWORD = 11,
};

enum : DWORD { REG_CREATED_NEW_KEY = 1, REG_OPENED_EXISTING_KEY = 2 };

// Results (Win32 error codes).
enum : LONG {
    ERROR_SUCCESS = 0,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_HANDLE = 6,
    ERROR_INVALID_DATA = 13,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_MORE_DATA = 234,
    ERROR_NO_MORE_ITEMS = 259,
    ERROR_BADDB = 1009,
    ERROR_CANTWRITE = 1013,
    ERROR_KEY_DELETED = 1018,
};

// Win32-shaped key operations. Handles from Create/Open must be closed.
LONG RegCreateKeyExW(HKEY hKey, const QString& subKey, REGSAM samDesired, HKEY* phkResult, DWORD* disposition = nullptr);
LONG RegCreateKeyW(HKEY hKey, const QString& subKey, HKEY* phkResult);
LONG RegOpenKeyExW(HKEY hKey, const QString& subKey, DWORD options, REGSAM samDesired, HKEY* phkResult);
LONG RegOpenKeyW(HKEY hKey, const QString& subKey, HKEY* phkResult);
LONG RegCloseKey(HKEY hKey);
// Subkey names in order; ERROR_NO_MORE_ITEMS past the last. cchName (if not 0)
// is the caller's buffer size in characters including the zero: a longer name
// gives ERROR_MORE_DATA.
LONG RegEnumKeyW(HKEY hKey, DWORD index, QString* name, DWORD cchName = 0);
// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED otherwise).
LONG RegDeleteKeyW(HKEY hKey, const QString& subKey);
// Deletes the subkey with everything below it; an empty subKey empties hKey.
LONG RegDeleteTreeW(HKEY hKey, const QString& subKey);
LONG RegDeleteValueW(HKEY hKey, const QString& valueName);

// One value as stored.
struct RegValue {
    DWORD type = REG_NONE;
    QString text;          // REG_SZ, REG_EXPAND_SZ
    QStringList texts;     // REG_MULTI_SZ
    ULONGLONG number = 0;  // REG_DWORD, REG_QWORD
    QByteArray bytes;      // REG_BINARY, REG_NONE
};
LONG RegQueryValueExW(HKEY hKey, const QString& valueName, RegValue* value);
LONG RegSetValueExW(HKEY hKey, const QString& valueName, const RegValue& value);

// An open key (the class library's CRegKey). An empty value name is the default value.
class CRegKey {
public:
    HKEY m_hKey = nullptr;

    CRegKey() = default;
    explicit CRegKey(HKEY hKey) : m_hKey(hKey) {}
    CRegKey(CRegKey&& other) noexcept : m_hKey(other.m_hKey) { other.m_hKey = nullptr; }
    CRegKey(const CRegKey&) = delete;
    CRegKey& operator=(const CRegKey&) = delete;
    ~CRegKey() { Close(); }
    operator HKEY() const { return m_hKey; }

    // Opens parent\path, creating the missing keys.
    LONG Create(HKEY parent, const QString& path, REGSAM samDesired = KEY_ALL_ACCESS, DWORD* disposition = nullptr);
    // Opens an existing key; ERROR_FILE_NOT_FOUND when missing.
    LONG Open(HKEY parent, const QString& path, REGSAM samDesired = KEY_READ | KEY_WRITE);
    LONG Close();

    // ERROR_FILE_NOT_FOUND when missing; ERROR_INVALID_DATA when of another type.
    LONG QueryStringValue(const QString& name, QString& value) const;       // REG_SZ or REG_EXPAND_SZ
    LONG QueryDWORDValue(const QString& name, DWORD& value) const;
    LONG QueryQWORDValue(const QString& name, ULONGLONG& value) const;
    LONG QueryBinaryValue(const QString& name, QByteArray& value) const;
    LONG QueryMultiStringValue(const QString& name, QStringList& value) const;
    LONG QueryValue(const QString& name, RegValue& value) const;
    LONG SetStringValue(const QString& name, const QString& value, DWORD type = REG_SZ);
    LONG SetDWORDValue(const QString& name, DWORD value);
    LONG SetQWORDValue(const QString& name, ULONGLONG value);
    LONG SetBinaryValue(const QString& name, const QByteArray& value);
    LONG SetMultiStringValue(const QString& name, const QStringList& value);
    LONG SetValue(const QString& name, const RegValue& value);
    // Writes the default value of the subkey `keyName` (created when missing).
    LONG SetKeyValue(const QString& keyName, const QString& value, const QString& valueName = QString());
    LONG DeleteValue(const QString& name);

    LONG DeleteSubKey(const QString& name);      // only a key without subkeys
    LONG RecurseDeleteKey(const QString& name);  // the subkey and everything below it
    LONG EnumKey(DWORD index, QString& name) const;
    LONG EnumValue(DWORD index, QString& name) const;  // values in creation order; "" = default
    QStringList SubKeyNames() const;
    QStringList ValueNames() const;
    bool HasValue(const QString& name) const;
};

// Writes each hive once at the end instead of after every change, and keeps
// other processes' writers out meanwhile. Nests; per thread.
class CRegistryBatch {
public:
    CRegistryBatch();
    ~CRegistryBatch();
    CRegistryBatch(const CRegistryBatch&) = delete;
    CRegistryBatch& operator=(const CRegistryBatch&) = delete;
};

// The file that holds a root's hive (see above); empty for other handles.
QString RegistryHiveFile(HKEY root);
// Whether the root's hive file is refused: something other than a regular file stands at its
// path, a file too large to be one the program wrote, or one that can't be read. The hive then
// reads as empty and is never written, so nothing is written into or over that file.
bool RegistryHiveRefused(HKEY root);
// Where the root's hive file was copied aside because it was damaged (the hive then holds what
// could be read of it), told once: empty after that, and when no damaged file was read.
QString RegistryTakeDamagedCopy(HKEY root);
// Forgets every cached hive so that the next access reads the files named by
// the current environment (tests that move XDG folders).
void RegistryResetCache();
