#include "platform/dbus/BusServer.h"

#include "platform/com/CallContext.h"
#include "platform/dbus/BusNames.h"
#include "platform/dbus/BusValues.h"
#include "platform/dbus/BusTypes.h"

#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QThread>

#include <cstring>
#include <malloc.h>
#include <vector>

namespace tvdbus {

namespace {

const QString kUnknownObject = QStringLiteral("org.freedesktop.DBus.Error.UnknownObject");
const QString kUnknownMethod = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
const QString kUnknownInterface = QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface");
const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");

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
    "    </method>\n"
    "    <method name=\"Release\">\n"
    "    </method>\n"
    "  </interface>\n";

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
    const tvcom::FuncInfo* func = nullptr;
    QString inSignature;
};

struct BusInterface {
    QHash<QString, BusMember> members;
};

bool IsPointer(const tvcom::ParamInfo& p)
{
    return (p.vt & VT_BYREF) != 0;
}

QString ParamSignature(const tvcom::ParamInfo& p)
{
    const VARTYPE base = VARTYPE(p.vt & ~VT_BYREF);
    const QString t = DBusTypeOf(base);
    if (IsPointer(p) && base != VT_BSTR && base != VT_VARIANT && base != VT_DISPATCH && base != VT_UNKNOWN)
        return u'a' + t;
    return t;
}

QString BusMethodName(const tvcom::FuncInfo& f)
{
    const QString name = QString::fromUtf16(f.name);
    switch (f.kind) {
    case tvcom::FuncKind::PropGet: return QStringLiteral("get_") + name;
    case tvcom::FuncKind::PropPut: return QStringLiteral("put_") + name;
    default: return name;
    }
}

const BusInterface& BusInterfaceOf(const tvcom::InterfaceInfo& info)
{
    static QHash<const tvcom::InterfaceInfo*, BusInterface> cache;
    auto it = cache.find(&info);
    if (it != cache.end())
        return it.value();
    BusInterface bus;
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
    const tvcom::LibraryInfo* library = tvdbus::BusTypes().Library();
    if (!library)
        return nullptr;
    const tvcom::LibraryInfo& lib = *library;
    for (int i = 0; i < lib.interfaceCount; ++i) {
        IUnknown* typed = nullptr;
        if (SUCCEEDED(object->QueryInterface(lib.interfaces[i]->iid, reinterpret_cast<void**>(&typed))) && typed) {
            typed->Release();
            return lib.interfaces[i];
        }
    }
    return nullptr;
}

} // namespace

// Whether a call carried megabytes (long texts at its top level).
bool IsLarge(const QDBusMessage& message)
{
    qsizetype size = 0;
    for (const QVariant& v : message.arguments())
        if (v.metaType() == QMetaType::fromType<QString>())
            size += v.toString().size();
    return size > 1024 * 1024;
}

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
    explicit CNode(CBusServer& server) : m_Server(server) {}
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        return m_Server.HandleMessage(message, connection);
    }
    QString introspect(const QString& path) const override { return m_Server.Introspect(path); }

private:
    CBusServer& m_Server;
};

// ---- objects and their arguments ---------------------------------------------

struct CBusServer::BusObject {
    quint64 id = 0;
    QString client;
    QString path;
    CComPtr<IDispatch> dispatch;
    const tvcom::InterfaceInfo* info = nullptr;
    QString interfaceName;
};

// Storage of one call's arguments, owned by the server: values, strings and
// VARIANTs the pointer parameters point to, and the number buffers.
struct CBusServer::CallArgs {
    std::vector<VARIANT> values;                 // declaration order
    std::vector<std::vector<unsigned char>> buffers;
    std::vector<qsizetype> lengths;              // elements the client gave, per parameter
    std::vector<BSTR> strings;
    std::vector<BSTR> stringsBefore;
    std::vector<VARIANT> variants;
    std::vector<VARIANT> variantsBefore;
    std::vector<IDispatch*> objects;
    std::vector<std::unique_ptr<tvcom::RemoteBuffer>> announced;

    // Tells members how far each number buffer reaches.
    void AnnounceBuffers()
    {
        for (size_t i = 0; i < buffers.size(); ++i)
            if (!buffers[i].empty() && values[i].byref == buffers[i].data())
                announced.push_back(std::make_unique<tvcom::RemoteBuffer>(
                    buffers[i].data(), buffers[i].size() / ElementSize(VARTYPE(values[i].vt & ~VT_BYREF))));
    }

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
        for (VARIANT& v : values)
            if (!(v.vt & VT_BYREF))
                VariantClear(&v);
        // A member hands back a new string or VARIANT by writing over the
        // caller's (its own convention); the caller frees both.
        for (size_t i = 0; i < strings.size(); ++i) {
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
}

CBusServer::~CBusServer()
{
    Stop();
}

bool CBusServer::Start(bool ownName)
{
    if (m_bServing)
        return true;
    if (!m_Connection.isConnected())
        return false;
    m_pFactoryNode = std::make_unique<CNode>(*this);
    m_pObjectsNode = std::make_unique<CNode>(*this);
    if (!m_Connection.registerVirtualObject(kClassObjectsPath, m_pFactoryNode.get(), QDBusConnection::SingleNode) ||
        !m_Connection.registerVirtualObject(kObjectsPath, m_pObjectsNode.get(), QDBusConnection::SubPath)) {
        m_Connection.unregisterObject(kClassObjectsPath);
        m_Connection.unregisterObject(kObjectsPath);
        m_pFactoryNode.reset();
        m_pObjectsNode.reset();
        return false;
    }
    m_pWatcher = new QDBusServiceWatcher(QString(), m_Connection, QDBusServiceWatcher::WatchForUnregistration, this);
    connect(m_pWatcher, &QDBusServiceWatcher::serviceUnregistered, this, &CBusServer::ClientGone);
    m_bServing = true;
    if (ownName) {
        if (!m_Connection.registerService(kServiceName)) {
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
    if (m_bOwnsName) {
        m_Connection.unregisterService(kServiceName);
        m_bOwnsName = false;
    }
    m_Connection.unregisterObject(kClassObjectsPath);
    m_Connection.unregisterObject(kObjectsPath, QDBusConnection::UnregisterTree);
    delete m_pWatcher;
    m_pWatcher = nullptr;
    m_Pending.clear();
    // Released after the map is emptied: a release may run code that looks at the server.
    auto objects = std::move(m_Objects);
    m_Objects.clear();
    m_ByClient.clear();
    objects.clear();
    m_pFactoryNode.reset();
    m_pObjectsNode.reset();
}

int CBusServer::ObjectCount(const QString& client) const
{
    return int(m_ByClient.value(client).size());
}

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
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    if (QThread::currentThread() != thread()) {
        // Members run on the server's own thread only.
        QMetaObject::invokeMethod(
            this, [this, message, connection] { HandleMessage(message, connection); }, Qt::QueuedConnection);
        return true;
    }
    if (m_nDepth > 0) {
        // A member is still running (in a nested event loop): this call waits its turn.
        m_Pending.emplace_back(message, connection);
        return true;
    }
    Serve(message, connection);
    DrainPending();
    // A large call leaves its buffers with the allocator; give them back.
    if (IsLarge(message))
        malloc_trim(0);
    return true;
}

void CBusServer::DrainPending()
{
    while (m_nDepth == 0 && !m_Pending.empty()) {
        auto [message, connection] = m_Pending.front();
        m_Pending.pop_front();
        Serve(message, connection);
    }
    if (m_nDepth == 0 && !m_GoneWhileBusy.isEmpty()) {
        const QSet<QString> gone = std::exchange(m_GoneWhileBusy, {});
        for (const QString& client : gone)
            ClientGone(client);
    }
}

void CBusServer::Serve(const QDBusMessage& message, const QDBusConnection& connection)
{
    ++m_nDepth;
    const QString path = message.path();
    if (message.interface() == QStringLiteral("org.freedesktop.DBus.Introspectable") &&
        message.member() == QStringLiteral("Introspect")) {
        const std::shared_ptr<BusObject> object = FindObject(path);
        QString xml;
        if (path == kClassObjectsPath || (object && object->client == message.service()))
            xml = Introspect(path);
        xml = QStringLiteral("<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
                             "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>\n"
                             "  <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
                             "    <method name=\"Introspect\">\n"
                             "      <arg name=\"xml_data\" type=\"s\" direction=\"out\"/>\n"
                             "    </method>\n  </interface>\n") +
              xml + QStringLiteral("</node>\n");
        connection.send(message.createReply(xml));
    } else if (path == kClassObjectsPath) {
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
    if (message.signature() != QStringLiteral("s")) {
        connection.send(message.createErrorReply(kInvalidArgs, QStringLiteral("CreateInstance takes (s)")));
        return;
    }
    const QString name = message.arguments().value(0).toString();
    CLSID clsid{};
    HRESULT hr = name.startsWith(u'{') ? CLSIDFromString(name, &clsid) : CLSIDFromProgID(name, &clsid);
    // Only the program's own classes: the classes hive may name libraries
    // that no other process may have this one load.
    const IID* classInterface = SUCCEEDED(hr) ? tvdbus::BusTypes().CreatableClassInterface(clsid) : nullptr;
    if (!classInterface) {
        connection.send(message.createErrorReply(kHResultError, HResultMessage(REGDB_E_CLASSNOTREG)));
        return;
    }
    CComPtr<IDispatch> object;
    {
        tvcom::RemoteCallScope scope(message.service());
        CComPtr<IClassFactory> factory;
        hr = CoGetClassObject(clsid, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory,
                              reinterpret_cast<void**>(&factory));
        if (SUCCEEDED(hr))
            hr = factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object));
    }
    if (FAILED(hr) || !object) {
        connection.send(message.createErrorReply(kHResultError, HResultMessage(FAILED(hr) ? hr : E_NOINTERFACE)));
        return;
    }
    const tvcom::InterfaceInfo* info = tvdbus::FindBusInterface(*classInterface);
    const QString path = AddObject(message.service(), object, info);
    connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(path))));
}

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
    const bool firstOfClient = !m_ByClient.contains(client);
    m_ByClient[client].insert(record->id);
    if (firstOfClient)
        WatchClient(client);
    return record->path;
}

void CBusServer::WatchClient(const QString& client)
{
    if (!m_pWatcher || client.isEmpty())
        return;
    m_pWatcher->addWatchedService(client);
    // A client that left before the watch began is never announced: ask.
    QDBusConnectionInterface* bus = m_Connection.interface();
    if (bus && !bus->isServiceRegistered(client).value())
        QMetaObject::invokeMethod(this, [this, client] { ClientGone(client); }, Qt::QueuedConnection);
}

void CBusServer::ReleaseObject(quint64 id)
{
    auto it = m_Objects.find(id);
    if (it == m_Objects.end())
        return;
    std::shared_ptr<BusObject> object = it->second;
    m_Objects.erase(it);
    auto client = m_ByClient.find(object->client);
    if (client != m_ByClient.end()) {
        client->remove(id);
        if (client->isEmpty()) {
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
    if (m_nDepth > 0) {
        m_GoneWhileBusy.insert(client);
        return;
    }
    if (m_ByClient.contains(client)) {
        const QSet<quint64> ids = m_ByClient.value(client);
        for (quint64 id : ids)
            ReleaseObject(id);
    }
    tvcom::NotifyRemoteCallerGone(client);
}

void CBusServer::CallObject(const std::shared_ptr<BusObject>& object, const QDBusMessage& message,
                            const QDBusConnection& connection)
{
    const QString itf = message.interface();
    const QString member = message.member();
    if (itf == kDispatchInterface || (itf.isEmpty() && (member == QStringLiteral("Invoke") ||
                                                        member == QStringLiteral("GetIDsOfNames") ||
                                                        member == QStringLiteral("Release")))) {
        if (member == QStringLiteral("Release")) {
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
    const VARTYPE base = VARTYPE(p.vt & ~VT_BYREF);
    VARIANT& arg = values[size_t(k)];
    switch (base) {
    case VT_BSTR: {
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
        variantsBefore[size_t(k)] = variants[size_t(k)];
        arg.vt = VARTYPE(VT_BYREF | VT_VARIANT);
        arg.pvarVal = &variants[size_t(k)];
        return S_OK;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        VARIANT object;
        VariantInit(&object);
        if (FAILED(VariantFromBus(value, &object, objects)) || object.vt != VT_DISPATCH)
            return DISP_E_TYPEMISMATCH;
        dispatches[size_t(k)] = object.pdispVal;
        arg.vt = VARTYPE(VT_BYREF | VT_DISPATCH);
        arg.ppdispVal = &dispatches[size_t(k)];
        return S_OK;
    }
    default: {
        const size_t size = ElementSize(base);
        const qsizetype length = BusArrayLength(value);
        if (size == 0 || length < 0)
            return DISP_E_TYPEMISMATCH;
        const qsizetype capacity = std::max(length, CBusServer::kMinPointerElements);
        buffers[size_t(k)].assign(size_t(capacity) * size, 0);
        if (NumbersFromBus(value, base, buffers[size_t(k)].data(), capacity) < 0)
            return DISP_E_TYPEMISMATCH;
        lengths[size_t(k)] = length;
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
    if (hr == DISP_E_EXCEPTION) {
        description = QStringFromBstr(excep.bstrDescription);
        if (excep.scode)
            hr = excep.scode;
    }
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrHelpFile);
    return hr;
}

ObjectMapper CBusServer::ObjectsOf(const QString& client)
{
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

void CBusServer::CallTyped(const std::shared_ptr<BusObject>& object, const tvcom::FuncInfo& f,
                           const QDBusMessage& message, const QDBusConnection& connection)
{
    const QString client = object->client;
    const ObjectMapper objects = ObjectsOf(client);

    const QList<QVariant> in = message.arguments();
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

    a.AnnounceBuffers();
    VARIANT result;
    VariantInit(&result);
    QString description;
    const HRESULT hr = InvokeMember(*object, client, f.dispid, FlagsOf(f.kind), a.values, &result, description);
    if (FAILED(hr)) {
        VariantClear(&result);
        connection.send(message.createErrorReply(kHResultError, HResultMessage(hr, description)));
        return;
    }

    QList<QVariant> out;
    HRESULT convert = S_OK;
    if (f.retvalType != VT_EMPTY) {
        QVariant v;
        convert = VariantToBus(result, &v, objects);
        if (f.retvalType == VT_VARIANT)
            v = QVariant::fromValue(QDBusVariant(v));
        else if (f.retvalType == VT_I1)
            v = QVariant::fromValue(static_cast<uchar>(result.cVal));
        out << v;
    }
    VariantClear(&result);
    for (int k = 0; k < f.paramCount && SUCCEEDED(convert); ++k) {
        const tvcom::ParamInfo& p = f.params[k];
        if (!IsPointer(p))
            continue;
        const VARTYPE base = VARTYPE(p.vt & ~VT_BYREF);
        switch (base) {
        case VT_BSTR:
            out << QVariant::fromValue(QStringFromBstr(a.strings[size_t(k)]));
            break;
        case VT_VARIANT: {
            QVariant v;
            convert = VariantToBus(a.variants[size_t(k)], &v, objects);
            out << QVariant::fromValue(QDBusVariant(v));
            break;
        }
        case VT_DISPATCH:
        case VT_UNKNOWN: {
            QVariant v;
            VARIANT o;
            VariantInit(&o);
            o.vt = VT_DISPATCH;
            o.pdispVal = a.objects[size_t(k)];
            convert = VariantToBus(o, &v, objects);
            out << v;
            break;
        }
        default:
            out << NumbersToBus(base, a.buffers[size_t(k)].data(), a.lengths[size_t(k)]);
            break;
        }
    }
    if (FAILED(convert)) {
        connection.send(message.createErrorReply(kHResultError, HResultMessage(convert)));
        return;
    }
    connection.send(message.createReply(out));
}

void CBusServer::CallInvoke(const std::shared_ptr<BusObject>& object, const QDBusMessage& message,
                            const QDBusConnection& connection)
{
    if (message.signature() != QStringLiteral("iuav")) {
        connection.send(message.createErrorReply(kInvalidArgs, QStringLiteral("Invoke takes (iuav)")));
        return;
    }
    const QList<QVariant> in = message.arguments();
    const DISPID dispid = in.value(0).toInt();
    const WORD flags = WORD(in.value(1).toUInt());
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
    a.AnnounceBuffers();
    VARIANT result;
    VariantInit(&result);
    QString description;
    const HRESULT hr = InvokeMember(*object, client, dispid, flags, a.values, &result, description);
    if (FAILED(hr)) {
        VariantClear(&result);
        connection.send(message.createErrorReply(kHResultError, HResultMessage(hr, description)));
        return;
    }
    QVariant v;
    const HRESULT convert = VariantToBus(result, &v, objects);
    VariantClear(&result);
    if (FAILED(convert)) {
        connection.send(message.createErrorReply(kHResultError, HResultMessage(convert)));
        return;
    }
    connection.send(message.createReply(QVariant::fromValue(QDBusVariant(v))));
}

} // namespace tvdbus
