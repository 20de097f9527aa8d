// Creation through the classes hive: the test add-in as an in-process server,
// the component categories manager and ProgIDs.
#include "platform/com/Com.h"
#include "platform/registry/RegKey.h"
#include "tests/platform/com/testaddin/TestAddin.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Activation : public ::testing::Test {
protected:
    // Each test gets its own data directory. The cache reset follows the variable change so the
    // registry is read from the new directory.
    void SetUp() override
    {
        // A classes hive of this test's own.
        qputenv("XDG_DATA_HOME", tvtest::NewTempDir(QStringLiteral("data")).toLocal8Bit());
        RegistryResetCache();
    }

    // ASSERT_* inside this helper only returns from the helper, so the calling test carries on. It
    // writes the class name, the server path and one empty key for each category.
    static void RegisterInproc(const GUID& clsid, const QString& path, const std::vector<GUID>& categories)
    {
        CRegKey key;
        ASSERT_EQ(key.Create(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\") + GuidToString(clsid)), ERROR_SUCCESS);
        key.SetStringValue(QString(), QStringLiteral("Test Class"));
        ASSERT_EQ(key.SetKeyValue(QStringLiteral("InprocServer32"), path), ERROR_SUCCESS);
        for (const GUID& cat : categories)
            key.SetKeyValue(QStringLiteral("Implemented Categories\\") + GuidToString(cat), QString());
    }

    static GUID NumberedClsid(int i)
    {
        GUID g = GuidLiteral("{A0000000-0000-4000-8000-000000000000}");
        // Offsetting Data1 gives distinct class ids, for example i = 900 (0x384) gives Data1
        // 0xA0000384.
        g.Data1 += static_cast<std::uint32_t>(i);
        return g;
    }
};

TEST_F(Activation, CreatesTheTestAddinThroughTheClassesHive)
{
    CComPtr<ITestAddin> addin;
    // Before any registration the class is unknown to the hive.
    EXPECT_EQ(addin.CoCreateInstance(CLSID_TestAddin, nullptr, CLSCTX_INPROC_SERVER), REGDB_E_CLASSNOTREG);

    // The path is registered in double quotes, and creation still succeeds with it.
    RegisterInproc(CLSID_TestAddin, QStringLiteral("\"") + TV_TESTADDIN_PATH + u'"', {CATID_TarvelinAddins});
    ASSERT_EQ(addin.CoCreateInstance(CLSID_TestAddin, nullptr, CLSCTX_INPROC_SERVER), S_OK);
    // The session id given here is read back below through the property DISPID.
    ASSERT_EQ(addin->Initialize(7), S_OK);

    // Late bound, by name, as the host calls add-in commands.
    CComQIPtr<IDispatch> disp(addin.p);
    ASSERT_TRUE(disp);
    // GetIDsOfNames takes a non-const name array, hence the cast of the literal.
    LPOLESTR name = const_cast<LPOLESTR>(u"greeting");
    DISPID id = 0;
    ASSERT_EQ(disp->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_SYSTEM_DEFAULT, &id), S_OK);
    // Both calls pass no arguments.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    CComVariant result;
    ASSERT_EQ(disp->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &none, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(result.ToText(), QStringLiteral("Hello from the test add-in"));
    CComVariant session;
    ASSERT_EQ(disp->Invoke(DISPID_TESTADDIN_SESSIONID, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYGET, &none,
                           &session, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(session.lVal, 7);
    LPOLESTR unknown = const_cast<LPOLESTR>(u"NoSuchMethod");
    EXPECT_EQ(disp->GetIDsOfNames(IID_NULL, &unknown, 1, LOCALE_SYSTEM_DEFAULT, &id), DISP_E_UNKNOWNNAME);

    // Aggregation through CoCreateInstance: only IUnknown may be asked for.
    struct Outer : IUnknown {
        // The outer object refuses every interface and returns fixed counts. Aggregation still
        // succeeds because only IID_IUnknown is requested.
        STDMETHOD(QueryInterface)(REFIID, void**) override { return E_NOINTERFACE; }
        STDMETHOD_(ULONG, AddRef)() override { return 2; }
        STDMETHOD_(ULONG, Release)() override { return 1; }
    } outer;
    IUnknown* inner = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_TestAddin, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&inner)),
              S_OK);
    inner->Release();
}

TEST_F(Activation, ServerFailuresAreReported)
{
    const GUID missing = NumberedClsid(900);
    RegisterInproc(missing, QStringLiteral("/nonexistent/libnothing.so"), {});
    CComPtr<IUnknown> obj;
    // A server file that does not exist is reported as CO_E_DLLNOTFOUND.
    EXPECT_EQ(obj.CoCreateInstance(missing, nullptr, CLSCTX_INPROC_SERVER), CO_E_DLLNOTFOUND);

    const GUID other = NumberedClsid(901);
    // The file exists here but does not serve this class id.
    RegisterInproc(other, QStringLiteral(TV_TESTADDIN_PATH), {});
    EXPECT_EQ(obj.CoCreateInstance(other, nullptr, CLSCTX_INPROC_SERVER), CLASS_E_CLASSNOTAVAILABLE)
        << "the server's own answer for a class it does not serve";
    // The class has only an InprocServer32 key, so asking only for a local server finds nothing
    // registered.
    EXPECT_EQ(obj.CoCreateInstance(CLSID_TestAddin, nullptr, CLSCTX_LOCAL_SERVER), REGDB_E_CLASSNOTREG)
        << "no in-process server outside CLSCTX_INPROC_SERVER";
}

TEST_F(Activation, CategoriesManagerFindsTheAddinsInBatches)
{
    RegisterInproc(CLSID_TestAddin, QStringLiteral(TV_TESTADDIN_PATH), {CATID_TarvelinAddins});
    // The second class belongs to another category only, so enumeration must skip it.
    RegisterInproc(NumberedClsid(999), QStringLiteral(TV_TESTADDIN_PATH), {GuidLiteral("{11111111-2222-3333-4444-555555555555}")});

    CComPtr<ICatInformation> cats;
    ASSERT_EQ(cats.CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr,
                                    CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER),
              S_OK);
    // Enumerates the classes in the add-in category, with -1 for the required categories, and
    // records how many ids each Next call returned. S_FALSE means fewer than asked and ends the
    // loop.
    auto collect = [&](ULONG batch, std::vector<ULONG>* fetchedPerCall, std::vector<GUID>* all) {
        CComPtr<IEnumCLSID> e;
        ASSERT_EQ(cats->EnumClassesOfCategories(1, &CATID_TarvelinAddins, ULONG(-1), nullptr, &e), S_OK);
        std::vector<CLSID> ids(batch);
        HRESULT hr = S_OK;
        do {
            ULONG fetched = 0;
            hr = e->Next(batch, ids.data(), &fetched);
            ASSERT_TRUE(hr == S_OK || hr == S_FALSE);
            fetchedPerCall->push_back(fetched);
            // Only the first fetched entries of the buffer are valid.
            all->insert(all->end(), ids.begin(), ids.begin() + fetched);
        } while (hr == S_OK);
    };

    std::vector<ULONG> calls;
    std::vector<GUID> found;
    collect(40, &calls, &found);
    // A single class means one call that returns 1 together with S_FALSE.
    EXPECT_EQ(calls, (std::vector<ULONG>{1}));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], CLSID_TestAddin) << "only the class of the category";
    EXPECT_EQ(cats->IsClassOfCategories(CLSID_TestAddin, 1, &CATID_TarvelinAddins, ULONG(-1), nullptr), S_OK);
    EXPECT_EQ(cats->IsClassOfCategories(NumberedClsid(999), 1, &CATID_TarvelinAddins, ULONG(-1), nullptr), S_FALSE);

    {
        // The 44 registrations are made while the batch object lives. Leaving the braces ends it
        // before the enumeration reads the hive.
        CRegistryBatch batch;
        for (int i = 0; i < 44; ++i)
            RegisterInproc(NumberedClsid(i), QStringLiteral(TV_TESTADDIN_PATH), {CATID_TarvelinAddins});
    }
    calls.clear();
    found.clear();
    collect(40, &calls, &found);
    EXPECT_EQ(calls, (std::vector<ULONG>{40, 5})) << "45 classes: a full batch, then the rest with S_FALSE";
    ASSERT_EQ(found.size(), 45u);
    EXPECT_EQ(found[0], CLSID_TestAddin) << "in the order of the hive's CLSID keys";
    EXPECT_EQ(found[1], NumberedClsid(0));
    EXPECT_EQ(found[44], NumberedClsid(43));

    // Removing five of the 45 classes leaves exactly 40, one full batch.
    RegDeleteTreeW(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\") + GuidToString(NumberedClsid(0)));
    RegDeleteTreeW(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\") + GuidToString(NumberedClsid(1)));
    RegDeleteTreeW(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\") + GuidToString(NumberedClsid(2)));
    RegDeleteTreeW(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\") + GuidToString(NumberedClsid(3)));
    RegDeleteTreeW(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\") + GuidToString(NumberedClsid(4)));
    calls.clear();
    found.clear();
    collect(40, &calls, &found);
    EXPECT_EQ(calls, (std::vector<ULONG>{40, 0})) << "exactly 40: S_OK, then an empty S_FALSE";

    // found.front() is an id read from the hive, not the constant.
    CComPtr<IUnknown> addin;
    EXPECT_EQ(addin.CoCreateInstance(found.front(), nullptr, CLSCTX_INPROC_SERVER), S_OK)
        << "a class found by category is created from the hive";
}

TEST_F(Activation, ProgIdsResolveThroughCurVer)
{
    const GUID clsid = GuidLiteral("{005FD9DA-A89C-4D58-9F17-F1CAA02484F9}");
    // The versioned ProgID key holds the CLSID, the version-independent key names it through
    // CurVer, and the CLSID key names the ProgID back.
    CRegKey k;
    k.Create(HKEY_CLASSES_ROOT, QStringLiteral("Tarvelin.MainWindow.1"));
    k.SetStringValue(QString(), QStringLiteral("MainWindow Class"));
    k.SetKeyValue(QStringLiteral("CLSID"), GuidToString(clsid));
    k.Create(HKEY_CLASSES_ROOT, QStringLiteral("Tarvelin.MainWindow"));
    k.SetKeyValue(QStringLiteral("CurVer"), QStringLiteral("Tarvelin.MainWindow.1"));
    k.Create(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\") + GuidToString(clsid));
    k.SetKeyValue(QStringLiteral("ProgID"), QStringLiteral("Tarvelin.MainWindow.1"));

    struct Case {
        const char16_t* text;
        HRESULT hr;
    };
    // The version-independent name resolves through CurVer, and matching ignores case. An unknown
    // name and an empty name both give CO_E_CLASSSTRING.
    for (const Case& c : {Case{u"Tarvelin.MainWindow", S_OK}, Case{u"Tarvelin.MainWindow.1", S_OK},
                          Case{u"tarvelin.mainwindow", S_OK}, Case{u"Tarvelin.NoSuchClass", CO_E_CLASSSTRING},
                          Case{u"", CO_E_CLASSSTRING}}) {
        CLSID out = GUID_NULL;
        EXPECT_EQ(CLSIDFromProgID(c.text, &out), c.hr) << QString::fromUtf16(c.text).toStdString();
        if (c.hr == S_OK) {
            EXPECT_EQ(out, clsid);
        }
    }

    CLSID out = GUID_NULL;
    // CLSIDFromString accepts a lower-case braced GUID, and it also accepts a ProgID.
    EXPECT_EQ(CLSIDFromString(u"{005fd9da-a89c-4d58-9f17-f1caa02484f9}", &out), S_OK);
    EXPECT_EQ(out, clsid);
    EXPECT_EQ(CLSIDFromString(u"Tarvelin.MainWindow", &out), S_OK);
    EXPECT_EQ(CLSIDFromString(u"{not-a-guid}", &out), CO_E_CLASSSTRING);

    LPOLESTR progId = nullptr;
    // The answer is the versioned ProgID from the CLSID key, returned in task memory that the
    // caller frees with CoTaskMemFree.
    ASSERT_EQ(ProgIDFromCLSID(clsid, &progId), S_OK);
    EXPECT_EQ(QString::fromUtf16(progId), QStringLiteral("Tarvelin.MainWindow.1"));
    CoTaskMemFree(progId);

    // Keys naming each other must not loop.
    k.Create(HKEY_CLASSES_ROOT, QStringLiteral("Loop.A"));
    k.SetKeyValue(QStringLiteral("CurVer"), QStringLiteral("Loop.B"));
    k.Create(HKEY_CLASSES_ROOT, QStringLiteral("Loop.B"));
    k.SetKeyValue(QStringLiteral("CurVer"), QStringLiteral("Loop.A"));
    EXPECT_EQ(CLSIDFromProgID(u"Loop.A", &out), CO_E_CLASSSTRING);
}

} // namespace
