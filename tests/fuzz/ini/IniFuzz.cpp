// The private profile reader over any file content: the keys the program
// reads from OEM.ini, a missing one, and integers.

#include "platform/ini/PrivateProfile.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QFile>

#include <cstdlib>

namespace {
QString g_path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvfuzz::Init();
    g_path = tvfuzz::TempRoot() + QStringLiteral("/OEM.ini");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        QFile f(g_path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    for (const char* key : {"AppTitle", "OEMResDLL", "ComponentCategory", "OEMRegistryKey", "Missing"}) {
        const QString v = GetPrivateProfileString(QStringLiteral("Options"), QString::fromLatin1(key),
                                                  QStringLiteral("dflt  "), 255, g_path);
        if (v.size() > 254)
            std::abort();
    }
    GetPrivateProfileInt(QStringLiteral("Options"), QStringLiteral("Count"), 7, g_path);
    return 0;
}
