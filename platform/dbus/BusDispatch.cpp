/*
 * Gives in-process automation clients objects that another program serves over D-Bus. CBusDispatch
 * is an IDispatch proxy for one object path: it turns each Invoke into a blocking bus call and
 * turns the reply back into variants. CreateBusObject has the server create an instance,
 * introspects the returned path for its typed interface and wraps it in a proxy;
 * InstallBusActivator routes local-server activation through it. Object arguments travel as the
 * paths of proxies, and object results become new proxies.
 */
#include "platform/dbus/BusDispatch.h"

#include "platform/dbus/BusNames.h"
#include "platform/dbus/BusValues.h"
#include "platform/dbus/BusTypes.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QRegularExpression>

#include <atomic>
#include <cstring>
#include <vector>

namespace tvdbus {

namespace {

// The object (or the program serving it) is gone.
constexpr HRESULT RPC_E_DISCONNECTED = MakeHResult(0x80010108u);

class CBusDispatch final : public IDispatch {
public:
    // m_Info is held by reference, so the InterfaceInfo given must outlive the proxy; the module
    // lock taken here is released only by the destructor.
    CBusDispatch(const QDBusConnection& connection, QString path, const tvcom::InterfaceInfo& info)
        : m_Connection(connection), m_strPath(std::move(path)), m_Info(info)
    {
        ComModuleLock();
    }

    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            *ppv = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return ULONG(++m_nRef); }
    STDMETHOD_(ULONG, Release)() override
    {
        // The count starts at 1, the creator's reference. When it reaches 0 the serving program is
        // told to drop its object, then the proxy deletes itself; the destructor is private, so
        // only Release can delete it.
        const LONG n = --m_nRef;
        if (n == 0) {
            // The program releases its object; nobody waits for the answer.
            QDBusMessage m = QDBusMessage::createMethodCall(kServiceName, m_strPath, kDispatchInterface,
                                                            QStringLiteral("Release"));
            m_Connection.call(m, QDBus::NoBlock);
            delete this;
        }
        return ULONG(n);
    }

    STDMETHOD(GetTypeInfoCount)(UINT* pctinfo) override
    {
        if (!pctinfo)
            return E_POINTER;
        *pctinfo = 1;
        return S_OK;
    }
    // Only index 0 exists, matching the count of 1 reported by GetTypeInfoCount; each call builds
    // new type information from the bus type library.
    STDMETHOD(GetTypeInfo)(UINT iTInfo, LCID, ITypeInfo** ppTInfo) override
    {
        if (!ppTInfo)
            return E_POINTER;
        *ppTInfo = nullptr;
        if (iTInfo != 0)
            return DISP_E_BADINDEX;
        *ppTInfo = tvcom::CreateTypeInfo(*tvdbus::BusTypes().Library(), m_Info);
        return S_OK;
    }
    STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgDispId) override
    {
        return tvcom::GetIDsOfNames(m_Info, riid, rgszNames, cNames, rgDispId);
    }
    STDMETHOD(Invoke)(DISPID dispid, REFIID riid, LCID, WORD wFlags, DISPPARAMS* pDispParams, VARIANT* pVarResult,
                      EXCEPINFO* pExcepInfo, UINT* puArgErr) override;

    const QString& Path() const { return m_strPath; }
    const QDBusConnection& Connection() const { return m_Connection; }

private:
    ~CBusDispatch() { ComModuleUnlock(); }

    QDBusConnection m_Connection;
    QString m_strPath;
    const tvcom::InterfaceInfo& m_Info;
    std::atomic<LONG> m_nRef{1};
};

// The typed interface of an object path, from its introspection data.
const tvcom::InterfaceInfo* InterfaceOfPath(const QDBusConnection& c, const QString& path)
{
    QDBusMessage m = QDBusMessage::createMethodCall(kServiceName, path, QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                                    QStringLiteral("Introspect"));
    const QDBusMessage r = c.call(m, QDBus::BlockWithGui);
    static const QRegularExpression itf(QStringLiteral("<interface name=\"org\\.tarvelin\\.(I\\w+)\">"));
    const auto match = itf.match(r.arguments().value(0).toString());
    return match.hasMatch() ? tvdbus::FindBusInterface(match.captured(1)) : nullptr;
}

HRESULT HResultOfError(const QDBusMessage& reply, QString* description)
{
    if (reply.errorName() == kHResultError) {
        const QString text = reply.errorMessage();
        bool ok = false;
        // The first 10 characters hold the code in hexadecimal, and the description starts at the
        // 12th character; a message of 11 characters or fewer gives no description, and an
        // unparsable code gives E_FAIL.
        const uint hr = text.left(10).toUInt(&ok, 16);
        if (description && text.size() > 11)
            *description = text.mid(11);
        return ok ? HRESULT(hr) : E_FAIL;
    }
    // An unknown object, a missing reply or a service that is gone all read as a disconnected
    // server.
    if (reply.errorName() == kUnknownObject || reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.NoReply") ||
        reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"))
        return RPC_E_DISCONNECTED;
    if (reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"))
        return DISP_E_TYPEMISMATCH;
    return E_FAIL;
}

// A value argument as the member's parameter type wants it on the bus.
HRESULT ArgumentToBus(const tvcom::ParamInfo& p, const VARIANT& in, const QDBusConnection& c, QVariant* out)
{
    // A variant passed by reference is unwrapped once, so the value it points to is what gets
    // sent.
    const VARIANT& value = (in.vt == (VT_BYREF | VT_VARIANT) && in.pvarVal) ? *in.pvarVal : in;
    if (p.vt == VT_VARIANT) {
        // Objects inside a variant become paths: a null or non-dispatch object becomes the root
        // path, a proxy on a connection of the same name becomes its own path, and any other
        // object becomes an empty text.
        ObjectMapper objects{nullptr, [&c](IUnknown* unk) -> QString {
                                 CComPtr<IDispatch> d;
                                 if (!unk || FAILED(unk->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d))))
                                     return QStringLiteral("/");
                                 auto* proxy = dynamic_cast<CBusDispatch*>(d.p);
                                 return proxy && proxy->Connection().name() == c.name() ? proxy->Path() : QString();
                             }};
        QVariant v;
        const HRESULT hr = VariantToBus(value, &v, objects);
        *out = QVariant::fromValue(QDBusVariant(v));
        return hr;
    }
    if (p.vt == VT_DISPATCH || p.vt == VT_UNKNOWN) {
        // A non-object value or a null object goes out as the root path, which the reply side also
        // reads as no object.
        if ((value.vt != VT_DISPATCH && value.vt != VT_UNKNOWN) || !value.punkVal) {
            *out = QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")));
            return value.vt == VT_EMPTY || value.punkVal == nullptr ? S_OK : DISP_E_TYPEMISMATCH;
        }
        CComPtr<IDispatch> d;
        value.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d));
        auto* proxy = dynamic_cast<CBusDispatch*>(d.p);
        if (!proxy)
            return DISP_E_TYPEMISMATCH; // an object of this process can't travel
        *out = QVariant::fromValue(QDBusObjectPath(proxy->Path()));
        return S_OK;
    }
    VARIANT converted;
    VariantInit(&converted);
    // Any other parameter is coerced to its declared type by COM's rules, so text given for a
    // number converts; a failed conversion becomes this argument's error.
    HRESULT hr = VariantChangeType(&converted, &value, 0, p.vt);
    if (FAILED(hr))
        return hr;
    ObjectMapper none;
    if (p.vt == VT_I1 || p.vt == VT_UI1)
        *out = QVariant::fromValue(static_cast<uchar>(converted.bVal));
    else
        hr = VariantToBus(converted, out, none);
    VariantClear(&converted);
    return hr;
}

} // namespace

STDMETHODIMP CBusDispatch::Invoke(DISPID dispid, REFIID riid, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                                  VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr)
{
    if (!(riid == IID_NULL))
        return DISP_E_UNKNOWNINTERFACE;
    const tvcom::FuncInfo* f = nullptr;
    // A put looks only for a put accessor; otherwise a method is tried before a getter. So
    // DISPATCH_METHOD | DISPATCH_PROPERTYGET on a property finds its getter.
    if (wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        f = m_Info.Find(dispid, tvcom::FuncKind::PropPut);
    } else {
        if (wFlags & DISPATCH_METHOD)
            f = m_Info.Find(dispid, tvcom::FuncKind::Method);
        if (!f && (wFlags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)))
            f = m_Info.Find(dispid, tvcom::FuncKind::PropGet);
    }
    if (!f)
        return DISP_E_MEMBERNOTFOUND;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    const DISPPARAMS& dp = pDispParams ? *pDispParams : none;
    // No optional parameters are filled in: the count must match exactly, and a missing DISPPARAMS
    // counts as zero arguments.
    if (int(dp.cArgs) != f->paramCount)
        return DISP_E_BADPARAMCOUNT;
    // Positional arguments stand last to first; a put's value is the named one, first.
    auto argOf = [&dp, f](int k) -> VARIANT& {
        // With three parameters, k = 0 reads rgvarg[2] and k = 2 reads rgvarg[0]; a put's named
        // value, its last parameter, is rgvarg[0] either way.
        if (f->kind == tvcom::FuncKind::PropPut && dp.cNamedArgs == 1 && k == f->paramCount - 1)
            return dp.rgvarg[0];
        return dp.rgvarg[dp.cArgs - 1 - UINT(k)];
    };

    QList<QVariant> args;
    // Records how many numbers each pointer parameter sent: 1 for a single variable, the element
    // count for an array. The reply then writes back exactly that many.
    std::vector<qsizetype> sent(size_t(f->paramCount), 0);
    for (int k = 0; k < f->paramCount; ++k) {
        const tvcom::ParamInfo& p = f->params[k];
        const VARIANT& a = argOf(k);
        QVariant v;
        HRESULT hr = S_OK;
        if (p.vt & VT_BYREF) {
            const VARTYPE base = VARTYPE(p.vt & ~VT_BYREF);
            if (base == VT_BSTR) {
                v = (a.vt == (VT_BYREF | VT_BSTR) && a.pbstrVal) ? QStringFromBstr(*a.pbstrVal) : QString();
            } else if (base == VT_VARIANT) {
                QVariant inner;
                ObjectMapper noObjects;
                hr = VariantToBus(a.vt == (VT_BYREF | VT_VARIANT) && a.pvarVal ? *a.pvarVal : a, &inner, noObjects);
                v = QVariant::fromValue(QDBusVariant(inner));
            } else if (a.vt == (VT_BYREF | base) && a.byref) {
                v = NumbersToBus(base, a.byref, 1);
                sent[size_t(k)] = 1;
            } else if (a.vt == (VT_BYREF | VT_ARRAY | base) && a.pparray && *a.pparray) {
                void* data = nullptr;
                SafeArrayAccessData(*a.pparray, &data);
                const qsizetype n = qsizetype((*a.pparray)->rgsabound[0].cElements);
                v = NumbersToBus(base, data, n);
                SafeArrayUnaccessData(*a.pparray);
                sent[size_t(k)] = n;
            } else {
                hr = DISP_E_TYPEMISMATCH;
            }
        } else {
            hr = ArgumentToBus(p, a, m_Connection, &v);
        }
        if (FAILED(hr)) {
            // puArgErr counts in rgvarg order: with three parameters, a failure at k = 0 reports
            // 2.
            if (puArgErr)
                *puArgErr = UINT(f->paramCount - 1 - k);
            return hr;
        }
        args << v;
    }

    QString method = QString::fromUtf16(f->name);
    // Accessors travel as methods named get_ or put_ plus the member name, on the interface named
    // by the prefix and this interface's name.
    if (f->kind == tvcom::FuncKind::PropGet)
        method.prepend(QStringLiteral("get_"));
    else if (f->kind == tvcom::FuncKind::PropPut)
        method.prepend(QStringLiteral("put_"));
    QDBusMessage m = QDBusMessage::createMethodCall(kServiceName, m_strPath,
                                                    kInterfacePrefix + QString::fromUtf16(m_Info.name), method);
    m.setArguments(args);
    // BlockWithGui keeps the GUI going while the reply is awaited.
    const QDBusMessage reply = m_Connection.call(m, QDBus::BlockWithGui);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        QString description;
        const HRESULT hr = HResultOfError(reply, &description);
        // An error with a description becomes DISP_E_EXCEPTION, with the real code in scode;
        // without a description or an EXCEPINFO, the code itself is returned.
        if (!description.isEmpty() && pExcepInfo) {
            std::memset(pExcepInfo, 0, sizeof(EXCEPINFO));
            pExcepInfo->bstrDescription = BstrFromQString(description);
            pExcepInfo->scode = hr;
            return DISP_E_EXCEPTION;
        }
        return hr;
    }

    // The reply holds the return value first, when the member has one, and then one value per
    // pointer parameter. A missing value reads as an empty QVariant.
    const QList<QVariant> out = reply.arguments();
    int next = 0;
    const QDBusConnection connection = m_Connection;
    ObjectMapper objects{nullptr, nullptr};
    if (f->retvalType != VT_EMPTY) {
        QVariant value = out.value(next++);
        VARIANT result;
        VariantInit(&result);
        if (value.metaType() == QMetaType::fromType<QDBusObjectPath>()) {
            const QString path = value.value<QDBusObjectPath>().path();
            // A returned path becomes a new proxy typed by introspection; the root path, or a path
            // with no known interface, gives a null VT_DISPATCH.
            const tvcom::InterfaceInfo* info = path == QStringLiteral("/") ? nullptr : InterfaceOfPath(connection, path);
            result.vt = VT_DISPATCH;
            result.pdispVal = info ? new CBusDispatch(connection, path, *info) : nullptr;
        } else {
            VariantFromBus(value, &result, objects);
            // Other values are coerced in place to the declared return type unless that type is
            // VT_VARIANT.
            if (f->retvalType != VT_VARIANT && result.vt != f->retvalType)
                VariantChangeType(&result, &result, 0, f->retvalType);
        }
        // Without pVarResult the value is cleared, releasing a returned proxy or string.
        if (pVarResult)
            *pVarResult = result;
        else
            VariantClear(&result);
    }
    // Pointer parameters: their values come back into the caller's variables.
    for (int k = 0; k < f->paramCount; ++k) {
        const tvcom::ParamInfo& p = f->params[k];
        if (!(p.vt & VT_BYREF))
            continue;
        // next advances for every pointer parameter, matched or not, so the later reply values
        // stay aligned.
        const QVariant value = out.value(next++);
        VARIANT& a = argOf(k);
        const VARTYPE base = VARTYPE(p.vt & ~VT_BYREF);
        if (base == VT_BSTR && a.vt == (VT_BYREF | VT_BSTR) && a.pbstrVal) {
            // The caller's old string is freed before the new one replaces it; a variant is
            // replaced only when the reply value converts.
            SysFreeString(*a.pbstrVal);
            *a.pbstrVal = BstrFromQString(value.toString());
        } else if (base == VT_VARIANT && a.vt == (VT_BYREF | VT_VARIANT) && a.pvarVal) {
            VARIANT v;
            VariantInit(&v);
            if (SUCCEEDED(VariantFromBus(value, &v, objects))) {
                VariantClear(a.pvarVal);
                *a.pvarVal = v;
            }
        } else if (a.vt == (VT_BYREF | base) && a.byref) {
            // Numbers are written back with the count sent earlier, into the variable or the
            // array's data.
            NumbersFromBus(value, base, a.byref, sent[size_t(k)]);
        } else if (a.vt == (VT_BYREF | VT_ARRAY | base) && a.pparray && *a.pparray) {
            void* data = nullptr;
            SafeArrayAccessData(*a.pparray, &data);
            NumbersFromBus(value, base, data, sent[size_t(k)]);
            SafeArrayUnaccessData(*a.pparray);
        }
    }
    return S_OK;
}

HRESULT CreateBusObject(const QString& progIdOrClsid, REFIID riid, void** ppv, const QDBusConnection& connection)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (!(riid == IID_IUnknown || riid == IID_IDispatch))
        return E_NOINTERFACE;
    QDBusMessage m = QDBusMessage::createMethodCall(kServiceName, kClassObjectsPath, kClassFactoryInterface,
                                                    QStringLiteral("CreateInstance"));
    m << progIdOrClsid;
    const QDBusMessage reply = connection.call(m, QDBus::BlockWithGui);
    // An HRESULT error from the server is decoded; any other failure of the creation call reads as
    // CO_E_SERVER_EXEC_FAILURE.
    if (reply.type() != QDBusMessage::ReplyMessage)
        return reply.errorName() == kHResultError ? HResultOfError(reply, nullptr) : CO_E_SERVER_EXEC_FAILURE;
    const QString path = reply.arguments().value(0).value<QDBusObjectPath>().path();
    const tvcom::InterfaceInfo* info = InterfaceOfPath(connection, path);
    if (!info)
        return E_NOINTERFACE;
    *ppv = static_cast<IDispatch*>(new CBusDispatch(connection, path, *info));
    return S_OK;
}

void InstallBusActivator(const QDBusConnection& connection)
{
    // The connection is captured by value, and the class ID is passed on in its string form.
    CoSetLocalServerActivator([connection](REFCLSID clsid, REFIID riid, void** ppv) {
        return CreateBusObject(GuidToString(clsid), riid, ppv, connection);
    });
}

} // namespace tvdbus
