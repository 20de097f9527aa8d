// The application profile with the class library's semantics.
#include "platform/registry/AppProfile.h"
#include "platform/registry/RegKey.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Checks CAppProfile, which keeps sections and entries as subkeys and values under the application
// key that AppKeyPath names. Reads give back the caller's default when an entry is missing or has
// the other type, and they create nothing. Writes store integers as REG_DWORD and strings as text,
// and section names ignore a trailing backslash and letter case. Renaming a profile or deleting
// its key affects that instance only. SetUp gives each test a new XDG_CONFIG_HOME and resets the
// registry cache, so every test starts with an empty hive.
class Profile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A temporary config folder of its own per test; the cache reset after it stops keys
        // loaded by an earlier test from showing up here.
        qputenv("XDG_CONFIG_HOME", tvtest::NewTempDir(QStringLiteral("config")).toLocal8Bit());
        RegistryResetCache();
    }
};

TEST_F(Profile, DefaultsAndRoundTrips)
{
    CAppProfile p;
    EXPECT_EQ(p.AppKeyPath(), QStringLiteral("Software\\Halvory\\Tarvelin"));
    // Nothing has been written yet, so both getters return exactly the defaults passed in (216 and
    // "mp4").
    EXPECT_EQ(p.GetProfileInt(QStringLiteral("Workspace"), QStringLiteral("ApplicationLook"), 216), 216);
    EXPECT_EQ(p.GetProfileString(QStringLiteral("Video Recording Properties"), QStringLiteral("Video Format"),
                                 QStringLiteral("mp4")),
              QStringLiteral("mp4"));
    CRegKey none;
    // The two reads above must not have made the application key, so opening it still fails.
    EXPECT_EQ(none.Open(HKEY_CURRENT_USER, p.AppKeyPath()), ERROR_FILE_NOT_FOUND) << "reading creates nothing";

    // The negative number is stored in a REG_DWORD (checked below) and still reads back as -3, so
    // the 32-bit pattern is reinterpreted as signed on the way back.
    ASSERT_TRUE(p.WriteProfileInt(QStringLiteral("DefaultSettings"), QStringLiteral("DefaultTab"), -3));
    ASSERT_TRUE(p.WriteProfileString(QStringLiteral("DefaultSettings"), QStringLiteral("Name"), QStringLiteral("x y")));
    EXPECT_EQ(p.GetProfileInt(QStringLiteral("DefaultSettings"), QStringLiteral("DefaultTab"), 0), -3);
    EXPECT_EQ(p.GetProfileString(QStringLiteral("DefaultSettings"), QStringLiteral("Name")), QStringLiteral("x y"));
    EXPECT_EQ(p.GetProfileInt(QStringLiteral("DefaultSettings"), QStringLiteral("Name"), 9), 9)
        << "a string is no integer: the default";
    // The reverse mismatch also gives the default: a DWORD entry is not formatted as text for a
    // string read.
    EXPECT_EQ(p.GetProfileString(QStringLiteral("DefaultSettings"), QStringLiteral("DefaultTab"), QStringLiteral("d")),
              QStringLiteral("d"));

    CRegKey key;
    // A section is a subkey of the application key, joined to it with a backslash.
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, QStringLiteral("Software\\Halvory\\Tarvelin\\DefaultSettings")), ERROR_SUCCESS);
    RegValue v;
    key.QueryValue(QStringLiteral("DefaultTab"), v);
    EXPECT_EQ(v.type, DWORD(REG_DWORD));

    // Once the entry is deleted, the getter sees no value and falls back to "gone".
    ASSERT_TRUE(p.DeleteProfileEntry(QStringLiteral("DefaultSettings"), QStringLiteral("Name")));
    EXPECT_EQ(p.GetProfileString(QStringLiteral("DefaultSettings"), QStringLiteral("Name"), QStringLiteral("gone")),
              QStringLiteral("gone"));
}

TEST_F(Profile, AddinSectionsWithTrailingSeparator)
{
    CAppProfile p;
    // The section name ends with a separator; the read below without it finds the same key, so the
    // trailing backslash is dropped.
    p.WriteProfileInt(QStringLiteral("Settings\\Addin Manager\\"), QStringLiteral("LoadAllAdins"), 1);
    p.WriteProfileInt(QStringLiteral("Settings\\Addin Manager\\") + QStringLiteral("Sample Addin"),
                      QStringLiteral("LoadAddin"), 0);
    EXPECT_EQ(p.GetProfileInt(QStringLiteral("Settings\\Addin Manager"), QStringLiteral("LoadAllAdins"), 7), 1);
    // The lower-case "sample addin" finds the entry written under "Sample Addin", because section
    // names compare without regard to case.
    EXPECT_EQ(p.GetProfileInt(QStringLiteral("Settings\\Addin Manager\\sample addin"), QStringLiteral("LoadAddin"), 1), 0);

    // The add-in names are the subkeys of the manager's key.
    CRegKey k;
    ASSERT_EQ(k.Open(HKEY_CURRENT_USER, QStringLiteral("Software\\Halvory\\Tarvelin\\Settings\\Addin Manager")),
              ERROR_SUCCESS);
    // Only the second write made a subkey, and it keeps the case it was written with; the first
    // write only added a value to the manager's key.
    EXPECT_EQ(k.SubKeyNames(), QStringList{QStringLiteral("Sample Addin")});
}

TEST_F(Profile, RenamedApplicationAndRemoval)
{
    CAppProfile p;
    // The new name applies to p alone; its write below goes under the renamed key.
    p.SetProfileName(QStringLiteral("Brandname"));
    p.WriteProfileInt(QStringLiteral("Workspace"), QStringLiteral("ApplicationLook"), 210);
    // A new profile still uses the default name, so it does not see p's 210 and returns the
    // default 216.
    CAppProfile def;
    EXPECT_EQ(def.GetProfileInt(QStringLiteral("Workspace"), QStringLiteral("ApplicationLook"), 216), 216);
    // The global profile keeps its own name too, which shows SetProfileName changes no shared
    // state.
    EXPECT_EQ(AfxGetAppProfile().ProfileName(), QStringLiteral("Tarvelin"));

    // Deleting a section that was never written reports failure.
    EXPECT_FALSE(p.DeleteProfileSection(QStringLiteral("Nothing")));
    // DeleteAppKey removes the renamed application's whole key, so the value written at the start
    // of this test reads as missing afterwards.
    ASSERT_TRUE(p.DeleteAppKey());
    EXPECT_EQ(p.GetProfileInt(QStringLiteral("Workspace"), QStringLiteral("ApplicationLook"), 216), 216);
    CRegKey maker;
    EXPECT_EQ(maker.Open(HKEY_CURRENT_USER, QStringLiteral("Software\\Halvory")), ERROR_SUCCESS)
        << "only the application's key goes";
}

} // namespace
