// Registration of the whole server into the classes hive: the exact keys and
// values of every class script, the AppID script and the type library,
// registering twice, unregistering, and ProgID resolution through CurVer.

#include "resources/typelib/ClassTable.h"

#include "platform/com/Com.h"
#include "platform/registry/RegKey.h"
#include "tests/support/RegistryDump.h"

#include <gtest/gtest.h>

using namespace tvtypelib;

namespace {

const QString kModule = QStringLiteral("/opt/tarvelin/bin/tarvelin");

QStringList Dump(const QString& path = QString())
{
    QStringList out;
    tvtest::DumpRegistry(HKEY_CLASSES_ROOT, path, out);
    return out;
}

class ServerRegistration : public ::testing::Test {
protected:
    void SetUp() override { RegDeleteTreeW(HKEY_CLASSES_ROOT, QString()); }
};

} // namespace

TEST_F(ServerRegistration, WritesTheKeysOfEveryScript)
{
    QString error;
    ASSERT_EQ(UpdateServerRegistry(kModule, true, &error), S_OK) << error.toStdString();

    const QString q = QStringLiteral("\"/opt/tarvelin/bin/tarvelin\"");
    const QString libid = QStringLiteral("{38379857-2986-4CD5-B26F-C2FED468D342}");
    for (const ClassEntry& e : ClassTable()) {
        const QString name = QString::fromUtf16(e.name);
        SCOPED_TRACE(name.toStdString());
        const QString clsid = GuidToString(e.clsid);
        const QString desc = name + QStringLiteral(" Class");
        const QString c = QStringLiteral("CLSID\\") + clsid;
        QStringList expected = {
            c,
            c + QStringLiteral("|=") + desc,
        };
        if (e.control)
            expected << c + QStringLiteral("|AppID={BD66AE04-8759-4944-84DA-71C181AEF3C0}");
        if (e.control)
            expected << c + QStringLiteral("\\Control");
        expected << c + QStringLiteral("\\LocalServer32") << c + QStringLiteral("\\LocalServer32|=") + q
                 << c + QStringLiteral("\\LocalServer32|ServerExecutable=") + kModule;
        if (e.control)
            expected << c + QStringLiteral("\\MiscStatus") << c + QStringLiteral("\\MiscStatus|=0") << c + QStringLiteral("\\MiscStatus\\1")
                     << c + QStringLiteral("\\MiscStatus\\1|=131473");
        expected << c + QStringLiteral("\\ProgID") << c + QStringLiteral("\\ProgID|=Tarvelin.") + name + QStringLiteral(".1") << c + QStringLiteral("\\Programmable");
        if (e.control)
            expected << c + QStringLiteral("\\ToolboxBitmap32")
                     << c + QStringLiteral("\\ToolboxBitmap32|=") + q + (name == u"GraphCtl" ? QStringLiteral(", 332") : QStringLiteral(", 340"));
        expected << c + QStringLiteral("\\TypeLib") << c + QStringLiteral("\\TypeLib|=") + libid << c + QStringLiteral("\\Version") << c + QStringLiteral("\\Version|=1.0")
                 << c + QStringLiteral("\\VersionIndependentProgID") << c + QStringLiteral("\\VersionIndependentProgID|=Tarvelin.") + name;
        EXPECT_EQ(Dump(c), expected);

        const QString p1 = QStringLiteral("Tarvelin.") + name + QStringLiteral(".1");
        EXPECT_EQ(Dump(p1), (QStringList{p1, p1 + QStringLiteral("|=") + desc, p1 + QStringLiteral("\\CLSID"), p1 + QStringLiteral("\\CLSID|=") + clsid}));
        const QString p = QStringLiteral("Tarvelin.") + name;
        EXPECT_EQ(Dump(p), (QStringList{p, p + QStringLiteral("|=") + desc, p + QStringLiteral("\\CurVer"), p + QStringLiteral("\\CurVer|=") + p1}));
    }
    EXPECT_EQ(Dump(QStringLiteral("AppID")),
              (QStringList{"AppID", "AppID\\Tarvelin.EXE",
                           "AppID\\Tarvelin.EXE|AppID={BD66AE04-8759-4944-84DA-71C181AEF3C0}",
                           "AppID\\{BD66AE04-8759-4944-84DA-71C181AEF3C0}",
                           "AppID\\{BD66AE04-8759-4944-84DA-71C181AEF3C0}|=Tarvelin"}));
    // 2 ProgID keys per class, CLSID, AppID, TypeLib and Interface.
    CRegKey root;
    ASSERT_EQ(root.Open(HKEY_CLASSES_ROOT, QString()), ERROR_SUCCESS);
    EXPECT_EQ(root.SubKeyNames().size(), 54);
}

TEST_F(ServerRegistration, RegistersTheTypeLibraryAndItsInterfaces)
{
    ASSERT_EQ(UpdateServerRegistry(kModule, true), S_OK);
    const QString t = QStringLiteral("TypeLib\\{38379857-2986-4CD5-B26F-C2FED468D342}");
    EXPECT_EQ(Dump(t), (QStringList{t, t + "\\1.0", t + "\\1.0|=Tarvelin", t + "\\1.0\\409", t + "\\1.0\\409\\win64",
                                    t + "\\1.0\\409\\win64|=" + kModule, t + "\\1.0\\FLAGS", t + "\\1.0\\FLAGS|=0",
                                    t + "\\1.0\\HELPDIR", t + "\\1.0\\HELPDIR|=/opt/tarvelin/bin"}));
    const QString i = QStringLiteral("Interface\\{76AF030A-35A8-405B-B649-ACE818A007BC}");
    const QString ps = QStringLiteral("{00020424-0000-0000-C000-000000000046}");
    EXPECT_EQ(Dump(i), (QStringList{i, i + "|=IMainWindow", i + "\\ProxyStubClsid", i + "\\ProxyStubClsid|=" + ps,
                                    i + "\\ProxyStubClsid32", i + "\\ProxyStubClsid32|=" + ps, i + "\\TypeLib",
                                    i + "\\TypeLib|={38379857-2986-4CD5-B26F-C2FED468D342}",
                                    i + "\\TypeLib|Version=1.0"}));
    CRegKey interfaces;
    ASSERT_EQ(interfaces.Open(HKEY_CLASSES_ROOT, QStringLiteral("Interface")), ERROR_SUCCESS);
    EXPECT_EQ(interfaces.SubKeyNames().size(), 25);
}

TEST_F(ServerRegistration, RegisteringTwiceLeavesTheSameKeys)
{
    ASSERT_EQ(UpdateServerRegistry(kModule, true), S_OK);
    const QStringList once = Dump();
    ASSERT_EQ(UpdateServerRegistry(kModule, true), S_OK);
    EXPECT_EQ(Dump(), once);
}

TEST_F(ServerRegistration, UnregisteringRemovesWhatItWroteButNotTheRoots)
{
    // Something of another program's in the shared places.
    CRegKey other;
    ASSERT_EQ(other.Create(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\{11111111-2222-3333-4444-555555555555}")),
              ERROR_SUCCESS);
    other.Close();
    ASSERT_EQ(UpdateServerRegistry(kModule, true), S_OK);
    CRegKey extra;
    ASSERT_EQ(extra.Create(HKEY_CLASSES_ROOT, QStringLiteral("Tarvelin.MainWindow")), ERROR_SUCCESS);
    extra.SetStringValue(QStringLiteral("Note"), QStringLiteral("kept"));
    extra.Close();

    ASSERT_EQ(UpdateServerRegistry(kModule, false), S_OK);
    EXPECT_EQ(Dump(), (QStringList{"AppID", "CLSID", "CLSID\\{11111111-2222-3333-4444-555555555555}", "Interface",
                                   "Tarvelin.MainWindow", "Tarvelin.MainWindow|Note=kept", "TypeLib"}));

    // With nothing foreign the roots stay, empty.
    RegDeleteTreeW(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\{11111111-2222-3333-4444-555555555555}"));
    RegDeleteTreeW(HKEY_CLASSES_ROOT, QStringLiteral("Tarvelin.MainWindow"));
    ASSERT_EQ(UpdateServerRegistry(kModule, true), S_OK);
    ASSERT_EQ(UpdateServerRegistry(kModule, false), S_OK);
    EXPECT_EQ(Dump(), (QStringList{"AppID", "CLSID", "Interface", "TypeLib"}));
    // Unregistering what is not there is no failure.
    EXPECT_EQ(UpdateServerRegistry(kModule, false), S_OK);
}

TEST_F(ServerRegistration, ProgIDsResolveThroughCurVer)
{
    ASSERT_EQ(UpdateServerRegistry(kModule, true), S_OK);
    for (const char16_t* progId : {u"Tarvelin.MainWindow", u"Tarvelin.MainWindow.1"}) {
        CLSID clsid = GUID_NULL;
        EXPECT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
        EXPECT_EQ(clsid, CLSID_MainWindow);
    }
    LPOLESTR progId = nullptr;
    ASSERT_EQ(ProgIDFromCLSID(CLSID_GraphCtl, &progId), S_OK);
    EXPECT_EQ(QString::fromUtf16(progId), u"Tarvelin.GraphCtl.1");
    CoTaskMemFree(progId);
    CLSID clsid = GUID_NULL;
    EXPECT_EQ(CLSIDFromProgID(u"Tarvelin.NoSuchClass", &clsid), CO_E_CLASSSTRING);
}
