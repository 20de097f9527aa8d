// The hive file reader: any bytes are read without a crash or a hang, and
// what was read is written back in a form that reads again to the same tree.

#include "platform/registry/RegistryStore.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvfuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvreg::Node root;
    tvreg::Parse(tvfuzz::Bytes(data, size), root);
    const QByteArray written = tvreg::Serialize(root);
    tvreg::Node again;
    if (!tvreg::Parse(written, again) || tvreg::Serialize(again) != written)
        std::abort();
    return 0;
}
