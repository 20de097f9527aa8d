#pragma once
// Object serialization in the program's archive format (".tvl" documents).
//
//   CObject          root of every serialized record: run-time class + virtual Serialize.
//   CRuntimeClass    class record (name, schema, create function, base) and the class table by name.
//   CArchive         one direction (store or load) over a QIODevice or a byte buffer: little-endian
//                    primitives, the tagged string form, counts and object arrays with class tags.
//   CArchiveException / CMemoryException   failures, thrown by value, caught by reference.
//
// Declaring a record:
//
//   // header                                  // source
//   class CLightSource : public CObject {      IMPLEMENT_DYNAMIC(CLightSource, CObject)
//       DECLARE_DYNAMIC(CLightSource)          void CLightSource::Serialize(CArchive& ar)
//   public:                                    {
//       void Serialize(CArchive& ar) override;     if (ar.IsStoring()) ar << Wavelength;
//       double Wavelength = 700;                   else ar >> Wavelength;
//   };                                         }
//
// Classes written into object arrays (their names are part of the file) use DECLARE_SERIAL /
// IMPLEMENT_SERIAL(CName, CBase, schema) instead; those need a public default constructor and are
// entered into the class table so that a reader can create them by their exact name.
//
// Every read that runs past the end of the data throws CArchiveException(endOfFile, file name).
// Nothing is allocated for a count or a length read from the file before the data are there: strings
// and object arrays are read incrementally; for fixed-size data whose count comes from the file call
// RequireAvailable(bytes) before allocating.

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <vector>

class QIODevice;
class CArchive;
class CObject;

// ---------------------------------------------------------------------------------------------
// Failures

// Base of the failures the archive layer and the document raise; GetErrorMessage is the text shown.
class CException : public std::exception {
public:
    ~CException() override = default;
    virtual QString GetErrorMessage() const = 0;
    const char* what() const noexcept override;

private:
    mutable QByteArray m_What;
};

// An archive failure: its cause and the file it concerns (empty: "an unnamed file").
class CArchiveException : public CException {
public:
    enum Cause : int {
        none = 0,
        genericException = 1, // "An unknown error occurred while accessing %1."
        readOnly = 2,         // storing into a loading archive (shown as the unknown error)
        endOfFile = 3,        // "Attempted to access %1 past its end."
        writeOnly = 4,        // loading from a storing archive (shown as the unknown error)
        badIndex = 5,         // "%1 has a bad format."  (bad class/object index, reference, null)
        badClass = 6,         // "%1 contained an unexpected object."  (unknown or unexpected class)
        badSchema = 7,        // "%1 contains an incorrect schema."
    };

    explicit CArchiveException(int cause = none, const QString& fileName = QString());

    // The user-facing text with %1 replaced by the file name or "an unnamed file".
    QString GetErrorMessage() const override;

    int m_cause;
    QString m_strFileName;
};

// An allocation that cannot be made (e.g. a count from a file beyond what memory can hold).
class CMemoryException : public CException {
public:
    QString GetErrorMessage() const override; // "Out of memory."
};

// Throws CArchiveException(cause, fileName). Called with no name for the failures that the
// program reports without a file name (the short read of a raw block: "an unnamed file").
[[noreturn]] void AfxThrowArchiveException(int cause, const QString& fileName = QString());
[[noreturn]] void AfxThrowMemoryException();

// ---------------------------------------------------------------------------------------------
// Run-time classes

// One record per class. Constant-initialised (no static-order issues); serial classes are also
// entered into the class table by name at start-up.
struct CRuntimeClass {
    const char* m_lpszClassName;              // the name as written into archives
    uint32_t m_wSchema;                       // schema of a serial class; 0xFFFF when not serial
    CObject* (*m_pfnCreateObject)();          // null when not dynamically creatable
    const CRuntimeClass* m_pBaseClass;        // null for CObject

    // A new default-constructed object, or null when the class cannot be created.
    CObject* CreateObject() const;
    bool IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
    bool IsSerial() const { return m_wSchema != 0xFFFF && m_pfnCreateObject != nullptr; }

    // The class table: the serial class of exactly this name (case-sensitive), or null.
    // Names of 64 bytes or more are never recognised.
    static const CRuntimeClass* FromName(const QByteArray& className);
    // Enters a serial class into the table (done by IMPLEMENT_SERIAL).
    static void Register(const CRuntimeClass* pClass);
};

// Used by IMPLEMENT_SERIAL: registers the class while static objects are constructed.
struct CClassRegistrar {
    explicit CClassRegistrar(const CRuntimeClass* pClass) { CRuntimeClass::Register(pClass); }
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                                                            \
public:                                                                                        \
    static const CRuntimeClass class##class_name;                                              \
    static const CRuntimeClass* GetThisClass() { return &class##class_name; }                  \
    const CRuntimeClass* GetRuntimeClass() const override { return RUNTIME_CLASS(class_name); } \
                                                                                               \
private:

#define DECLARE_DYNCREATE(class_name)                                                          \
    DECLARE_DYNAMIC(class_name)                                                                \
public:                                                                                        \
    static CObject* CreateObject();                                                            \
                                                                                               \
private:

#define DECLARE_SERIAL(class_name) DECLARE_DYNCREATE(class_name)

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                         \
    const CRuntimeClass class_name::class##class_name = {#class_name, 0xFFFF, nullptr,         \
                                                         RUNTIME_CLASS(base_class_name)};

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                                       \
    CObject* class_name::CreateObject() { return new class_name; }                             \
    const CRuntimeClass class_name::class##class_name = {#class_name, 0xFFFF,                  \
                                                         &class_name::CreateObject,            \
                                                         RUNTIME_CLASS(base_class_name)};

#define IMPLEMENT_SERIAL(class_name, base_class_name, schema)                                  \
    CObject* class_name::CreateObject() { return new class_name; }                             \
    const CRuntimeClass class_name::class##class_name = {#class_name, (schema),                \
                                                         &class_name::CreateObject,            \
                                                         RUNTIME_CLASS(base_class_name)};      \
    static const CClassRegistrar s_registrar##class_name(RUNTIME_CLASS(class_name));

// ---------------------------------------------------------------------------------------------
// CObject

class CObject {
public:
    static const CRuntimeClass classCObject;
    static const CRuntimeClass* GetThisClass() { return &classCObject; }

    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
    virtual ~CObject() = default;

    virtual const CRuntimeClass* GetRuntimeClass() const { return &classCObject; }
    // Writes or reads the object's data at the archive's position (no tag, no class name).
    virtual void Serialize(CArchive& ar);

    bool IsKindOf(const CRuntimeClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }
};

// ---------------------------------------------------------------------------------------------
// CArchive

class CArchive {
public:
    enum Mode { store = 0, load = 1 };

    // Over an open device (not owned; opened for writing when storing, for reading when
    // loading). fileName is the path named in failure texts.
    CArchive(QIODevice* device, Mode mode, const QString& fileName = QString());
    // Over a byte buffer (not owned): storing appends to it, loading reads it from the start.
    // The fast form: documents are read and written whole in memory.
    CArchive(QByteArray* buffer, Mode mode, const QString& fileName = QString());
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsStoring() const { return m_Mode == store; }
    const QString& GetFileName() const { return m_FileName; }

    // Set by a caller that caught and reported a failure itself (the document's Serialize),
    // so that the save step still knows the data were not written completely.
    void SetFailed() { m_Failed = true; }
    bool IsFailed() const { return m_Failed; }

    // Primitives, little-endian; floats as IEEE 754.
    // Inline like the reads: appended straight to the byte buffer when storing into one.
    CArchive& operator<<(int8_t v) { WriteLE(v); return *this; }
    CArchive& operator<<(uint8_t v) { WriteLE(v); return *this; }
    CArchive& operator<<(int16_t v) { WriteLE(v); return *this; }
    CArchive& operator<<(uint16_t v) { WriteLE(v); return *this; }
    CArchive& operator<<(int32_t v) { WriteLE(v); return *this; }
    CArchive& operator<<(uint32_t v) { WriteLE(v); return *this; }
    CArchive& operator<<(long v) { WriteLE(int64_t(v)); return *this; }
    CArchive& operator<<(unsigned long v) { WriteLE(uint64_t(v)); return *this; }
    CArchive& operator<<(long long v) { WriteLE(int64_t(v)); return *this; }
    CArchive& operator<<(unsigned long long v) { WriteLE(uint64_t(v)); return *this; }
    CArchive& operator<<(float v) { WriteLE(std::bit_cast<uint32_t>(v)); return *this; }
    CArchive& operator<<(double v) { WriteLE(std::bit_cast<uint64_t>(v)); return *this; }
    CArchive& operator<<(const QString& s); // the tagged UTF-16 string form

    // Inline: a document is mostly numbers, read straight from the loaded bytes.
    CArchive& operator>>(int8_t& v) { v = ReadLE<int8_t>(); return *this; }
    CArchive& operator>>(uint8_t& v) { v = ReadLE<uint8_t>(); return *this; }
    CArchive& operator>>(int16_t& v) { v = ReadLE<int16_t>(); return *this; }
    CArchive& operator>>(uint16_t& v) { v = ReadLE<uint16_t>(); return *this; }
    CArchive& operator>>(int32_t& v) { v = ReadLE<int32_t>(); return *this; }
    CArchive& operator>>(uint32_t& v) { v = ReadLE<uint32_t>(); return *this; }
    CArchive& operator>>(long& v) { v = long(ReadLE<int64_t>()); return *this; }
    CArchive& operator>>(unsigned long& v) { v = static_cast<unsigned long>(ReadLE<uint64_t>()); return *this; }
    CArchive& operator>>(long long& v) { v = ReadLE<int64_t>(); return *this; }
    CArchive& operator>>(unsigned long long& v) { v = ReadLE<uint64_t>(); return *this; }
    CArchive& operator>>(float& v) { v = std::bit_cast<float>(ReadLE<uint32_t>()); return *this; }
    CArchive& operator>>(double& v) { v = std::bit_cast<double>(ReadLE<uint64_t>()); return *this; }
    CArchive& operator>>(QString& s); // tagged UTF-16 or untagged 8-bit form, any length encoding

    // Raw bytes. Read returns how many bytes were read (fewer at the end of the data; it does
    // not throw for a short read, so callers that need the whole block check the result).
    void Write(const void* data, qint64 size);
    qint64 Read(void* data, qint64 size);

    // Bytes left to read, or -1 when the device cannot tell (sequential devices).
    qint64 BytesRemaining() const;
    // Throws endOfFile unless at least nBytes are left (a no-op when the size is unknown).
    void RequireAvailable(uint64_t nBytes);

    // Element counts: uint16, or FF FF + uint32, or FF FF FF FF FF FF + uint64.
    void WriteCount(uint64_t count);
    uint64_t ReadCount();

    // One object with its class tag (new class with schema and name, or class index) and data.
    // Every object written takes a fresh index; references to objects met before are never written.
    void WriteObject(const CObject* pObj);
    // Reads one object of pClassRequested or a class derived from it, created by its class name,
    // and returns it owned by the caller. A class that is not in the class table or not derived
    // from pClassRequested is badClass; a schema other than the class's is badSchema; a bad class
    // index, an object reference or an empty pointer is badIndex. When the object's own Serialize
    // fails, the object is destroyed before the failure propagates.
    std::unique_ptr<CObject> ReadObject(const CRuntimeClass* pClassRequested);

    template <class T>
    std::unique_ptr<T> ReadObjectOf()
    {
        std::unique_ptr<CObject> p = ReadObject(T::GetThisClass());
        return std::unique_ptr<T>(static_cast<T*>(p.release()));
    }

    void Flush();

private:
    void WriteBytes(const void* data, qint64 size);
    void ReadBytes(void* data, qint64 size); // throws endOfFile on a short read
    // s = the len (> 0) little-endian UTF-16 characters at in.
    void TakeText(QString& s, const unsigned char* in, qint64 len);
    template <class T>
    void WriteLE(T v)
    {
        if (m_StoreBuffer && m_StoreBuffer->size() < kMaxStoreSize) {
            const qsizetype at = m_StoreBuffer->size();
            m_StoreBuffer->resize(at + qsizetype(sizeof(T)));
            qToLittleEndian<T>(v, m_StoreBuffer->data() + at);
            return;
        }
        unsigned char bytes[sizeof(T)];
        qToLittleEndian<T>(v, bytes);
        WriteBytes(bytes, sizeof(T));
    }
    template <class T>
    T ReadLE()
    {
        if (m_LoadSize - m_BufferPos >= qint64(sizeof(T))) {
            const char* at = m_LoadData + m_BufferPos;
            m_BufferPos += qint64(sizeof(T));
            return qFromLittleEndian<T>(at);
        }
        unsigned char bytes[sizeof(T)];
        ReadBytes(bytes, sizeof(T));
        return qFromLittleEndian<T>(bytes);
    }
    void CheckStoring() const;
    void CheckLoading() const;
    const CRuntimeClass* ReadClass(const CRuntimeClass* pClassRequested);
    void WriteClass(const CRuntimeClass* pClass);

    QIODevice* m_Device = nullptr;
    QByteArray* m_Buffer = nullptr;
    qint64 m_BufferPos = 0; // loading from m_Buffer
    // Storing into m_Buffer (null in every other mode). Below kMaxStoreSize a primitive cannot
    // overflow the buffer's size type.
    QByteArray* m_StoreBuffer = nullptr;
    static constexpr qsizetype kMaxStoreSize = std::numeric_limits<qsizetype>::max() - 16;
    // Loading from m_Buffer: its bytes and size, taken once (0 bytes in every other mode, so the
    // inline reads always take the checked path there).
    const char* m_LoadData = nullptr;
    qint64 m_LoadSize = 0;
    Mode m_Mode;
    QString m_FileName;
    bool m_Failed = false;

    // Index sequence shared by classes and objects, starting at 1.
    // Storing: class -> index. Loading: index -> class (null for an object); entry 0 unused.
    std::vector<std::pair<const CRuntimeClass*, uint32_t>> m_StoreClasses;
    uint32_t m_NextStoreIndex = 1;
    std::vector<const CRuntimeClass*> m_LoadIndex;

    // Loading: texts kept for sharing, in slots by their length and a few characters.
    struct RecentText {
        QString text;
        bool shared = false; // shared since it was kept or since the slot's last miss
    };
    std::array<RecentText, 64> m_RecentTexts;
};

// Object arrays of owned records: a count, then every record with WriteObject.
template <class T>
void StoreObjectArray(CArchive& ar, const std::vector<std::unique_ptr<T>>& items)
{
    ar.WriteCount(items.size());
    for (const auto& item : items)
        ar.WriteObject(item.get());
}

// Empties items, then appends each record once it has been read completely, so that after a
// failure the array holds exactly the records read before it (a record that failed half-way is
// destroyed). Grows with the data: the count read from the file reserves room for at most 64.
template <class T>
void LoadObjectArray(CArchive& ar, std::vector<std::unique_ptr<T>>& items)
{
    items.clear();
    const uint64_t count = ar.ReadCount();
    // Room for short arrays at once; a count beyond that may be damage and is not trusted.
    items.reserve(size_t(std::min<uint64_t>(count, 64)));
    for (uint64_t i = 0; i < count; ++i)
        items.push_back(ar.ReadObjectOf<T>());
}

template <class T>
void SerializeObjectArray(CArchive& ar, std::vector<std::unique_ptr<T>>& items)
{
    if (ar.IsStoring())
        StoreObjectArray(ar, items);
    else
        LoadObjectArray(ar, items);
}
