/*
 * Converts GUIDs to and from their braced text and backs task memory with the C heap.
 */
#include "platform/com/ComBase.h"

#include <cstdlib>

QString GuidToString(const GUID& g)
{
    // %X pads each field with zeros in upper case, so Data1 0x1A becomes 0000001A.
    return QString::asprintf("{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                             g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                             g.Data4[7]);
}

namespace {
int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

bool ParseHex(QStringView s, int from, int count, std::uint64_t& out)
{
    std::uint64_t v = 0;
    for (int i = 0; i < count; ++i) {
        const int d = HexValue(s[from + i]);
        if (d < 0)
            return false;
        v = v * 16 + static_cast<std::uint64_t>(d);
    }
    out = v;
    return true;
}
} // namespace

// Between the fixed brace and dash positions, the hex runs start at 1 (8 digits), 10 (4), 15 (4),
// 20 (two bytes) and 25 (six bytes).
bool GuidFromString(QStringView s, GUID& out)
{
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    if (s.size() != 38 || s[0] != u'{' || s[37] != u'}' || s[9] != u'-' || s[14] != u'-' || s[19] != u'-'
        || s[24] != u'-')
        return false;
    GUID g{};
    std::uint64_t v = 0;
    if (!ParseHex(s, 1, 8, v))
        return false;
    g.Data1 = static_cast<std::uint32_t>(v);
    if (!ParseHex(s, 10, 4, v))
        return false;
    g.Data2 = static_cast<std::uint16_t>(v);
    if (!ParseHex(s, 15, 4, v))
        return false;
    g.Data3 = static_cast<std::uint16_t>(v);
    // Data4 is split into 2 + 6 bytes around the fourth dash, as in the text form.
    for (int i = 0; i < 2; ++i) {
        if (!ParseHex(s, 20 + 2 * i, 2, v))
            return false;
        g.Data4[i] = static_cast<std::uint8_t>(v);
    }
    for (int i = 0; i < 6; ++i) {
        if (!ParseHex(s, 25 + 2 * i, 2, v))
            return false;
        g.Data4[2 + i] = static_cast<std::uint8_t>(v);
    }
    out = g;
    return true;
}

LPVOID CoTaskMemAlloc(std::size_t cb)
{
    // A zero-byte request gets one byte, so a successful call yields a non-null block that
    // CoTaskMemFree can release.
    return std::malloc(cb ? cb : 1);
}

void CoTaskMemFree(LPVOID pv)
{
    std::free(pv);
}
