// The add-ins' customUI reader over any text: whatever it reads, the records
// it makes are whole (every record has its item list, only controls of the
// three kinds are made).

#include "automation/MainApplication.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvfuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CAddinInfo info;
    CMainApplication::ParseAddinXML(QString::fromUtf8(tvfuzz::Bytes(data, size)), info);
    for (const CRibbonAddinCommandInfo& record : info.m_arrRibbonCommands) {
        if (!record.m_pItemList)
            std::abort();
        if (record.m_nControlType != 1 && record.m_nControlType != 3 && record.m_nControlType != 4)
            std::abort();
        if (record.m_nControlType != 4 && !record.m_pItemList->empty())
            std::abort();
    }
    return 0;
}
