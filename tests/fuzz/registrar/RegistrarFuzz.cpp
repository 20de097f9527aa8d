// Registrar scripts: any text registers and unregisters without a crash or a
// hang, in a classes hive of its own that starts empty for every input.

#include "platform/registrar/Registrar.h"
#include "platform/registry/RegistryStore.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QFile>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvfuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (tvreg::HiveId hive : {tvreg::HiveId::Classes, tvreg::HiveId::User, tvreg::HiveId::Machine})
        QFile::remove(tvreg::HiveFile(hive));
    tvreg::ResetCache();

    CRegistrar registrar;
    registrar.AddReplacement(QStringLiteral("MODULE"), QStringLiteral("\"/usr/bin/tarvelin\""));
    registrar.AddReplacement(QStringLiteral("MODULE_RAW"), QStringLiteral("/usr/bin/tarvelin"));
    registrar.AddReplacement(QStringLiteral("APPID"), QStringLiteral("{38379857-2986-4CD5-B26F-C2FED468D342}"));
    const QString script = QString::fromUtf8(tvfuzz::Bytes(data, size));
    if (SUCCEEDED(registrar.Register(script)))
        registrar.Unregister(script);
    return 0;
}
