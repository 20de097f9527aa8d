#include "platform/com/BStr.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {
std::atomic<long> g_liveStrings{0};

// Layout: [uint32 byte length][characters][two zero bytes]. The prefix sits
// right before the string, which therefore stays 4-byte aligned.
constexpr std::size_t kPrefix = 4;

BSTR AllocBytes(const void* src, std::size_t bytes)
{
    if (bytes > 0x7FFFFFF0u)
        return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + bytes + 2 + 1));
    if (!block)
        return nullptr;
    const std::uint32_t len = static_cast<std::uint32_t>(bytes);
    std::memcpy(block, &len, kPrefix);
    if (src)
        std::memcpy(block + kPrefix, src, bytes);
    else
        std::memset(block + kPrefix, 0, bytes);
    // Two zero bytes end the text (three, so an odd byte length still ends in a zero character).
    block[kPrefix + bytes] = 0;
    block[kPrefix + bytes + 1] = 0;
    block[kPrefix + bytes + 2] = 0;
    ++g_liveStrings;
    return reinterpret_cast<BSTR>(block + kPrefix);
}

std::uint32_t ByteLength(BSTR s)
{
    std::uint32_t len = 0;
    std::memcpy(&len, reinterpret_cast<const unsigned char*>(s) - kPrefix, kPrefix);
    return len;
}
} // namespace

BSTR SysAllocString(const OLECHAR* psz)
{
    if (!psz)
        return nullptr;
    std::size_t n = 0;
    while (psz[n])
        ++n;
    return AllocBytes(psz, n * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(const OLECHAR* pch, UINT cch)
{
    return AllocBytes(pch, std::size_t(cch) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(const char* psz, UINT len)
{
    return AllocBytes(psz, len);
}

int SysReAllocString(BSTR* pbstr, const OLECHAR* psz)
{
    if (!pbstr)
        return FALSE;
    BSTR n = SysAllocString(psz);
    if (!n && psz)
        return FALSE;
    SysFreeString(*pbstr);
    *pbstr = n;
    return TRUE;
}

int SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT cch)
{
    if (!pbstr)
        return FALSE;
    BSTR n = SysAllocStringLen(psz, cch);
    if (!n)
        return FALSE;
    SysFreeString(*pbstr);
    *pbstr = n;
    return TRUE;
}

void SysFreeString(BSTR bstr)
{
    if (!bstr)
        return;
    --g_liveStrings;
    std::free(reinterpret_cast<unsigned char*>(bstr) - kPrefix);
}

UINT SysStringLen(BSTR bstr)
{
    return bstr ? ByteLength(bstr) / sizeof(OLECHAR) : 0;
}

UINT SysStringByteLen(BSTR bstr)
{
    return bstr ? ByteLength(bstr) : 0;
}

long SysLiveStringCount()
{
    return g_liveStrings.load();
}

BSTR BstrFromQString(const QString& text)
{
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()), static_cast<UINT>(text.size()));
}

QString QStringFromBstr(const OLECHAR* bstr)
{
    if (!bstr)
        return QString();
    return QString(reinterpret_cast<const QChar*>(bstr),
                   static_cast<qsizetype>(SysStringLen(const_cast<BSTR>(bstr))));
}
