// The document loader: any bytes load or fail with a message, never crash or
// hang; a document that loaded is written back, and that file loads and
// writes again to the very same bytes.

#include "core/TarvelinDoc.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstdlib>

namespace {

// False when the data did not load completely.
bool Load(CTarvelinDoc& doc, QByteArray bytes)
{
    CArchive ar(&bytes, CArchive::load, QStringLiteral("fuzz.tvl"));
    doc.Serialize(ar);
    return !ar.IsFailed();
}

QByteArray Store(CTarvelinDoc& doc)
{
    QByteArray out;
    CArchive ar(&out, CArchive::store, QStringLiteral("fuzz.tvl"));
    doc.Serialize(ar);
    ar.Flush();
    if (ar.IsFailed())
        std::abort();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvfuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CTarvelinDoc doc;
    if (!Load(doc, tvfuzz::Bytes(data, size)))
        return 0;
    const QByteArray written = Store(doc);
    CTarvelinDoc again;
    if (!Load(again, written) || Store(again) != written)
        std::abort();
    return 0;
}
