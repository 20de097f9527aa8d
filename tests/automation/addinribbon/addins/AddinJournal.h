#pragma once
// What the ribbon test add-ins share: a journal of the calls that reach them,
// read by the tests through the library's exported functions, and switches
// the tests set (a control's state, a failing state query).

#include "automation/sdk/TarvelinAddin.h"

#include <QHash>
#include <QStringList>

#include <mutex>

namespace ribbontest {

inline std::mutex g_Lock;
inline QStringList g_Journal;
inline QHash<QString, int> g_Switches;

inline void Note(const QString& line)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    g_Journal << line;
}

inline int Switch(const QString& name, int otherwise = 0)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return g_Switches.value(name, otherwise);
}

} // namespace ribbontest

#define RIBBON_TEST_ADDIN_EXPORTS                                                                  \
    TV_COM_EXPORT void RibbonTestAddinJournal(QStringList* out)                                    \
    {                                                                                              \
        std::lock_guard<std::mutex> lock(ribbontest::g_Lock);                                      \
        *out = ribbontest::g_Journal;                                                              \
    }                                                                                              \
    TV_COM_EXPORT void RibbonTestAddinSwitch(const QString* name, int value)                       \
    {                                                                                              \
        std::lock_guard<std::mutex> lock(ribbontest::g_Lock);                                      \
        ribbontest::g_Switches[*name] = value;                                                     \
    }
