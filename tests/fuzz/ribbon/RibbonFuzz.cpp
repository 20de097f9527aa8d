// The ribbon description reader: any text fills a ribbon bar or is refused,
// without a crash or a hang.

#include "platform/ribbon/RibbonBar.h"
#include "platform/ribbon/RibbonDescription.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvfuzz::Init(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMFCRibbonBar bar;
    QString error;
    CRibbonDescription::LoadFromText(&bar, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), &error);
    return 0;
}
