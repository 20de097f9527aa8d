// Objects built on the runtime's templates: QueryInterface rules, the class
// factory alone and aggregated, the module lock, the class table and error
// objects.
#include "platform/com/Com.h"
#include "platform/registry/RegKey.h"

#include <gtest/gtest.h>

#include <thread>

// Interfaces of the test objects (IID declarations live at global scope).
inline constexpr IID IID_ICounter = GuidLiteral("{0E7A1F34-9B2C-4D61-8F10-3A5B6C7D8E01}");
inline constexpr IID IID_INamed = GuidLiteral("{0E7A1F34-9B2C-4D61-8F10-3A5B6C7D8E02}");
inline constexpr CLSID CLSID_Counter = GuidLiteral("{0E7A1F34-9B2C-4D61-8F10-3A5B6C7D8E03}");
inline constexpr CLSID CLSID_Solo = GuidLiteral("{0E7A1F34-9B2C-4D61-8F10-3A5B6C7D8E04}");
inline constexpr CLSID CLSID_Refuser = GuidLiteral("{0E7A1F34-9B2C-4D61-8F10-3A5B6C7D8E05}");

struct ICounter : IUnknown {
    STDMETHOD(Next)(LONG* value) = 0;
};
TV_COM_DECLARE_IID(ICounter, IID_ICounter)
struct INamed : IUnknown {
    STDMETHOD(Name)(BSTR* name) = 0;
};
TV_COM_DECLARE_IID(INamed, IID_INamed)

namespace {

// Raised by FinalConstruct and lowered by FinalRelease, so tests can tell when a CCounter is
// really created or destroyed.
int g_liveCounters = 0;

class CCounter : public CComObjectRootEx<CComSingleThreadModel>,
                 public CComCoClass<CCounter, &CLSID_Counter>,
                 public ICounter,
                 public INamed {
public:
    BEGIN_COM_MAP(CCounter)
    COM_INTERFACE_ENTRY(ICounter)
    COM_INTERFACE_ENTRY(INamed)
    END_COM_MAP()

    HRESULT FinalConstruct()
    {
        ++g_liveCounters;
        return S_OK;
    }
    void FinalRelease() { --g_liveCounters; }

    // The count belongs to each object, so values from calls made through different interface
    // pointers show whether they reached the same object.
    STDMETHOD(Next)(LONG* value) override
    {
        *value = ++m_value;
        return S_OK;
    }
    STDMETHOD(Name)(BSTR* name) override
    {
        *name = SysAllocString(u"counter");
        return S_OK;
    }

private:
    LONG m_value = 0;
};

class CSolo : public CComObjectRootEx<CComSingleThreadModel>, public CComCoClass<CSolo, &CLSID_Solo>, public ICounter {
public:
    // The factory of this class refuses any outer object with CLASS_E_NOAGGREGATION, which is
    // checked at the end of the aggregation test.
    DECLARE_NOT_AGGREGATABLE(CSolo)
    BEGIN_COM_MAP(CSolo)
    COM_INTERFACE_ENTRY(ICounter)
    END_COM_MAP()
    STDMETHOD(Next)(LONG* value) override
    {
        *value = 0;
        return S_OK;
    }
};

// Refuses every call with an error object, as the 3-D graph control does.
class CRefuser : public CComObjectRootEx<CComSingleThreadModel>,
                 public CComCoClass<CRefuser, &CLSID_Refuser>,
                 public ICounter,
                 public ISupportErrorInfoImpl<&IID_ICounter> {
public:
    // The ISupportErrorInfo entry lets a caller ask whether ICounter reports failures through
    // error objects, and ISupportErrorInfoImpl answers S_OK only for IID_ICounter.
    BEGIN_COM_MAP(CRefuser)
    COM_INTERFACE_ENTRY(ICounter)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()
    STDMETHOD(Next)(LONG*) override { return Error(QStringLiteral(" never allows you that!"), IID_ICounter); }
};

// Copies the source into a QString and frees the BSTR. A null source comes back as an empty
// QString.
QString SourceOf(IErrorInfo* info)
{
    BSTR s = nullptr;
    info->GetSource(&s);
    const QString text = QStringFromBstr(s);
    SysFreeString(s);
    return text;
}

// A hand-written outer object that aggregates a counter and exposes its interfaces as its own.
class COuter : public IUnknown {
public:
    // Starts at 1 for the stack instance itself. Release never deletes because the object lives on
    // the test's stack.
    ULONG refs = 1;
    IUnknown* inner = nullptr;

    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override
    {
        if (iid == IID_IUnknown) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        // Every interface other than IUnknown comes from the aggregated inner object. Its
        // interfaces pass AddRef, Release and QueryInterface back to this outer object.
        return inner ? inner->QueryInterface(iid, ppv) : E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
    STDMETHOD_(ULONG, Release)() override { return --refs; }
};

TEST(ComObject, QueryInterfaceRulesAndLifetime)
{
    // Lock counts are compared with this baseline rather than with absolute numbers, so locks held
    // elsewhere do not matter.
    const LONG locks = ComModuleLockCount();
    CComPtr<ICounter> counter;
    ASSERT_EQ(CCounter::CreateInstance(&counter), S_OK);
    EXPECT_EQ(g_liveCounters, 1);
    EXPECT_EQ(ComModuleLockCount(), locks + 1) << "a live object holds the module lock";

    CComPtr<INamed> named;
    ASSERT_EQ(counter.QueryInterface(&named), S_OK);
    CComPtr<IUnknown> u1, u2;
    counter.QueryInterface(&u1);
    named.QueryInterface(&u2);
    // Asking for IUnknown through either interface yields the same pointer, and that pointer is
    // how COM identity is tested.
    EXPECT_EQ(u1.p, u2.p) << "IUnknown is the object's identity";
    CComPtr<IDispatch> none;
    EXPECT_EQ(counter.QueryInterface(&none), E_NOINTERFACE);
    // A failed QueryInterface also sets the out pointer to null.
    EXPECT_EQ(none.p, nullptr);

    LONG v = 0;
    counter->Next(&v);
    CComPtr<ICounter> again;
    named.QueryInterface(&again); // the same object through another interface
    again->Next(&v);
    // The first Next gave 1 and the second, through the pointer obtained from INamed, gave 2,
    // which shows both pointers share one m_value.
    EXPECT_EQ(v, 2);
    again.Release();

    counter.Release();
    named.Release();
    u1.Release();
    u2.Release();
    // Four references were held: counter, named, u1 and u2. The object is destroyed only after all
    // of them are released.
    EXPECT_EQ(g_liveCounters, 0) << "the last Release destroys the object";
    EXPECT_EQ(ComModuleLockCount(), locks);
}

TEST(ComObject, ClassFactoryAloneAndAggregated)
{
    CComPtr<IClassFactory> factory;
    ASSERT_EQ(CCounter::GetClassObject(IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    const LONG locks = ComModuleLockCount();
    // LockServer(TRUE) adds one module lock, and the call two lines down takes it back so the
    // count stays balanced.
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(ComModuleLockCount(), locks + 1);
    factory->LockServer(FALSE);

    CComPtr<INamed> alone;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_INamed, reinterpret_cast<void**>(&alone)), S_OK);
    CComBSTR name;
    alone->Name(&name);
    EXPECT_EQ(name.ToQString(), QStringLiteral("counter"));

    COuter outer;
    ICounter* wrong = nullptr;
    // When an outer object is given, only IID_IUnknown may be requested, because the outer object
    // needs the inner's own unknown to control its lifetime.
    EXPECT_EQ(factory->CreateInstance(&outer, IID_ICounter, reinterpret_cast<void**>(&wrong)), CLASS_E_NOAGGREGATION)
        << "an aggregated object is asked only for its inner IUnknown";
    // The inner unknown is written straight into outer.inner, so COuter::QueryInterface can
    // delegate to it from now on.
    ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)), S_OK);
    // Two counters are alive: the one created alone and the aggregated one.
    EXPECT_EQ(g_liveCounters, 2);

    ICounter* viaOuter = nullptr;
    const ULONG before = outer.refs;
    ASSERT_EQ(outer.QueryInterface(IID_ICounter, reinterpret_cast<void**>(&viaOuter)), S_OK);
    // The interface that came from the inner object took its reference on the outer object, so
    // outer.refs grows by one.
    EXPECT_EQ(outer.refs, before + 1) << "references on inner interfaces go to the outer object";
    IUnknown* identity = nullptr;
    viaOuter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
    EXPECT_EQ(identity, static_cast<IUnknown*>(&outer)) << "the inner interfaces answer with the outer identity";
    identity->Release();
    INamed* named = nullptr;
    EXPECT_EQ(viaOuter->QueryInterface(IID_INamed, reinterpret_cast<void**>(&named)), S_OK);
    named->Release();
    viaOuter->Release();
    // After identity, named and viaOuter are released, outer.refs is back to its earlier value.
    // Each of these releases went to the outer object.
    EXPECT_EQ(outer.refs, before);

    // Only the inner unknown's own reference keeps the aggregated object alive, so releasing it
    // destroys that object.
    outer.inner->Release();
    outer.inner = nullptr;
    // The counter created alone is still held by its CComPtr until the test ends, so the count is
    // 1.
    EXPECT_EQ(g_liveCounters, 1) << "releasing the inner unknown destroys the aggregated object";

    CComPtr<IClassFactory> soloFactory;
    ASSERT_EQ(CSolo::GetClassObject(IID_IClassFactory, reinterpret_cast<void**>(&soloFactory)), S_OK);
    IUnknown* solo = nullptr;
    EXPECT_EQ(soloFactory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&solo)), CLASS_E_NOAGGREGATION);
}

TEST(ComObject, ClassTableRegistrationAndRevocation)
{
    CComPtr<IUnknown> factory;
    // Registration takes an IUnknown, so the factory is fetched through that interface.
    ASSERT_EQ(CCounter::GetClassObject(IID_IUnknown, reinterpret_cast<void**>(&factory)), S_OK);

    CComPtr<ICounter> obj;
    // Before registration the class table has no entry for this CLSID, so creation fails with
    // REGDB_E_CLASSNOTREG.
    EXPECT_EQ(obj.CoCreateInstance(CLSID_Counter), REGDB_E_CLASSNOTREG);

    DWORD cookie = 0;
    // The nonzero cookie names this registration for CoRevokeClassObject.
    ASSERT_EQ(CoRegisterClassObject(CLSID_Counter, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
    EXPECT_NE(cookie, 0u);
    EXPECT_EQ(obj.CoCreateInstance(CLSID_Counter, nullptr, CLSCTX_INPROC_SERVER), S_OK)
        << "a multiple-use local-server registration serves the process itself";
    obj.Release();
    EXPECT_EQ(obj.CoCreateInstance(CLSID_Counter, nullptr, CLSCTX_ALL), S_OK);
    obj.Release();
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    // A cookie can be revoked only once. The second call finds no registration.
    EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
    EXPECT_EQ(obj.CoCreateInstance(CLSID_Counter), REGDB_E_CLASSNOTREG);

    // With REGCLS_SUSPENDED the entry sits in the table but serves no one until
    // CoResumeClassObjects is called.
    ASSERT_EQ(CoRegisterClassObject(CLSID_Counter, factory, CLSCTX_LOCAL_SERVER, REGCLS_SINGLEUSE | REGCLS_SUSPENDED,
                                    &cookie),
              S_OK);
    EXPECT_EQ(obj.CoCreateInstance(CLSID_Counter, nullptr, CLSCTX_LOCAL_SERVER), REGDB_E_CLASSNOTREG)
        << "suspended until resumed";
    CoResumeClassObjects();
    EXPECT_EQ(obj.CoCreateInstance(CLSID_Counter, nullptr, CLSCTX_LOCAL_SERVER), S_OK);
    obj.Release();
    EXPECT_EQ(obj.CoCreateInstance(CLSID_Counter, nullptr, CLSCTX_LOCAL_SERVER), REGDB_E_CLASSNOTREG)
        << "a single-use class object serves once";
    // The used single-use entry refuses creation but stays registered, so revoking it still
    // succeeds.
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
}

TEST(ComObject, LocalServerActivatorTakesUnknownLocalClasses)
{
    int calls = 0;
    // The activator is consulted only for local-server requests for classes missing from the class
    // table.
    CoSetLocalServerActivator([&](REFCLSID clsid, REFIID riid, void** ppv) {
        ++calls;
        EXPECT_EQ(clsid, CLSID_Solo);
        return CSolo::CreateInstance(nullptr, riid, ppv);
    });
    CComPtr<ICounter> obj;
    // An in-process request does not reach the activator, so calls stays 0.
    EXPECT_EQ(obj.CoCreateInstance(CLSID_Solo, nullptr, CLSCTX_INPROC_SERVER), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(obj.CoCreateInstance(CLSID_Solo, nullptr, CLSCTX_LOCAL_SERVER), S_OK);
    EXPECT_EQ(calls, 1);
    // The activator captures the local calls by reference, so it must be cleared before the test
    // returns, or a later test could call into a dead stack frame.
    CoSetLocalServerActivator(nullptr);
}

TEST(ComObject, ErrorObjectsReachTheCallerOfTheFailedCallOnly)
{
    CComPtr<ICounter> refuser;
    ASSERT_EQ(CRefuser::CreateInstance(&refuser), S_OK);
    CComQIPtr<ISupportErrorInfo> support(refuser.p);
    ASSERT_TRUE(support);
    // The answer from ISupportErrorInfoImpl depends on the IID it was given: S_OK for IID_ICounter
    // and S_FALSE for any other interface.
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ICounter), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);

    const LONG locks = ComModuleLockCount();
    LONG value = 0;
    // Error() stores an error object for this thread and returns DISP_E_EXCEPTION as the call's
    // result.
    EXPECT_EQ(refuser->Next(&value), DISP_E_EXCEPTION);
    EXPECT_EQ(ComModuleLockCount(), locks) << "an error object keeps no server alive";

    // Another thread sees none of it.
    std::thread([] {
        // A non-null value that is not a real pointer, so the check below proves GetErrorInfo
        // wrote null.
        IErrorInfo* other = reinterpret_cast<IErrorInfo*>(1);
        EXPECT_EQ(GetErrorInfo(0, &other), S_FALSE);
        EXPECT_EQ(other, nullptr);
    }).join();

    CComPtr<IErrorInfo> info;
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    GUID guid = GUID_NULL;
    info->GetGUID(&guid);
    EXPECT_EQ(guid, IID_ICounter);
    BSTR desc = nullptr;
    info->GetDescription(&desc);
    EXPECT_EQ(QStringFromBstr(desc), u" never allows you that!");
    SysFreeString(desc);
    // CLSID_Refuser has no ProgID in the registry yet, so the error object's source is empty.
    EXPECT_EQ(SourceOf(info), QString()) << "an unregistered class names no source";
    CComPtr<IErrorInfo> again;
    // GetErrorInfo removes the object from the thread's slot, so a second call finds nothing.
    EXPECT_EQ(GetErrorInfo(0, &again), S_FALSE) << "taking the object empties the slot";

    // The source is the class's ProgID as registered.
    CRegKey key;
    // The ProgID is the default value of the key CLSID\{clsid}\ProgID under the classes root.
    ASSERT_EQ(key.Create(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\") + GuidToString(CLSID_Refuser) +
                                                QStringLiteral("\\ProgID")),
              ERROR_SUCCESS);
    key.SetStringValue(QString(), QStringLiteral("Tarvelin.Refuser.1"));
    // A new failing call builds a new error object, which now reads the registered ProgID as its
    // source.
    EXPECT_EQ(refuser->Next(&value), DISP_E_EXCEPTION);
    // The CComPtr is emptied before GetErrorInfo fills it again.
    info.Release();
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    EXPECT_EQ(SourceOf(info), u"Tarvelin.Refuser.1");

    // Setting replaces the object there; null clears it.
    EXPECT_EQ(AtlReportError(QStringLiteral("a"), QStringLiteral("first")), DISP_E_EXCEPTION);
    // An explicit HRESULT such as E_FAIL is returned unchanged. This second report replaces the
    // first in the slot, so the source read below is "b".
    EXPECT_EQ(AtlReportError(QStringLiteral("b"), QStringLiteral("second"), GUID_NULL, E_FAIL), E_FAIL);
    info.Release();
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    EXPECT_EQ(SourceOf(info), u"b");
    AtlReportError(QStringLiteral("c"), QStringLiteral("third"));
    // Passing null clears the slot, so the "third" error object is gone and GetErrorInfo returns
    // S_FALSE.
    EXPECT_EQ(SetErrorInfo(0, nullptr), S_OK);
    info.Release();
    EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE);
    // The first argument must be 0. Any other value is rejected with E_INVALIDARG.
    EXPECT_EQ(SetErrorInfo(1, nullptr), E_INVALIDARG);
}

} // namespace
