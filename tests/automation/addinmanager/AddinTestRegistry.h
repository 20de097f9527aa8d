#pragma once
// Registers the test add-ins (tests/automation/addinmanager/testaddin) in the
// classes hive under the add-in category, and reads their journal.

#include "platform/com/ComBase.h"
#include "platform/registry/RegKey.h"

#include <QStringList>
#include <QThread>

#include <dlfcn.h>

namespace tvtest {

// Class ids of the test add-in library: number n (session order follows it),
// behaviour b (0 recording, 1 failing Initialize, 2 throwing Initialize,
// 3 IAddin only, 4 refused class, 5 throwing events, 6 failing events, 7 ending the
// process in Initialize, 8 crashing while it is made).
inline CLSID TestAddinClass(int n, int behaviour = 0)
{
    CLSID clsid{};
    GuidFromString(QStringLiteral("{7A1D%1-0000-4000-8000-0000000000%2}")
                       .arg(n, 4, 16, QLatin1Char('0'))
                       .arg(behaviour, 2, 16, QLatin1Char('0')),
                   clsid);
    return clsid;
}

inline void RegisterAddinClass(REFCLSID clsid, const QString& path,
                               const QString& category = QStringLiteral("{66EBC8D5-A4D0-48C4-978B-55D1B34E157B}"))
{
    CRegistryBatch batch;
    CRegKey key;
    key.Create(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\") + GuidToString(clsid));
    key.SetKeyValue(QStringLiteral("InprocServer32"), path);
    CRegKey cat;
    cat.Create(key, QStringLiteral("Implemented Categories\\") + category);
}

inline void ClearAddinClasses()
{
    RegDeleteTreeW(HKEY_CLASSES_ROOT, QStringLiteral("CLSID"));
}

inline QStringList TestAddinJournal()
{
    QStringList out;
    if (void* lib = dlopen(TV_TEST_ADDIN_PATH, RTLD_NOW | RTLD_NOLOAD)) {
        if (auto fn = reinterpret_cast<void (*)(QStringList*)>(dlsym(lib, "TestAddinJournal")))
            fn(&out);
        dlclose(lib);
    }
    return out;
}

// The journal without the window-procedure events, which every message of a
// shown window brings.
inline QStringList TestAddinEvents()
{
    QStringList out = TestAddinJournal();
    out.removeIf([](const QString& line) { return line.contains(QStringLiteral("WndProc ")); });
    return out;
}

inline void ClearTestAddinJournal()
{
    if (void* lib = dlopen(TV_TEST_ADDIN_PATH, RTLD_NOW | RTLD_NOLOAD)) {
        if (auto fn = reinterpret_cast<void (*)(QThread*)>(dlsym(lib, "TestAddinClearJournal")))
            fn(QThread::currentThread());
        dlclose(lib);
    }
}

} // namespace tvtest
