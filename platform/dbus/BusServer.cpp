/*
 * Serves the program's COM objects to other processes over D-Bus, with a typed interface and a
 * generic Dispatch interface for each object. Virtual-object nodes take messages on a receiving
 * thread. HandleMessage lets a fixed object admit or refuse its call, then queues the call with a
 * size estimate and posts ServeNext to the server's own thread. ServeNext serves one queued call
 * per event-loop turn, and Serve routes it to introspection, a fixed object, the class factory or
 * CallObject. CallTyped and CallInvoke turn bus values into VARIANTs held in CallArgs, invoke the
 * member through IDispatch and reply with the result and the by-reference values. Each object
 * belongs to the client that created it, and a service watcher releases a client's objects once
 * that client leaves the bus.
 */
#include "platform/dbus/BusServer.h"

#include "platform/com/CallContext.h"
#include "platform/com/SafeArray.h"
#include "platform/dbus/BusNames.h"
#include "platform/dbus/BusValues.h"
#include "platform/dbus/BusTypes.h"

#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QThread>

#include <cstring>
#include <dlfcn.h>
#include <malloc.h>
#include <utility>
#include <vector>

namespace tvdbus {

namespace {

// The bus's own error names, sent when a call names a method, interface or argument list that the
// server does not offer.
const QString kUnknownMethod = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
const QString kUnknownInterface = QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface");
const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");

// Introspection text of the generic interface, which Introspect appends after an object's typed
// interface; Invoke answers with the result as one variant and the arguments as they stand after
// the call.
const char kDispatchXml[] =
    "  <interface name=\"org.tarvelin.Dispatch\">\n"
    "    <method name=\"GetIDsOfNames\">\n"
    "      <arg name=\"name\" type=\"s\" direction=\"in\"/>\n"
    "      <arg name=\"dispid\" type=\"i\" direction=\"out\"/>\n"
    "    </method>\n"
    "    <method name=\"Invoke\">\n"
    "      <arg name=\"dispid\" type=\"i\" direction=\"in\"/>\n"
    "      <arg name=\"flags\" type=\"u\" direction=\"in\"/>\n"
    "      <arg name=\"args\" type=\"av\" direction=\"in\"/>\n"
    "      <arg name=\"result\" type=\"v\" direction=\"out\"/>\n"
    "      <arg name=\"args\" type=\"av\" direction=\"out\"/>\n"
    "    </method>\n"
    "    <method name=\"Release\">\n"
    "    </method>\n"
    "  </interface>\n";

// Introspection text of the class factory, served both by the node's introspect and by Introspect
// for kClassObjectsPath.
const char kFactoryXml[] =
    "  <interface name=\"org.tarvelin.ClassFactory\">\n"
    "    <method name=\"CreateInstance\">\n"
    "      <arg name=\"progIdOrClsid\" type=\"s\" direction=\"in\"/>\n"
    "      <arg name=\"object\" type=\"o\" direction=\"out\"/>\n"
    "    </method>\n"
    "  </interface>\n";

// A member on the bus: its name there, the signature it takes and the
// parameters that are pointers.
struct BusMember {
    // Points into the library's table (InterfaceInfo::funcs), so the entry lives as long as that
    // table; CallTyped reads the parameter types and DISPID from it.
    const tvcom::FuncInfo* func = nullptr;
    // The concatenated ParamSignature of every parameter; CallObject refuses a typed call whose
    // message signature differs from it by even one character.
    QString inSignature;
};

// The bus view of one typed interface, keyed by bus method name, so get_ and put_ entries of one
// property sit side by side.
struct BusInterface {
    QHash<QString, BusMember> members;
};

// A parameter counts as a pointer when its type carries VT_BYREF, whatever its base type.
bool IsPointer(const tvcom::ParamInfo& p)
{
    return (p.vt & VT_BYREF) != 0;
}

// A by-reference number travels as an array of its element type, so the client can give several
// elements and get them back; by-reference strings, VARIANTs and objects keep their own
// single-value type.
QString ParamSignature(const tvcom::ParamInfo& p)
{
    const VARTYPE base = VARTYPE(p.vt & ~VT_BYREF);
    const QString t = DBusTypeOf(base);
    if (IsPointer(p) && base != VT_BSTR && base != VT_VARIANT && base != VT_DISPATCH && base != VT_UNKNOWN)
        return u'a' + t;
    return t;
}

// A property's getter and putter share a name and DISPID, so a prefix keeps them apart on the bus:
// a property Title becomes get_Title and put_Title, while a method keeps its bare name.
QString BusMethodName(const tvcom::FuncInfo& f)
{
    const QString name = QString::fromUtf16(f.name);
    switch (f.kind) {
    case tvcom::FuncKind::PropGet: return QStringLiteral("get_") + name;
    case tvcom::FuncKind::PropPut: return QStringLiteral("put_") + name;
    default: return name;
    }
}

// Built on the first request for an interface and cached by the InterfaceInfo's address, so later
// calls reuse the same table; CallObject reaches it on the server's thread.
const BusInterface& BusInterfaceOf(const tvcom::InterfaceInfo& info)
{
    static QHash<const tvcom::InterfaceInfo*, BusInterface> cache;
    auto it = cache.find(&info);
    if (it != cache.end())
        return it.value();
    BusInterface bus;
    // When two entries of the table give the same bus name, the later insert replaces the earlier
    // one.
    for (int i = 0; i < info.funcCount; ++i) {
        const tvcom::FuncInfo& f = info.funcs[i];
        BusMember m;
        m.func = &f;
        for (int k = 0; k < f.paramCount; ++k)
            m.inSignature += ParamSignature(f.params[k]);
        bus.members.insert(BusMethodName(f), m);
    }
    return cache.insert(&info, bus).value();
}

// The Invoke flags a typed call uses, chosen from the kind of table entry the bus method was built
// from.
WORD FlagsOf(tvcom::FuncKind kind)
{
    switch (kind) {
    case tvcom::FuncKind::PropGet: return DISPATCH_PROPERTYGET;
    case tvcom::FuncKind::PropPut: return DISPATCH_PROPERTYPUT;
    default: return DISPATCH_METHOD;
    }
}

// The table entry an Invoke with these flags reaches (as the dispatch tables
// choose it), null when none.
const tvcom::FuncInfo* MemberFor(const tvcom::InterfaceInfo& info, DISPID dispid, WORD flags)
{
    // Both put kinds reach the PropPut entry. With DISPATCH_METHOD a method is tried first and a
    // getter next, and DISPATCH_PROPERTYGET alone finds only a getter: flags 3 (method and get) on
    // a DISPID that has only a getter yield that getter.
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF))
        return info.Find(dispid, tvcom::FuncKind::PropPut);
    const tvcom::FuncInfo* f = nullptr;
    if (flags & DISPATCH_METHOD)
        f = info.Find(dispid, tvcom::FuncKind::Method);
    if (!f && (flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)))
        f = info.Find(dispid, tvcom::FuncKind::PropGet);
    return f;
}

// The typed interface of an object: the first interface of the library it answers.
const tvcom::InterfaceInfo* InterfaceOfObject(IUnknown* object)
{
    // Without an installed library no object has a typed interface, and ObjectsOf then hands back
    // an empty path.
    const tvcom::LibraryInfo* library = tvdbus::BusTypes().Library();
    if (!library)
        return nullptr;
    const tvcom::LibraryInfo& lib = *library;
    for (int i = 0; i < lib.interfaceCount; ++i) {
        IUnknown* typed = nullptr;
        // The order of the library's interface table decides which interface wins when an object
        // answers several; the queried reference is released at once, and only the table entry is
        // kept.
        if (SUCCEEDED(object->QueryInterface(lib.interfaces[i]->iid, reinterpret_cast<void**>(&typed))) && typed) {
            typed->Release();
            return lib.interfaces[i];
        }
    }
    return nullptr;
}

} // namespace

namespace {

// Counts the UTF-8 bytes of UTF-16 text without converting it: one byte below 0x80, two below
// 0x800, two for each surrogate unit (four per pair) and three otherwise, so "é€" counts 2 + 3 =
// 5.
qsizetype Utf8Length(QStringView text)
{
    qsizetype n = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        n += u < 0x80 ? 1 : (u < 0x800 || c.isSurrogate()) ? 2 : 3;
    }
    return n;
}

// Declared ahead because ValueBytes and ArgumentBytes recurse into each other through variants and
// nested containers.
qsizetype ValueBytes(const QVariant& value, int depth = 0);

// Walks a received argument: a copy of the message's, which a first read
// detaches, so the message's own stays unread.
qsizetype ArgumentBytes(const QDBusArgument& arg, int depth)
{
    // Past 64 levels of nesting the walk stops and the deeper part counts as nothing, which bounds
    // the recursion on any message.
    if (depth > 64)
        return 0;
    qsizetype n = 0;
    // Arrays and maps add 4 bytes for their length word and structures add nothing; a map entry
    // counts its key and its value.
    switch (arg.currentType()) {
    case QDBusArgument::BasicType:
    case QDBusArgument::VariantType:
        return ValueBytes(arg.asVariant(), depth + 1);
    case QDBusArgument::ArrayType:
        arg.beginArray();
        // The loop also ends on UnknownType, so a stream that cannot be read further ends the walk
        // instead of repeating.
        while (!arg.atEnd() && arg.currentType() != QDBusArgument::UnknownType)
            n += ArgumentBytes(arg, depth + 1);
        arg.endArray();
        return n + 4;
    case QDBusArgument::StructureType:
        arg.beginStructure();
        while (!arg.atEnd() && arg.currentType() != QDBusArgument::UnknownType)
            n += ArgumentBytes(arg, depth + 1);
        arg.endStructure();
        return n;
    case QDBusArgument::MapType:
        arg.beginMap();
        while (!arg.atEnd() && arg.currentType() == QDBusArgument::MapEntryType) {
            arg.beginMapEntry();
            n += ArgumentBytes(arg, depth + 1);
            n += ArgumentBytes(arg, depth + 1);
            arg.endMapEntry();
        }
        arg.endMap();
        return n + 4;
    default:
        return 0;
    }
}

// A received value's bytes, or a reply value's: texts their characters (for
// replies their UTF-8 bytes, see ReplyBytes), numbers 8.
qsizetype ValueBytes(const QVariant& value, int depth)
{
    // A text counts its UTF-16 units plus 5 (length word and closing zero); byte arrays count
    // their bytes plus 4. Any type not listed here counts as 8, the width of the widest number.
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<QString>())
        return value.toString().size() + 5;
    if (type == QMetaType::fromType<QByteArray>())
        return value.toByteArray().size() + 4;
    if (type == QMetaType::fromType<QStringList>()) {
        qsizetype n = 4;
        for (const QString& s : value.toStringList())
            n += s.size() + 5;
        return n;
    }
    if (type == QMetaType::fromType<QDBusVariant>())
        return ValueBytes(value.value<QDBusVariant>().variant(), depth + 1) + 4;
    if (type == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path().size() + 5;
    if (type == QMetaType::fromType<QDBusArgument>()) {
        const QDBusArgument copy = value.value<QDBusArgument>();
        return ArgumentBytes(copy, depth + 1);
    }
    return 8;
}

// A flat number list counts elements times element size plus 8, so 1000 ints count 4008 bytes.
template <class T>
qsizetype ListBytes(const QVariant& value, qsizetype element)
{
    return value.value<QList<T>>().size() * element + 8;
}

// A list of rows counts 8 for itself and 8 for each row on top of the elements: two rows of three
// doubles give 8 + 2 × (24 + 8) = 72.
template <class T>
qsizetype NestedBytes(const QVariant& value, qsizetype element)
{
    qsizetype n = 8;
    for (const QList<T>& row : value.value<QList<QList<T>>>())
        n += row.size() * element + 8;
    return n;
}

// A value the server sends: texts as UTF-8, arrays as their elements.
qsizetype SentBytes(const QVariant& value, int depth = 0)
{
    if (depth > 64)
        return 0;
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<QString>())
        return Utf8Length(value.toString()) + 5;
    if (type == QMetaType::fromType<QDBusVariant>())
        return SentBytes(value.value<QDBusVariant>().variant(), depth + 1) + 4;
    if (type == QMetaType::fromType<QVariantList>()) {
        qsizetype n = 8;
        for (const QVariant& v : value.toList())
            n += SentBytes(v, depth + 1) + 4;
        return n;
    }
    if (type == QMetaType::fromType<QStringList>() || type == QMetaType::fromType<QList<QString>>()) {
        qsizetype n = 8;
        for (const QString& s : value.value<QList<QString>>())
            n += Utf8Length(s) + 8;
        return n;
    }
    if (type == QMetaType::fromType<QList<QList<QString>>>()) {
        qsizetype n = 8;
        for (const QList<QString>& row : value.value<QList<QList<QString>>>()) {
            n += 8;
            for (const QString& s : row)
                n += Utf8Length(s) + 8;
        }
        return n;
    }
// One test per element type, for a flat list and for a list of rows; bool counts 4 because the bus
// carries a boolean in four bytes.
#define TV_LIST_BYTES(T, size)                                                                                   \
    if (type == QMetaType::fromType<QList<T>>())                                                                 \
        return ListBytes<T>(value, size);                                                                         \
    if (type == QMetaType::fromType<QList<QList<T>>>())                                                          \
        return NestedBytes<T>(value, size);
    TV_LIST_BYTES(short, 2)
    TV_LIST_BYTES(ushort, 2)
    TV_LIST_BYTES(int, 4)
    TV_LIST_BYTES(uint, 4)
    TV_LIST_BYTES(qlonglong, 8)
    TV_LIST_BYTES(qulonglong, 8)
    TV_LIST_BYTES(double, 8)
    TV_LIST_BYTES(bool, 4)
    TV_LIST_BYTES(uchar, 1)
#undef TV_LIST_BYTES
    return ValueBytes(value, depth);
}

// The reply, or the error that stands for one the bus can't carry.
void SendReply(const QDBusConnection& connection, const QDBusMessage& call, const QList<QVariant>& values)
{
    // A reply over kMaxReplyBytes is never sent: the client gets a kTooLarge HRESULT error in its
    // place.
    if (ReplyBytes(values) > CBusServer::kMaxReplyBytes) {
        connection.send(call.createErrorReply(
            kHResultError,
            HResultMessage(CBusServer::kTooLarge, QStringLiteral("The result is too large for the bus."))));
        return;
    }
    connection.send(call.createReply(values));
}

// A failed member's error; a description the bus can't carry is cut.
void SendError(const QDBusConnection& connection, const QDBusMessage& call, HRESULT hr,
               const QString& description = QString())
{
    QString text = HResultMessage(hr, description);
    // A UTF-16 unit takes at most three UTF-8 bytes, so cutting the description to a quarter of
    // the limit in units keeps the text under three quarters of the limit.
    if (Utf8Length(text) > CBusServer::kMaxReplyBytes)
        text = HResultMessage(hr, description.left(CBusServer::kMaxReplyBytes / 4));
    connection.send(call.createErrorReply(kHResultError, text));
}

// The reply made of a member's results, or the failure of making it.
void SendOutcome(const QDBusConnection& connection, const QDBusMessage& call, HRESULT convert,
                 const QList<QVariant>& values)
{
    // When turning any result into a bus value failed, the client gets that HRESULT and none of
    // the values.
    if (FAILED(convert))
        SendError(connection, call, convert);
    else
        SendReply(connection, call, values);
}

} // namespace

// The weight a received call carries in the wait queue, and the size that decides in ServeNext
// whether heap memory is trimmed afterwards.
qsizetype CallBytes(const QDBusMessage& message)
{
    qsizetype n = 0;
    for (const QVariant& v : message.arguments())
        n += ValueBytes(v);
    return n;
}

// The reply estimate SendReply compares against kMaxReplyBytes.
qsizetype ReplyBytes(const QList<QVariant>& values)
{
    qsizetype n = 0;
    for (const QVariant& v : values)
        n += SentBytes(v);
    return n;
}

// Looks the setter up by name among the loaded libraries at run time, so a bus library without it
// leaves the default limit in place; returns whether a limit was set.
bool SetReceiveLimit(const QDBusConnection& connection, qsizetype bytes, const char* setter)
{
    using SetLimit = void (*)(void*, long);
    const auto setLimit = reinterpret_cast<SetLimit>(dlsym(RTLD_DEFAULT, setter));
    if (!setLimit) {
        // Function-local statics under a mutex, so a missing setter is reported once per name from
        // whichever thread asks first.
        static QMutex lock;
        static QSet<QByteArray> warned;
        QMutexLocker locked(&lock);
        if (!warned.contains(setter)) {
            warned.insert(setter);
            qWarning("The bus library has no %s: the bus connection's receive limit is the library's default", setter);
        }
        return false;
    }
    // No underlying connection means no limit can be set, and the call reports false.
    void* c = connection.internalPointer();
    if (!c)
        return false;
    setLimit(c, long(bytes));
    return true;
}

// The error text a client parses: E_FAIL with the description "Bad file" becomes "0x80004005 Bad
// file", and with no description just "0x80004005".
QString HResultMessage(HRESULT hr, const QString& description)
{
    QString text = QString::asprintf("0x%08X", static_cast<unsigned>(hr));
    if (!description.isEmpty())
        text += u' ' + description;
    return text;
}

// ---- the bus's object nodes ------------------------------------------------

class CBusServer::CNode : public QDBusVirtualObject {
public:
    // m_Xml is fixed at construction from a fixed object's introspection; the factory and objects
    // nodes leave it empty.
    explicit CNode(CBusServer& server, const QString& xml = QString()) : m_Server(server), m_Xml(xml) {}
    // Runs on the receiving thread, since the nodes are moved there, and hands every message to
    // the server.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        return m_Server.HandleMessage(message, connection);
    }
    // Asked on the bus's own thread, for the parent paths: the factory and
    // the fixed objects only (an object's own introspection is a call served
    // like any other).
    QString introspect(const QString& path) const override
    {
        return path == kClassObjectsPath ? QString::fromLatin1(kFactoryXml) : m_Xml;
    }

private:
    CBusServer& m_Server;
    const QString m_Xml;
};

// ---- objects and their arguments ---------------------------------------------

struct CBusServer::BusObject {
    // Taken from m_nNextId, which only counts up; it is the last segment of the object's path.
    quint64 id = 0;
    // The unique bus name that created the object; only calls from that sender reach it, and its
    // leaving releases the object.
    QString client;
    QString path;
    // The server's reference to the object; it is released when the last shared_ptr to this record
    // goes.
    CComPtr<IDispatch> dispatch;
    // Never null for a recorded object, because AddObject refuses an object without it; CallObject
    // and Introspect read it directly.
    const tvcom::InterfaceInfo* info = nullptr;
    // The only typed interface name CallObject accepts for this object, besides an empty
    // interface.
    QString interfaceName;
};

// Storage of one call's arguments, owned by the server: values, strings and
// VARIANTs the pointer parameters point to, and the number buffers.
struct CBusServer::CallArgs {
    // Each entry of values is either a plain value or a VT_BYREF pointer into one of the vectors
    // below at the same index.
    std::vector<VARIANT> values;                 // declaration order
    // Zero-filled element buffers for by-reference numbers, never smaller than kMinPointerElements
    // elements.
    std::vector<std::vector<unsigned char>> buffers;
    std::vector<qsizetype> lengths;              // elements the client gave, per parameter
    // strings holds what the parameter points at after the call, and stringsBefore the string that
    // was handed in; the destructor compares the two to free both.
    std::vector<BSTR> strings;
    std::vector<BSTR> stringsBefore;
    // The same pair for VARIANTs, compared byte by byte, since a member may put a new value in
    // place.
    std::vector<VARIANT> variants;
    std::vector<VARIANT> variantsBefore;
    // Interface pointers handed in by reference, each holding one reference that the destructor
    // releases.
    std::vector<IDispatch*> objects;
    // Registrations that live as long as the call's storage, telling members how many elements
    // each buffer holds.
    std::vector<std::unique_ptr<tvcom::RemoteBuffer>> announced;

    // Tells members how far each number buffer reaches.
    void AnnounceBuffers()
    {
        // Only buffers the argument still points at are announced; the element count is bytes over
        // element size, so a 64-byte buffer of 4-byte elements announces 16.
        for (size_t i = 0; i < buffers.size(); ++i)
            if (!buffers[i].empty() && values[i].byref == buffers[i].data())
                announced.push_back(std::make_unique<tvcom::RemoteBuffer>(
                    buffers[i].data(), buffers[i].size() / SafeArrayElementSize(VARTYPE(values[i].vt & ~VT_BYREF))));
    }

    // Every VARIANT starts empty, so the destructor can clear whatever was filled even when
    // filling stopped partway.
    explicit CallArgs(int n)
        : values(size_t(n)), buffers(size_t(n)), lengths(size_t(n), 0), strings(size_t(n), nullptr),
          stringsBefore(size_t(n), nullptr), variants(size_t(n)), variantsBefore(size_t(n)),
          objects(size_t(n), nullptr)
    {
        for (VARIANT& v : values)
            VariantInit(&v);
        for (VARIANT& v : variants)
            VariantInit(&v);
        for (VARIANT& v : variantsBefore)
            VariantInit(&v);
    }
    ~CallArgs()
    {
        // A by-reference VARIANT only points into this storage, so clearing it is skipped; what it
        // points to is freed below.
        for (VARIANT& v : values)
            if (!(v.vt & VT_BYREF))
                VariantClear(&v);
        // A member hands back a new string or VARIANT by writing over the
        // caller's (its own convention); the caller frees both.
        for (size_t i = 0; i < strings.size(); ++i) {
            // When the member put a new string in place, the one handed in is freed on its own;
            // when both are the same pointer, it is freed only once.
            if (stringsBefore[i] != strings[i])
                SysFreeString(stringsBefore[i]);
            SysFreeString(strings[i]);
        }
        for (size_t i = 0; i < variants.size(); ++i) {
            if (std::memcmp(&variantsBefore[i], &variants[i], sizeof(VARIANT)) != 0)
                VariantClear(&variantsBefore[i]);
            VariantClear(&variants[i]);
        }
        for (IDispatch* o : objects)
            if (o)
                o->Release();
    }
    CallArgs(const CallArgs&) = delete;
    CallArgs& operator=(const CallArgs&) = delete;
};

CBusServer::CBusServer(const QDBusConnection& connection, QObject* parent)
    : QObject(parent), m_Connection(connection)
{
    // Names the receiving thread so it can be told apart among the process's threads.
    m_Receiver.setObjectName(QStringLiteral("bus calls"));
}

CBusServer::~CBusServer()
{
    // Stop returns at once when the server is not serving, so destroying an idle server does
    // nothing more.
    Stop();
}

bool CBusServer::Start(bool ownName)
{
    // Starting twice is harmless, and a connection that is not connected makes Start fail before
    // anything is touched.
    if (m_bServing)
        return true;
    if (!m_Connection.isConnected())
        return false;
    // The connection stops reading once the messages it has received and
    // not yet freed pass its limit, and picks up again only when the last of
    // them is freed on its own thread. The calls held here are bounded well
    // below this limit, and any one call is answered (and freed) as it
    // comes, so reading never stops.
    SetReceiveLimit(m_Connection, kReceiveLimit);
    // The receiving thread runs before the nodes are registered, so they can be moved onto it
    // right after registration.
    m_Receiver.start();
    m_pFactoryNode = std::make_unique<CNode>(*this);
    m_pObjectsNode = std::make_unique<CNode>(*this);
    // The factory takes just its own path; the objects node takes every path below /Objects, so
    // /Objects/7 reaches it without a registration per object.
    if (!m_Connection.registerVirtualObject(kClassObjectsPath, m_pFactoryNode.get(), QDBusConnection::SingleNode) ||
        !m_Connection.registerVirtualObject(kObjectsPath, m_pObjectsNode.get(), QDBusConnection::SubPath)) {
        // Undoes whichever registration succeeded before the thread is stopped and the nodes
        // destroyed.
        m_Connection.unregisterObject(kClassObjectsPath);
        m_Connection.unregisterObject(kObjectsPath);
        StopReceiving();
        return false;
    }
    // The nodes take calls on the server's receiving thread (moved once
    // registered, with what the bus made for them).
    m_pFactoryNode->moveToThread(&m_Receiver);
    m_pObjectsNode->moveToThread(&m_Receiver);
    // Watches for the unregistration of services, with none named yet; WatchClient adds each
    // client as its first object is made.
    m_pWatcher = new QDBusServiceWatcher(QString(), m_Connection, QDBusServiceWatcher::WatchForUnregistration, this);
    connect(m_pWatcher, &QDBusServiceWatcher::serviceUnregistered, this, &CBusServer::ClientGone);
    m_bServing = true;
    // The name is taken only once the nodes and the watcher are in place, so a caller that finds
    // the name finds everything ready to serve it.
    if (ownName) {
        if (!m_Connection.registerService(kServiceName)) {
            // m_bServing is already set here, so Stop undoes the whole start.
            Stop();
            return false;
        }
        m_bOwnsName = true;
    }
    return true;
}

void CBusServer::Stop()
{
    if (!m_bServing)
        return;
    m_bServing = false;
    // The name goes first, so no new caller finds the program while the rest is taken down.
    if (m_bOwnsName) {
        m_Connection.unregisterService(kServiceName);
        m_bOwnsName = false;
    }
    m_Connection.unregisterObject(kClassObjectsPath);
    m_Connection.unregisterObject(kObjectsPath, QDBusConnection::UnregisterTree);
    {
        QMutexLocker lock(&m_FixedLock);
        for (auto it = m_Fixed.cbegin(); it != m_Fixed.cend(); ++it)
            m_Connection.unregisterObject(it.key());
        m_Fixed.clear();
    }
    delete m_pWatcher;
    m_pWatcher = nullptr;
    // The receiving thread stops before the nodes are destroyed, so no handleMessage runs on a
    // deleted node.
    StopReceiving();
    // Released after the map is emptied: a release may run code that looks at the server.
    auto objects = std::move(m_Objects);
    m_Objects.clear();
    m_ByClient.clear();
    objects.clear();
}

void CBusServer::StopReceiving()
{
    // quit and wait end the receiving thread before its nodes are deleted; the queue is emptied
    // under its lock last.
    m_Receiver.quit();
    m_Receiver.wait();
    m_pFactoryNode.reset();
    m_pObjectsNode.reset();
    m_FixedNodes.clear();
    QMutexLocker lock(&m_WaitLock);
    m_Waiting.Clear();
}

bool CBusServer::AddFixedObject(const QString& path, IFixedObject* object)
{
    // Refuses when not serving, when the object is null, and for the factory path or any path
    // starting with the objects prefix, which belongs to created objects.
    if (!m_bServing || !object || path == kClassObjectsPath || path.startsWith(kObjectsPath))
        return false;
    QMutexLocker lock(&m_FixedLock);
    // A path already in use is refused instead of replacing its object.
    if (m_Fixed.contains(path))
        return false;
    // A node once registered stays until the receiving thread stops: a call
    // may still be on its way through it.
    auto node = m_FixedNodes.find(path);
    if (node == m_FixedNodes.end()) {
        auto made = std::make_unique<CNode>(*this, object->Introspection());
        if (!m_Connection.registerVirtualObject(path, made.get(), QDBusConnection::SingleNode))
            return false;
        made->moveToThread(&m_Receiver);
        m_FixedNodes.emplace(path, std::move(made));
    } else if (!m_Connection.registerVirtualObject(path, node->second.get(), QDBusConnection::SingleNode)) {
        return false;
    }
    m_Fixed.insert(path, object);
    return true;
}

void CBusServer::RemoveFixedObject(const QString& path)
{
    QMutexLocker lock(&m_FixedLock);
    // Unregisters only a path that held a fixed object; the node itself stays in m_FixedNodes.
    if (m_Fixed.remove(path))
        m_Connection.unregisterObject(path);
}

int CBusServer::ObjectCount(const QString& client) const
{
    // A client without objects counts zero.
    return int(m_ByClient.value(client).size());
}

// An unknown path gives empty text; a created object gives its typed interface followed by the
// generic one.
QString CBusServer::Introspect(const QString& path) const
{
    if (path == kClassObjectsPath)
        return QString::fromLatin1(kFactoryXml);
    const std::shared_ptr<BusObject> object = FindObject(path);
    if (!object)
        return QString();
    return QString::fromLatin1(tvdbus::BusTypes().Introspection(object->info->iid)) + QString::fromLatin1(kDispatchXml);
}

bool CBusServer::HandleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    // Anything but a method call returns false and is left to the bus library.
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    // A fixed object looks at its calls first: what it refuses never waits.
    bool fixed = false;
    IFixedObject::Admission admission;
    {
        QMutexLocker lock(&m_FixedLock);
        if (const IFixedObject* object = m_Fixed.value(message.path())) {
            fixed = true;
            // Its introspection waits like any call.
            if (message.interface() != QStringLiteral("org.freedesktop.DBus.Introspectable"))
                admission = object->Admit(message);
        }
    }
    // The fixed object may give an answer at once while its call still waits to be served; Serve
    // then knows through the answered flag not to reply again.
    const bool answerNow = fixed && admission.answer.type() != QDBusMessage::InvalidMessage;
    // A fixed object that does not let its call wait gets its own answer sent, or an
    // unknown-method error when it gave none.
    if (fixed && !admission.wait) {
        connection.send(answerNow ? admission.answer
                                  : message.createErrorReply(kUnknownMethod, QStringLiteral("No such method")));
        return true;
    }
    // The queue entry holds the sender, the call's size estimate and the message.
    CBusCallQueue::Call call{message.service(), CallBytes(message), Waiting{message, fixed, answerNow}};
    HRESULT refused = S_OK;
    bool post = false;
    {
        QMutexLocker lock(&m_WaitLock);
        // The queue may refuse a call; the refusal goes back to the client with the queue's own
        // text.
        refused = m_Waiting.Add(std::move(call));
        if (SUCCEEDED(refused))
            post = !std::exchange(m_bServePosted, true);
    }
    if (FAILED(refused))
        SendError(connection, message, refused, CBusCallQueue::RefusalText(refused));
    else {
        // The early answer goes out only once the call has been accepted into the queue.
        if (answerNow)
            connection.send(admission.answer);
        if (post)
            QMetaObject::invokeMethod(this, &CBusServer::ServeNext, Qt::QueuedConnection);
    }
    return true;
}

// Collects the paths of fixed objects that are not ready to serve, so ServeNext can leave their
// calls waiting.
QSet<QString> CBusServer::FixedNotReady() const
{
    // Only this thread changes the table: read without the lock.
    QSet<QString> paths;
    for (auto it = m_Fixed.cbegin(); it != m_Fixed.cend(); ++it)
        if (!it.value()->IsReady())
            paths.insert(it.key());
    return paths;
}

bool CBusServer::CanServe(const CBusCallQueue::Call& call, const QSet<QString>& notReady)
{
    // Calls for created objects and the factory are always servable; a fixed object's call only
    // when its path is not in the set.
    const Waiting& first = std::any_cast<const Waiting&>(call.item);
    return !first.fixed || !notReady.contains(first.message.path());
}

void CBusServer::PostServeNext()
{
    // Posts ServeNext only when calls wait and none is posted yet.
    bool post = false;
    {
        QMutexLocker lock(&m_WaitLock);
        post = !m_Waiting.IsEmpty() && !std::exchange(m_bServePosted, true);
    }
    if (post)
        QMetaObject::invokeMethod(this, &CBusServer::ServeNext, Qt::QueuedConnection);
}

void CBusServer::ServeNext()
{
    {
        QMutexLocker lock(&m_WaitLock);
        // Cleared first, so a call queued while this one is served posts another ServeNext.
        m_bServePosted = false;
    }
    // A member is still running (in a nested event loop): the calls wait
    // until it has returned.
    if (m_nDepth > 0 || !m_bServing)
        return;
    std::optional<CBusCallQueue::Call> next;
    bool idle = false;
    // Asked before the lock is taken: an object may look at the server as it answers.
    const QSet<QString> notReady = FixedNotReady();
    {
        QMutexLocker lock(&m_WaitLock);
        // A client whose call is for a fixed object that is not ready waits
        // (the object resumes serving once it is).
        next = m_Waiting.Take([&notReady](const CBusCallQueue::Call& call) { return CanServe(call, notReady); });
        if (!next)
            return;
        // Whether the queue is empty is noted at the moment of taking, before the call runs.
        idle = m_Waiting.IsEmpty();
    }
    // Served outside the lock, so calls arriving meanwhile can still be queued by the receiving
    // thread.
    Serve(std::any_cast<const Waiting&>(next->item), m_Connection);
    const qsizetype bytes = next->bytes;
    // Releases the message before any trimming, so its memory can be given back too.
    next.reset();
    // Large calls leave their buffers with the allocator: they are given
    // back once nothing waits (meanwhile the next calls use them again).
    m_bLargeServed = m_bLargeServed || bytes > 1024 * 1024;
    if (idle && m_bLargeServed) {
        m_bLargeServed = false;
        malloc_trim(0);
    }
    // Clients that left while a member ran are handled now, once no member is running any more.
    if (m_nDepth == 0 && !m_GoneWhileBusy.isEmpty()) {
        const QSet<QString> gone = std::exchange(m_GoneWhileBusy, {});
        for (const QString& client : gone)
            ClientGone(client);
    }
    // One call per turn of the event loop: the window goes on between calls.
    PostServeNext();
}

void CBusServer::Serve(const Waiting& call, const QDBusConnection& connection)
{
    // m_nDepth stays raised for the whole call, which holds ServeNext and ClientGone off while the
    // member runs a nested event loop.
    ++m_nDepth;
    const QDBusMessage& message = call.message;
    const QString path = message.path();
    IFixedObject* fixed = call.fixed ? m_Fixed.value(path) : nullptr;
    // The branches are checked in order: a fixed object removed while the call waited,
    // introspection, fixed objects, the factory, and last created objects.
    if (call.fixed && !fixed) {
        // Removed while the call waited.
        if (!call.answered)
            connection.send(message.createErrorReply(kUnknownObject, QStringLiteral("No such object")));
    } else if (message.interface() == QStringLiteral("org.freedesktop.DBus.Introspectable") &&
               message.member() == QStringLiteral("Introspect")) {
        const std::shared_ptr<BusObject> object = FindObject(path);
        // For an unknown path or another client's object the text stays empty, and the reply lists
        // only the Introspectable interface.
        QString xml;
        if (fixed)
            xml = fixed->Introspection();
        else if (path == kClassObjectsPath || (object && object->client == message.service()))
            xml = Introspect(path);
        xml = QStringLiteral("<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
                             "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>\n"
                             "  <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
                             "    <method name=\"Introspect\">\n"
                             "      <arg name=\"xml_data\" type=\"s\" direction=\"out\"/>\n"
                             "    </method>\n  </interface>\n") +
              xml + QStringLiteral("</node>\n");
        connection.send(message.createReply(xml));
    } else if (fixed) {
        fixed->Serve(message, connection, call.answered);
    } else if (path == kClassObjectsPath) {
        // An empty interface counts as the factory interface, as the bus allows.
        if ((message.interface().isEmpty() || message.interface() == kClassFactoryInterface) &&
            message.member() == QStringLiteral("CreateInstance"))
            CreateInstance(message, connection);
        else
            connection.send(message.createErrorReply(kUnknownMethod, QStringLiteral("No such method")));
    } else {
        const std::shared_ptr<BusObject> object = FindObject(path);
        // Another client's objects are not there for this one.
        if (!object || object->client != message.service())
            connection.send(message.createErrorReply(kUnknownObject, QStringLiteral("No such object")));
        else
            CallObject(object, message, connection);
    }
    --m_nDepth;
}

// Only /Objects/ followed by a number finds an object: "/Objects/12" gives id 12, while
// "/Objects", "/Objects/" and "/Objects/1/2" give null.
std::shared_ptr<CBusServer::BusObject> CBusServer::FindObject(const QString& path) const
{
    if (!path.startsWith(kObjectsPath) || path.size() <= kObjectsPath.size() + 1 ||
        path[kObjectsPath.size()] != u'/')
        return nullptr;
    bool ok = false;
    const quint64 id = QStringView(path).mid(kObjectsPath.size() + 1).toULongLong(&ok);
    if (!ok)
        return nullptr;
    auto it = m_Objects.find(id);
    return it == m_Objects.end() ? nullptr : it->second;
}

void CBusServer::CreateInstance(const QDBusMessage& message, const QDBusConnection& connection)
{
    // The signature must be exactly one string; anything else gets InvalidArgs before the name is
    // read.
    if (message.signature() != QStringLiteral("s")) {
        connection.send(message.createErrorReply(kInvalidArgs, QStringLiteral("CreateInstance takes (s)")));
        return;
    }
    const QString name = message.arguments().value(0).toString();
    CLSID clsid{};
    // A name starting with a brace is read as a CLSID, anything else as a ProgID.
    HRESULT hr = name.startsWith(u'{') ? CLSIDFromString(name, &clsid) : CLSIDFromProgID(name, &clsid);
    // Only the program's own classes: the classes hive may name libraries
    // that no other process may have this one load.
    const IID* classInterface = SUCCEEDED(hr) ? tvdbus::BusTypes().CreatableClassInterface(clsid) : nullptr;
    // A name that cannot be resolved and a class that is not creatable both answer
    // REGDB_E_CLASSNOTREG.
    if (!classInterface) {
        connection.send(message.createErrorReply(kHResultError, HResultMessage(REGDB_E_CLASSNOTREG)));
        return;
    }
    CComPtr<IDispatch> object;
    {
        // The factory and the creation run inside a RemoteCallScope for the calling client's name.
        tvcom::RemoteCallScope scope(message.service());
        CComPtr<IClassFactory> factory;
        hr = CoGetClassObject(clsid, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory,
                              reinterpret_cast<void**>(&factory));
        if (SUCCEEDED(hr))
            hr = factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object));
    }
    // A creation that succeeds yet yields no object is reported as E_NOINTERFACE.
    if (FAILED(hr) || !object) {
        connection.send(message.createErrorReply(kHResultError, HResultMessage(FAILED(hr) ? hr : E_NOINTERFACE)));
        return;
    }
    const tvcom::InterfaceInfo* info = tvdbus::FindBusInterface(*classInterface);
    const QString path = AddObject(message.service(), object, info);
    connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(path))));
}

// Returns an empty path and records nothing when the object has no IDispatch or there is no
// interface info.
QString CBusServer::AddObject(const QString& client, IUnknown* object, const tvcom::InterfaceInfo* info)
{
    auto record = std::make_shared<BusObject>();
    if (FAILED(object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&record->dispatch))) || !info)
        return QString();
    record->id = m_nNextId++;
    record->client = client;
    record->path = kObjectsPath + u'/' + QString::number(record->id);
    record->info = info;
    record->interfaceName = kInterfacePrefix + QString::fromUtf16(info->name);
    m_Objects.emplace(record->id, record);
    // Only a client's first object starts the watch on it; later ones share it.
    const bool firstOfClient = !m_ByClient.contains(client);
    m_ByClient[client].insert(record->id);
    if (firstOfClient)
        WatchClient(client);
    return record->path;
}

void CBusServer::WatchClient(const QString& client)
{
    // Without a watcher, as after Stop, or for an empty client name, nothing is watched.
    if (!m_pWatcher || client.isEmpty())
        return;
    m_pWatcher->addWatchedService(client);
    // A client that left before the watch began is never announced: ask.
    QDBusConnectionInterface* bus = m_Connection.interface();
    // The check is a synchronous bus call; ClientGone is queued, so it runs from the event loop
    // and not inside the current call.
    if (bus && !bus->isServiceRegistered(client).value())
        QMetaObject::invokeMethod(this, [this, client] { ClientGone(client); }, Qt::QueuedConnection);
}

void CBusServer::ReleaseObject(quint64 id)
{
    auto it = m_Objects.find(id);
    if (it == m_Objects.end())
        return;
    std::shared_ptr<BusObject> object = it->second;
    // The record leaves both maps before its reference is dropped, so code run by the release no
    // longer finds it.
    m_Objects.erase(it);
    auto client = m_ByClient.find(object->client);
    if (client != m_ByClient.end()) {
        client->remove(id);
        if (client->isEmpty()) {
            // The watch ends with the client's last object, and a later object starts it again.
            if (m_pWatcher)
                m_pWatcher->removeWatchedService(object->client);
            m_ByClient.erase(client);
        }
    }
    // The last reference goes here unless a call on the object is still running.
    object.reset();
    emit objectReleased();
}

void CBusServer::ClientGone(const QString& client)
{
    // While a member runs the client is only noted, and ServeNext releases its objects afterward.
    if (m_nDepth > 0) {
        m_GoneWhileBusy.insert(client);
        return;
    }
    if (m_ByClient.contains(client)) {
        // The set is copied because ReleaseObject removes each id from the client's set as it
        // goes.
        const QSet<quint64> ids = m_ByClient.value(client);
        for (quint64 id : ids)
            ReleaseObject(id);
    }
    // Called even for a client that had no objects here.
    tvcom::NotifyRemoteCallerGone(client);
}

void CBusServer::CallObject(const std::shared_ptr<BusObject>& object, const QDBusMessage& message,
                            const QDBusConnection& connection)
{
    const QString itf = message.interface();
    const QString member = message.member();
    // The generic interface is used when named, or when the interface is empty and the member is
    // one of its three names; everything else goes to the typed interface.
    if (itf == kDispatchInterface || (itf.isEmpty() && (member == QStringLiteral("Invoke") ||
                                                        member == QStringLiteral("GetIDsOfNames") ||
                                                        member == QStringLiteral("Release")))) {
        if (member == QStringLiteral("Release")) {
            // Release takes no arguments; any argument makes the call fail without releasing.
            if (!message.signature().isEmpty()) {
                connection.send(message.createErrorReply(kInvalidArgs, QStringLiteral("Release takes ()")));
                return;
            }
            ReleaseObject(object->id);
            connection.send(message.createReply());
        } else if (member == QStringLiteral("GetIDsOfNames")) {
            if (message.signature() != QStringLiteral("s")) {
                connection.send(message.createErrorReply(kInvalidArgs, QStringLiteral("GetIDsOfNames takes (s)")));
                return;
            }
            // One name per call; the bus answers a single DISPID as an int.
            CComBSTR name(message.arguments().value(0).toString());
            LPOLESTR names[1] = {name.m_str};
            DISPID dispid = DISPID_UNKNOWN;
            HRESULT hr;
            {
                tvcom::RemoteCallScope scope(object->client);
                hr = object->dispatch->GetIDsOfNames(IID_NULL, names, 1, 0x409, &dispid);
            }
            if (FAILED(hr))
                connection.send(message.createErrorReply(kHResultError, HResultMessage(hr)));
            else
                connection.send(message.createReply(QVariant::fromValue(int(dispid))));
        } else if (member == QStringLiteral("Invoke")) {
            CallInvoke(object, message, connection);
        } else {
            connection.send(message.createErrorReply(kUnknownMethod, QStringLiteral("No such method")));
        }
        return;
    }
    // A named interface must be the object's own typed one.
    if (!itf.isEmpty() && itf != object->interfaceName) {
        connection.send(message.createErrorReply(kUnknownInterface, QStringLiteral("No such interface")));
        return;
    }
    const BusInterface& bus = BusInterfaceOf(*object->info);
    auto it = bus.members.find(member);
    if (it == bus.members.end()) {
        connection.send(message.createErrorReply(kUnknownMethod, QStringLiteral("No such method")));
        return;
    }
    // The message's signature must match the member's exactly, for example no number where an
    // array is expected.
    if (message.signature() != it->inSignature) {
        connection.send(message.createErrorReply(
            kInvalidArgs, QStringLiteral("%1 takes (%2)").arg(member, it->inSignature)));
        return;
    }
    CallTyped(object, *it->func, message, connection);
}

namespace {

// Fills the server's storage of one pointer parameter from the bus value.
HRESULT PointerArg(const tvcom::ParamInfo& p, int k, const QVariant& value, const ObjectMapper& objects,
                   std::vector<VARIANT>& values, std::vector<std::vector<unsigned char>>& buffers,
                   std::vector<qsizetype>& lengths, std::vector<BSTR>& strings, std::vector<BSTR>& stringsBefore,
                   std::vector<VARIANT>& variants, std::vector<VARIANT>& variantsBefore,
                   std::vector<IDispatch*>& dispatches)
{
    // Fills the storage at index k and points values[k] at it, so the member writes straight into
    // the server's storage.
    const VARTYPE base = VARTYPE(p.vt & ~VT_BYREF);
    VARIANT& arg = values[size_t(k)];
    switch (base) {
    case VT_BSTR: {
        // A string is accepted bare or wrapped in a bus variant; both strings and stringsBefore
        // start with the same BSTR.
        QVariant v = value;
        if (v.metaType() == QMetaType::fromType<QDBusVariant>())
            v = v.value<QDBusVariant>().variant();
        if (v.metaType() != QMetaType::fromType<QString>())
            return DISP_E_TYPEMISMATCH;
        strings[size_t(k)] = stringsBefore[size_t(k)] = BstrFromQString(v.toString());
        arg.vt = VARTYPE(VT_BYREF | VT_BSTR);
        arg.pbstrVal = &strings[size_t(k)];
        return S_OK;
    }
    case VT_VARIANT: {
        const HRESULT hr = VariantFromBus(value, &variants[size_t(k)], objects);
        if (FAILED(hr))
            return hr;
        // A bytewise copy, kept only to see afterwards whether the member put a new value in
        // place.
        variantsBefore[size_t(k)] = variants[size_t(k)];
        arg.vt = VARTYPE(VT_BYREF | VT_VARIANT);
        arg.pvarVal = &variants[size_t(k)];
        return S_OK;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        VARIANT object;
        VariantInit(&object);
        // Only a value that maps to an object is accepted; the argument is given as VT_DISPATCH by
        // reference even for a VT_UNKNOWN parameter.
        if (FAILED(VariantFromBus(value, &object, objects)) || object.vt != VT_DISPATCH)
            return DISP_E_TYPEMISMATCH;
        dispatches[size_t(k)] = object.pdispVal;
        arg.vt = VARTYPE(VT_BYREF | VT_DISPATCH);
        arg.ppdispVal = &dispatches[size_t(k)];
        return S_OK;
    }
    default: {
        const size_t size = SafeArrayElementSize(base);
        const qsizetype length = BusArrayLength(value);
        // An element size of zero means the type has no number buffer, and a negative length means
        // the value is not an array.
        if (size == 0 || length < 0)
            return DISP_E_TYPEMISMATCH;
        // The buffer holds at least kMinPointerElements elements, zero-filled past what the client
        // gave, while lengths keeps the client's count for the reply.
        const qsizetype capacity = std::max(length, CBusServer::kMinPointerElements);
        buffers[size_t(k)].assign(size_t(capacity) * size, 0);
        if (NumbersFromBus(value, base, buffers[size_t(k)].data(), capacity) < 0)
            return DISP_E_TYPEMISMATCH;
        lengths[size_t(k)] = length;
        // The argument keeps the parameter's own by-reference type, pointing at the buffer's first
        // element.
        arg.vt = p.vt;
        arg.byref = buffers[size_t(k)].data();
        return S_OK;
    }
    }
}

// A plain value parameter from the bus, of the parameter's own type where
// the bus has no type of its own for it (signed char, float).
HRESULT ValueArg(const tvcom::ParamInfo& p, const QVariant& value, const ObjectMapper& objects, VARIANT* out)
{
    // The bus has no signed byte type, so a VT_I1 parameter arrives as VT_UI1 and its bits are
    // reread: 0xFF becomes -1.
    HRESULT hr = VariantFromBus(value, out, objects);
    if (FAILED(hr))
        return hr;
    if (p.vt == VT_I1 && out->vt == VT_UI1) {
        const BYTE b = out->bVal;
        out->vt = VT_I1;
        out->cVal = static_cast<CHAR>(b);
    }
    return S_OK;
}

} // namespace

HRESULT CBusServer::InvokeMember(BusObject& object, const QString& client, DISPID dispid, WORD flags,
                                 std::vector<VARIANT>& args, VARIANT* result, QString& description)
{
    // DISPPARAMS hold the arguments last to first.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, UINT(reversed.size()), 0};
    // A property put must name its value DISPID_PROPERTYPUT, as IDispatch requires of puts.
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        params.rgdispidNamedArgs = &named;
        params.cNamedArgs = 1;
    }
    EXCEPINFO excep;
    std::memset(&excep, 0, sizeof excep);
    UINT argErr = 0;
    HRESULT hr;
    {
        tvcom::RemoteCallScope scope(client);
        hr = object.dispatch->Invoke(dispid, IID_NULL, 0x409, flags, &params, result, &excep, &argErr);
    }
    // The member's description is kept, and its scode, when non-zero, replaces DISP_E_EXCEPTION as
    // the HRESULT the client sees.
    if (hr == DISP_E_EXCEPTION) {
        description = QStringFromBstr(excep.bstrDescription);
        if (excep.scode)
            hr = excep.scode;
    }
    // The EXCEPINFO was zeroed before the call, so freeing its strings is harmless when the member
    // set none.
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrHelpFile);
    return hr;
}

ObjectMapper CBusServer::ObjectsOf(const QString& client)
{
    // Maps a path to an AddRef'd IDispatch, but only for this client's own objects; any other path
    // maps to null.
    return ObjectMapper{
        [this, client](const QString& path) -> IDispatch* {
            const std::shared_ptr<BusObject> o = FindObject(path);
            if (!o || o->client != client)
                return nullptr;
            o->dispatch->AddRef();
            return o->dispatch;
        },
        [this, client](IUnknown* unk) -> QString {
            if (!unk)
                return QStringLiteral("/");
            return AddObject(client, unk, InterfaceOfObject(unk));
        }};
}

namespace {

// The value a pointer parameter hands back, as the bus carries it (a
// VARIANT's value bare; the typed reply wraps it as a variant).
HRESULT PointerValue(const tvcom::ParamInfo& p, int k, const std::vector<BSTR>& strings,
                     const std::vector<VARIANT>& variants, const std::vector<IDispatch*>& dispatches,
                     const std::vector<std::vector<unsigned char>>& buffers, const std::vector<qsizetype>& lengths,
                     const ObjectMapper& objects, QVariant* out)
{
    // Reads back what the member left at index k; a number array gives exactly the client's
    // element count, not the buffer's capacity.
    const VARTYPE base = VARTYPE(p.vt & ~VT_BYREF);
    switch (base) {
    case VT_BSTR:
        *out = QVariant::fromValue(QStringFromBstr(strings[size_t(k)]));
        return S_OK;
    case VT_VARIANT:
        return VariantToBus(variants[size_t(k)], out, objects);
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        VARIANT o;
        VariantInit(&o);
        // A VARIANT built over the stored pointer and never cleared, so the reference stays with
        // CallArgs::objects.
        o.vt = VT_DISPATCH;
        o.pdispVal = dispatches[size_t(k)];
        return VariantToBus(o, out, objects);
    }
    default:
        *out = NumbersToBus(base, buffers[size_t(k)].data(), lengths[size_t(k)]);
        return S_OK;
    }
}

// What a failed member leaves to say: its error description, or else a
// text it handed back through a string parameter (a script's failure).
QString FailureText(const tvcom::FuncInfo* f, const std::vector<BSTR>& strings,
                    const std::vector<BSTR>& stringsBefore, const QString& description)
{
    // An error description wins; without one, the first string parameter the member replaced with
    // non-empty text is used.
    if (!description.isEmpty() || !f)
        return description;
    for (int k = 0; k < f->paramCount && size_t(k) < strings.size(); ++k)
        if (IsPointer(f->params[k]) && VARTYPE(f->params[k].vt & ~VT_BYREF) == VT_BSTR &&
            strings[size_t(k)] != stringsBefore[size_t(k)] && SysStringLen(strings[size_t(k)]) > 0)
            return QStringFromBstr(strings[size_t(k)]);
    return QString();
}

} // namespace

bool CBusServer::RunMember(BusObject& object, const tvcom::FuncInfo* f, DISPID dispid, WORD flags, CallArgs& a,
                           VARIANT* result, const QDBusMessage& message, const QDBusConnection& connection)
{
    // The buffers are announced right before the call, so the registrations cover exactly the
    // member's run.
    a.AnnounceBuffers();
    VariantInit(result);
    QString description;
    const HRESULT hr = InvokeMember(object, object.client, dispid, flags, a.values, result, description);
    if (FAILED(hr)) {
        // The result is cleared on failure, and the error is sent here, so a false return means
        // the client already has its answer.
        VariantClear(result);
        SendError(connection, message, hr, FailureText(f, a.strings, a.stringsBefore, description));
        return false;
    }
    return true;
}

void CBusServer::CallTyped(const std::shared_ptr<BusObject>& object, const tvcom::FuncInfo& f,
                           const QDBusMessage& message, const QDBusConnection& connection)
{
    const QString client = object->client;
    const ObjectMapper objects = ObjectsOf(client);

    const QList<QVariant> in = message.arguments();
    // Arguments are filled in parameter order, and the first one that fails ends the call with its
    // HRESULT before the member runs.
    CallArgs a(f.paramCount);
    for (int k = 0; k < f.paramCount; ++k) {
        const tvcom::ParamInfo& p = f.params[k];
        const HRESULT hr = IsPointer(p)
                               ? PointerArg(p, k, in.value(k), objects, a.values, a.buffers, a.lengths, a.strings,
                                            a.stringsBefore, a.variants, a.variantsBefore, a.objects)
                               : ValueArg(p, in.value(k), objects, &a.values[size_t(k)]);
        if (FAILED(hr)) {
            connection.send(message.createErrorReply(kHResultError, HResultMessage(hr)));
            return;
        }
    }

    VARIANT result;
    if (!RunMember(*object, &f, f.dispid, FlagsOf(f.kind), a, &result, message, connection))
        return;

    QList<QVariant> out;
    HRESULT convert = S_OK;
    // The reply lists the return value, when the member has one, followed by every pointer
    // parameter in declaration order.
    if (f.retvalType != VT_EMPTY) {
        QVariant v;
        convert = VariantToBus(result, &v, objects);
        // A VARIANT return value is wrapped to match the v in the signature, and a signed byte
        // goes as the bus's unsigned byte.
        if (f.retvalType == VT_VARIANT)
            v = QVariant::fromValue(QDBusVariant(v));
        else if (f.retvalType == VT_I1)
            v = QVariant::fromValue(static_cast<uchar>(result.cVal));
        out << v;
    }
    VariantClear(&result);
    // Conversion stops at the first failure, and SendOutcome then sends that error instead of the
    // values.
    for (int k = 0; k < f.paramCount && SUCCEEDED(convert); ++k) {
        const tvcom::ParamInfo& p = f.params[k];
        if (!IsPointer(p))
            continue;
        QVariant v;
        convert = PointerValue(p, k, a.strings, a.variants, a.objects, a.buffers, a.lengths, objects, &v);
        if (VARTYPE(p.vt & ~VT_BYREF) == VT_VARIANT)
            v = QVariant::fromValue(QDBusVariant(v));
        out << v;
    }
    SendOutcome(connection, message, convert, out);
}

void CBusServer::CallInvoke(const std::shared_ptr<BusObject>& object, const QDBusMessage& message,
                            const QDBusConnection& connection)
{
    // The generic call takes a DISPID, flags and a variant list, matching the Dispatch interface's
    // Invoke.
    if (message.signature() != QStringLiteral("iuav")) {
        connection.send(message.createErrorReply(kInvalidArgs, QStringLiteral("Invoke takes (iuav)")));
        return;
    }
    const QList<QVariant> in = message.arguments();
    const DISPID dispid = in.value(0).toInt();
    const WORD flags = WORD(in.value(1).toUInt());
    // The test uses the value before narrowing, so flags above 0xFFFF are refused instead of
    // truncated.
    if (in.value(1).toUInt() > 0xFFFF) {
        connection.send(message.createErrorReply(kHResultError, HResultMessage(E_INVALIDARG)));
        return;
    }
    // The argument list: QtDBus hands "av" over as a QDBusArgument.
    QList<QVariant> list;
    {
        const QDBusArgument arg = in.value(2).value<QDBusArgument>();
        arg.beginArray();
        while (!arg.atEnd()) {
            QDBusVariant v;
            arg >> v;
            list << v.variant();
        }
        arg.endArray();
    }

    const QString client = object->client;
    const ObjectMapper objects = ObjectsOf(client);

    // Pointer parameters of the member get the server's own storage.
    const tvcom::FuncInfo* f = MemberFor(*object->info, dispid, flags);
    const int n = int(list.size());
    CallArgs a(n);
    for (int k = 0; k < n; ++k) {
        HRESULT hr;
        // Only arguments within the member's parameter count can be pointers; extra arguments pass
        // as plain values.
        if (f && k < f->paramCount && IsPointer(f->params[k]))
            hr = PointerArg(f->params[k], k, list[k], objects, a.values, a.buffers, a.lengths, a.strings,
                            a.stringsBefore, a.variants, a.variantsBefore, a.objects);
        else
            hr = VariantFromBus(list[k], &a.values[size_t(k)], objects);
        if (FAILED(hr)) {
            connection.send(message.createErrorReply(kHResultError, HResultMessage(hr)));
            return;
        }
    }
    VARIANT result;
    if (!RunMember(*object, f, dispid, flags, a, &result, message, connection))
        return;
    QVariant v;
    HRESULT convert = VariantToBus(result, &v, objects);
    VariantClear(&result);
    // The arguments after the call, each at its place: what a pointer
    // parameter holds now, the others as they came.
    QVariantList after;
    for (int k = 0; k < n && SUCCEEDED(convert); ++k) {
        // Plain arguments are echoed as they came, so the returned list keeps the client's length
        // and order.
        QVariant value = list[k];
        if (f && k < f->paramCount && IsPointer(f->params[k]))
            convert = PointerValue(f->params[k], k, a.strings, a.variants, a.objects, a.buffers, a.lengths,
                                   objects, &value);
        after << value;
    }
    // The reply has the result wrapped as a variant and the argument list, matching (v, av).
    SendOutcome(connection, message, convert, {QVariant::fromValue(QDBusVariant(v)), QVariant::fromValue(after)});
}

} // namespace tvdbus
