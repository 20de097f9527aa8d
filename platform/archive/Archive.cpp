#include "platform/archive/Archive.h"

#include <QFileDevice>
#include <QIODevice>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>

namespace {

// Object tags of the format.
constexpr uint16_t kNullTag = 0x0000;
constexpr uint16_t kNewClassTag = 0xFFFF;
constexpr uint16_t kClassTag = 0x8000;
constexpr uint16_t kBigObjectTag = 0x7FFF;
constexpr uint32_t kBigClassTag = 0x80000000u;
constexpr uint32_t kMaxIndex = 0x7FFFFFFEu;

// The longest class name a reader recognises is 63 bytes.
constexpr int kMaxClassName = 64;

// Strings are read in slices of this many bytes, so that a length from a damaged file on a device
// that cannot tell its size only costs memory for data that really arrive.
constexpr qint64 kReadSlice = 64 * 1024;

// Windows-1252, the ANSI code page of the untagged 8-bit string form: 0x80-0x9F differ from Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

struct ClassTable {
    std::mutex lock;
    std::map<std::string, const CRuntimeClass*> byName;
};

ClassTable& Table()
{
    static ClassTable table;
    return table;
}

} // namespace

// ---------------------------------------------------------------------------------------------

const char* CException::what() const noexcept
{
    try {
        m_What = GetErrorMessage().toUtf8();
    } catch (...) {
        return "archive failure";
    }
    return m_What.constData();
}

CArchiveException::CArchiveException(int cause, const QString& fileName)
    : m_cause(cause), m_strFileName(fileName)
{
}

QString CArchiveException::GetErrorMessage() const
{
    QString text;
    switch (m_cause) {
    case endOfFile:
        text = QStringLiteral("Attempted to access %1 past its end.");
        break;
    case badClass:
        text = QStringLiteral("%1 contained an unexpected object.");
        break;
    case badSchema:
        text = QStringLiteral("%1 contains an incorrect schema.");
        break;
    case badIndex:
        text = QStringLiteral("%1 has a bad format.");
        break;
    default:
        text = QStringLiteral("An unknown error occurred while accessing %1.");
        break;
    }
    const QString name = m_strFileName.isEmpty() ? QStringLiteral("an unnamed file") : m_strFileName;
    return text.arg(name);
}

QString CMemoryException::GetErrorMessage() const { return QStringLiteral("Out of memory."); }

void AfxThrowArchiveException(int cause, const QString& fileName) { throw CArchiveException(cause, fileName); }

void AfxThrowMemoryException() { throw CMemoryException(); }

// ---------------------------------------------------------------------------------------------

const CRuntimeClass CObject::classCObject = {"CObject", 0xFFFF, nullptr, nullptr};

void CObject::Serialize(CArchive&) {}

CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const
{
    for (const CRuntimeClass* p = this; p; p = p->m_pBaseClass)
        if (p == pBaseClass)
            return true;
    return false;
}

const CRuntimeClass* CRuntimeClass::FromName(const QByteArray& className)
{
    if (className.size() >= kMaxClassName)
        return nullptr;
    ClassTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.byName.find(std::string(className.constData(), size_t(className.size())));
    return it == t.byName.end() ? nullptr : it->second;
}

void CRuntimeClass::Register(const CRuntimeClass* pClass)
{
    ClassTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.byName[pClass->m_lpszClassName] = pClass;
}

// ---------------------------------------------------------------------------------------------

CArchive::CArchive(QIODevice* device, Mode mode, const QString& fileName)
    : m_Device(device), m_Mode(mode), m_FileName(fileName)
{
    m_LoadIndex.push_back(nullptr);
}

CArchive::CArchive(QByteArray* buffer, Mode mode, const QString& fileName)
    : m_Buffer(buffer), m_Mode(mode), m_FileName(fileName)
{
    if (m_Buffer && m_Mode == load) {
        m_LoadData = m_Buffer->constData();
        m_LoadSize = m_Buffer->size();
    } else if (m_Buffer) {
        m_StoreBuffer = m_Buffer;
    }
    m_LoadIndex.push_back(nullptr);
}

CArchive::~CArchive() = default;

void CArchive::CheckStoring() const
{
    if (m_Mode != store)
        AfxThrowArchiveException(CArchiveException::readOnly, m_FileName);
}

void CArchive::CheckLoading() const
{
    if (m_Mode != load)
        AfxThrowArchiveException(CArchiveException::writeOnly, m_FileName);
}

void CArchive::WriteBytes(const void* data, qint64 size)
{
    CheckStoring();
    if (size <= 0)
        return;
    if (m_Buffer) {
        if (size > std::numeric_limits<qsizetype>::max() - m_Buffer->size())
            AfxThrowMemoryException();
        // Grown in place: cheaper than an append, and the buffer still holds exactly what was written.
        const qsizetype at = m_Buffer->size();
        m_Buffer->resize(at + qsizetype(size));
        std::memcpy(m_Buffer->data() + at, data, size_t(size));
        return;
    }
    if (!m_Device || m_Device->write(static_cast<const char*>(data), size) != size)
        AfxThrowArchiveException(CArchiveException::genericException, m_FileName);
}

void CArchive::ReadBytes(void* data, qint64 size)
{
    if (Read(data, size) != size)
        AfxThrowArchiveException(CArchiveException::endOfFile, m_FileName);
}

void CArchive::Write(const void* data, qint64 size) { WriteBytes(data, size); }

qint64 CArchive::Read(void* data, qint64 size)
{
    CheckLoading();
    if (size <= 0)
        return 0;
    if (m_Buffer) {
        const qint64 n = std::min(size, m_LoadSize - m_BufferPos);
        std::memcpy(data, m_LoadData + m_BufferPos, size_t(n));
        m_BufferPos += n;
        return n;
    }
    if (!m_Device)
        AfxThrowArchiveException(CArchiveException::genericException, m_FileName);
    char* out = static_cast<char*>(data);
    qint64 done = 0;
    while (done < size) {
        const qint64 n = m_Device->read(out + done, size - done);
        if (n < 0)
            AfxThrowArchiveException(CArchiveException::genericException, m_FileName);
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

qint64 CArchive::BytesRemaining() const
{
    if (m_Buffer)
        return m_LoadSize - m_BufferPos;
    if (!m_Device || m_Device->isSequential())
        return -1;
    return std::max<qint64>(0, m_Device->size() - m_Device->pos());
}

void CArchive::RequireAvailable(uint64_t nBytes)
{
    const qint64 left = BytesRemaining();
    if (left >= 0 && nBytes > uint64_t(left))
        AfxThrowArchiveException(CArchiveException::endOfFile, m_FileName);
}

void CArchive::Flush()
{
    if (m_Mode != store || !m_Device)
        return;
    if (auto* file = qobject_cast<QFileDevice*>(m_Device)) {
        if (!file->flush())
            AfxThrowArchiveException(CArchiveException::genericException, m_FileName);
    }
}

// ---------------------------------------------------------------------------------------------
// Strings

CArchive& CArchive::operator<<(const QString& s)
{
    CheckStoring();
    // Unicode tag: a byte 0xFF and the word 0xFFFE.
    WriteLE(uint8_t(0xFF));
    WriteLE(uint16_t(0xFFFE));
    const uint64_t len = uint64_t(s.size());
    if (len < 0xFF) {
        WriteLE(uint8_t(len));
    } else if (len < 0xFFFE) {
        WriteLE(uint8_t(0xFF));
        WriteLE(uint16_t(len));
    } else if (len < 0xFFFFFFFFu) {
        WriteLE(uint8_t(0xFF));
        WriteLE(uint16_t(0xFFFF));
        WriteLE(uint32_t(len));
    } else {
        WriteLE(uint8_t(0xFF));
        WriteLE(uint16_t(0xFFFF));
        WriteLE(uint32_t(0xFFFFFFFFu));
        WriteLE(uint64_t(len));
    }
    if (len == 0)
        return *this;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    WriteBytes(s.constData(), qint64(len) * 2);
#else
    QByteArray bytes(qsizetype(len) * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s.at(i).unicode();
        bytes[2 * i] = char(c & 0xFF);
        bytes[2 * i + 1] = char(c >> 8);
    }
    WriteBytes(bytes.constData(), bytes.size());
#endif
    return *this;
}

void CArchive::TakeText(QString& s, const unsigned char* in, qint64 len)
{
    // A document repeats the same texts in every snapshot (the notes, the add-in settings): a text
    // equal to the one kept in its slot shares its characters, as the copies did before the
    // document was saved; any other text takes one allocation of exactly its length. The slot
    // comes from the length and the first, middle and last eight bytes. A kept text that was
    // shared since the last miss survives the next one, so that a run of texts met only once
    // (snapshot names) cannot push out the ones that repeat.
    const qint64 bytes = 2 * len;
    uint64_t first = 0, middle = 0, last = 0;
    if (bytes >= 8) {
        std::memcpy(&first, in, 8);
        std::memcpy(&middle, in + (bytes - 8) / 2, 8);
        std::memcpy(&last, in + bytes - 8, 8);
    } else {
        std::memcpy(&first, in, size_t(bytes));
    }
    uint64_t key = uint64_t(len);
    for (const uint64_t w : {first, middle, last})
        key = (key ^ w) * 0x9E3779B97F4A7C15ull;
    static_assert(std::tuple_size_v<decltype(m_RecentTexts)> == 64);
    RecentText& kept = m_RecentTexts[key >> 58];
    if (kept.text.size() == len && std::memcmp(kept.text.constData(), in, size_t(bytes)) == 0) {
        s = kept.text;
        kept.shared = true;
        return;
    }
    s = QString(reinterpret_cast<const QChar*>(in), len);
    if (kept.shared)
        kept.shared = false;
    else
        kept.text = s;
}

CArchive& CArchive::operator>>(QString& s)
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // The form the program writes, straight from loaded bytes: the Unicode tag FF FE FF, a length
    // of one byte (below FF) or FF and two bytes (below FFFF), then the characters.
    if (const qint64 left = m_LoadSize - m_BufferPos; left >= 4) {
        const auto* p = reinterpret_cast<const unsigned char*>(m_LoadData + m_BufferPos);
        if (p[0] == 0xFF && p[1] == 0xFE && p[2] == 0xFF) {
            qint64 len = -1, head = 0;
            if (p[3] < 0xFF) {
                len = p[3];
                head = 4;
            } else if (left >= 6 && (p[4] != 0xFF || p[5] != 0xFF)) {
                len = qint64(p[4]) | (qint64(p[5]) << 8);
                head = 6;
            }
            if (len > 0 && left - head >= 2 * len) {
                m_BufferPos += head + 2 * len;
                TakeText(s, p + head, len);
                return *this;
            }
        }
    }
#endif
    CheckLoading();
    // The length prefix, with or without the Unicode tag in front of it.
    int charSize = 1;
    uint64_t len = ReadLE<uint8_t>();
    if (len == 0xFF) {
        uint16_t w = ReadLE<uint16_t>();
        bool done = false;
        if (w == 0xFFFE) {
            charSize = 2;
            len = ReadLE<uint8_t>();
            if (len < 0xFF)
                done = true;
            else
                w = ReadLE<uint16_t>();
        }
        if (!done) {
            if (w < 0xFFFF) {
                len = w;
            } else {
                const uint32_t d = ReadLE<uint32_t>();
                len = d < 0xFFFFFFFFu ? d : ReadLE<uint64_t>();
            }
        }
    }

    // Never trust the length before the data are there.
    if (len > uint64_t(std::numeric_limits<qint64>::max()) / 2)
        AfxThrowArchiveException(CArchiveException::endOfFile, m_FileName);
    const qint64 bytes = qint64(len) * charSize;
    RequireAvailable(uint64_t(bytes));
    if (qint64(len) > qint64(std::numeric_limits<int>::max()) - 64)
        AfxThrowMemoryException();

    // Over a buffer the characters are taken where they stand; from a device they are read in
    // slices first.
    QByteArray raw;
    const unsigned char* in;
    if (m_Buffer) {
        in = reinterpret_cast<const unsigned char*>(m_LoadData + m_BufferPos);
        m_BufferPos += bytes;
    } else {
        for (qint64 done = 0; done < bytes;) {
            const qint64 slice = std::min(kReadSlice, bytes - done);
            raw.resize(qsizetype(done + slice));
            const qint64 n = Read(raw.data() + done, slice);
            if (n != slice)
                AfxThrowArchiveException(CArchiveException::endOfFile, m_FileName);
            done += n;
        }
        in = reinterpret_cast<const unsigned char*>(raw.constData());
    }

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    if (charSize == 2 && len > 0) {
        TakeText(s, in, qint64(len));
        return *this;
    }
#endif
    s.resize(qsizetype(len));
    char16_t* out = reinterpret_cast<char16_t*>(s.data());
    if (charSize == 2) {
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        std::memcpy(out, in, size_t(bytes));
#else
        for (qsizetype i = 0; i < qsizetype(len); ++i)
            out[i] = char16_t(in[2 * i] | (in[2 * i + 1] << 8));
#endif
    } else {
        for (qsizetype i = 0; i < qsizetype(len); ++i) {
            const unsigned char c = in[i];
            out[i] = (c >= 0x80 && c < 0xA0) ? kCp1252High[c - 0x80] : char16_t(c);
        }
    }
    return *this;
}

// ---------------------------------------------------------------------------------------------
// Counts and objects

void CArchive::WriteCount(uint64_t count)
{
    if (count < 0xFFFF) {
        WriteLE(uint16_t(count));
    } else if (count < 0xFFFFFFFFu) {
        WriteLE(uint16_t(0xFFFF));
        WriteLE(uint32_t(count));
    } else {
        WriteLE(uint16_t(0xFFFF));
        WriteLE(uint32_t(0xFFFFFFFFu));
        WriteLE(uint64_t(count));
    }
}

uint64_t CArchive::ReadCount()
{
    const uint16_t w = ReadLE<uint16_t>();
    if (w != 0xFFFF)
        return w;
    const uint32_t d = ReadLE<uint32_t>();
    if (d != 0xFFFFFFFFu)
        return d;
    return ReadLE<uint64_t>();
}

void CArchive::WriteClass(const CRuntimeClass* pClass)
{
    for (const auto& [known, index] : m_StoreClasses) {
        if (known != pClass)
            continue;
        if (index < kBigObjectTag) {
            WriteLE(uint16_t(kClassTag | index));
        } else {
            WriteLE(kBigObjectTag);
            WriteLE(uint32_t(kBigClassTag | index));
        }
        return;
    }
    if (m_NextStoreIndex > kMaxIndex)
        AfxThrowArchiveException(CArchiveException::genericException, m_FileName);
    const QByteArray name(pClass->m_lpszClassName);
    WriteLE(kNewClassTag);
    WriteLE(uint16_t(pClass->m_wSchema));
    WriteLE(uint16_t(name.size()));
    WriteBytes(name.constData(), name.size());
    m_StoreClasses.emplace_back(pClass, m_NextStoreIndex++);
}

void CArchive::WriteObject(const CObject* pObj)
{
    CheckStoring();
    if (!pObj) {
        WriteLE(kNullTag);
        return;
    }
    WriteClass(pObj->GetRuntimeClass());
    if (m_NextStoreIndex > kMaxIndex)
        AfxThrowArchiveException(CArchiveException::genericException, m_FileName);
    ++m_NextStoreIndex; // the object's own index
    const_cast<CObject*>(pObj)->Serialize(*this);
}

const CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* pClassRequested)
{
    const uint16_t wTag = ReadLE<uint16_t>();
    const CRuntimeClass* pClass = nullptr;
    if (wTag == kNewClassTag) {
        const uint16_t schema = ReadLE<uint16_t>();
        const uint16_t nameLen = ReadLE<uint16_t>();
        if (nameLen >= kMaxClassName)
            AfxThrowArchiveException(CArchiveException::badClass, m_FileName);
        QByteArray name(nameLen, Qt::Uninitialized);
        ReadBytes(name.data(), nameLen);
        pClass = CRuntimeClass::FromName(name);
        if (!pClass || !pClass->IsSerial())
            AfxThrowArchiveException(CArchiveException::badClass, m_FileName);
        if (schema != pClass->m_wSchema)
            AfxThrowArchiveException(CArchiveException::badSchema, m_FileName);
        if (m_LoadIndex.size() > kMaxIndex)
            AfxThrowArchiveException(CArchiveException::badIndex, m_FileName);
        m_LoadIndex.push_back(pClass);
    } else {
        uint32_t tag;
        if (wTag == kBigObjectTag)
            tag = ReadLE<uint32_t>();
        else
            tag = (uint32_t(wTag & kClassTag) << 16) | uint32_t(wTag & ~kClassTag);
        // Object references and empty pointers are never written by the program; taking one would
        // leave a record owned twice or an array with a hole.
        if (!(tag & kBigClassTag))
            AfxThrowArchiveException(CArchiveException::badIndex, m_FileName);
        const uint32_t index = tag & ~kBigClassTag;
        if (index == 0 || index >= m_LoadIndex.size() || !m_LoadIndex[index])
            AfxThrowArchiveException(CArchiveException::badIndex, m_FileName);
        pClass = m_LoadIndex[index];
    }
    if (pClassRequested && !pClass->IsDerivedFrom(pClassRequested))
        AfxThrowArchiveException(CArchiveException::badClass, m_FileName);
    return pClass;
}

std::unique_ptr<CObject> CArchive::ReadObject(const CRuntimeClass* pClassRequested)
{
    CheckLoading();
    const CRuntimeClass* pClass = ReadClass(pClassRequested);
    std::unique_ptr<CObject> obj(pClass->CreateObject());
    if (!obj)
        AfxThrowMemoryException();
    if (m_LoadIndex.size() > kMaxIndex)
        AfxThrowArchiveException(CArchiveException::badIndex, m_FileName);
    m_LoadIndex.push_back(nullptr); // the object's own index
    obj->Serialize(*this);
    return obj;
}
