#pragma once
// Test classes made creatable by ProgID: the class in the process's class
// table and its ProgID in the classes hive.

#include "platform/com/Com.h"
#include "platform/registry/RegKey.h"

namespace tvtest {

// Points the ProgID at the class in the classes hive.
inline void RegisterProgID(const QString& progId, const CLSID& clsid)
{
    CRegKey key;
    key.Create(HKEY_CLASSES_ROOT, progId + QStringLiteral("\\CLSID"));
    key.SetStringValue(QString(), GuidToString(clsid));
}

// Puts the class T into the class table (once for the process) and its
// ProgID into the classes hive.
template <class T>
void RegisterTestClass(const QString& progId, const CLSID& clsid)
{
    static bool done = false;
    if (!done) {
        DWORD cookie = 0;
        ComRegisterClass<T>(CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
        done = true;
    }
    RegisterProgID(progId, clsid);
}

} // namespace tvtest
