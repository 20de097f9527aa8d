// The registrar script runner: the script form, replacements, the three key
// modifiers on register and unregister, and scripts that must change nothing.

#include "platform/registrar/Registrar.h"

#include "platform/registry/RegKey.h"
#include "tests/support/RegistryDump.h"

#include <gtest/gtest.h>

namespace {

// Flattens the whole classes root into lines. A key appears as its path, and a value as
// path|name=data, with an empty name for the default value. Numeric data carries the # prefix
// passed here, as in Count=#42.
QStringList Classes()
{
    QStringList out;
    tvtest::DumpRegistry(HKEY_CLASSES_ROOT, QString(), out, QStringLiteral("#"));
    return out;
}

class Registrar : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Empties the classes root so that each test starts with no keys and can compare whole
        // dumps.
        RegDeleteTreeW(HKEY_CLASSES_ROOT, QString());
        // MODULE carries its own quotes, so the written value is "/x/app" with the quotes
        // included.
        reg.AddReplacement(QStringLiteral("MODULE"), QStringLiteral("\"/x/app\""));
        reg.AddReplacement(QStringLiteral("NAME"), QStringLiteral("Thing"));
    }
    CRegistrar reg;
};

// Inside quotes, '' is one quote and %% is one percent sign, so the default value reads It's 100%.
// The value d 0x10 is stored as 16.
const char* kScript = R"(HKCR
{
	Demo.%NAME%.1 = s '%NAME% Class'
	{
		CLSID = s '{00000000-0000-0000-0000-000000000001}'
	}
	NoRemove CLSID
	{
		ForceRemove {00000000-0000-0000-0000-000000000001} = s 'It''s 100%%'
		{
			ForceRemove Programmable
			'Local Server' = s %MODULE%
			{
				val ServerExecutable = s '/x/app'
				val Count = d 42
				val Mask = d 0x10
			}
		}
	}
}
)";

} // namespace

TEST_F(Registrar, RegistersKeysValuesAndReplacements)
{
    ASSERT_EQ(reg.Register(QString::fromUtf8(kScript)), S_OK) << reg.LastError().toStdString();
    const QString c = QStringLiteral("CLSID\\{00000000-0000-0000-0000-000000000001}");
    EXPECT_EQ(Classes(), (QStringList{"CLSID", c, c + "|=It's 100%", c + "\\Local Server",
                                      c + "\\Local Server|=\"/x/app\"", c + "\\Local Server|Count=#42",
                                      c + "\\Local Server|Mask=#16", c + "\\Local Server|ServerExecutable=/x/app",
                                      c + "\\Programmable", "Demo.Thing.1", "Demo.Thing.1|=Thing Class",
                                      "Demo.Thing.1\\CLSID",
                                      "Demo.Thing.1\\CLSID|={00000000-0000-0000-0000-000000000001}"}));
    // Registering the same script a second time must leave the dump unchanged.
    const QStringList once = Classes();
    ASSERT_EQ(reg.Register(QString::fromUtf8(kScript)), S_OK);
    EXPECT_EQ(Classes(), once);
}

TEST_F(Registrar, ForceRemoveReplacesTheWholeKeyWhenRegistering)
{
    // This stale subkey sits under the ForceRemove key, which is cleared as a whole before it is
    // written, so the subkey is gone afterwards.
    CRegKey stale;
    ASSERT_EQ(stale.Create(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\{00000000-0000-0000-0000-000000000001}\\Old")),
              ERROR_SUCCESS);
    stale.Close();
    ASSERT_EQ(reg.Register(QString::fromUtf8(kScript)), S_OK);
    EXPECT_FALSE(Classes().contains(QStringLiteral("CLSID\\{00000000-0000-0000-0000-000000000001}\\Old")));
}

TEST_F(Registrar, UnregisterRemovesOnlyWhatNothingElseNeeds)
{
    ASSERT_EQ(reg.Register(QString::fromUtf8(kScript)), S_OK);
    // Foreign content: a sibling under the NoRemove root, and a value in a
    // key the script would otherwise remove.
    CRegKey key;
    key.Create(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\{99999999-0000-0000-0000-000000000000}"));
    key.Close();
    key.Create(HKEY_CLASSES_ROOT, QStringLiteral("Demo.Thing.1"));
    key.SetStringValue(QStringLiteral("Extra"), QStringLiteral("x"));
    key.Close();

    // Unregistering keeps the NoRemove CLSID key and the foreign CLSID sibling. It also keeps
    // Demo.Thing.1 because of its foreign value, while removing the script's own default value and
    // CLSID subkey from it.
    ASSERT_EQ(reg.Unregister(QString::fromUtf8(kScript)), S_OK);
    EXPECT_EQ(Classes(), (QStringList{"CLSID", "CLSID\\{99999999-0000-0000-0000-000000000000}", "Demo.Thing.1",
                                      "Demo.Thing.1|Extra=x"}));
    // The NoRemove root stays even when empty; unregistering again is no failure.
    RegDeleteTreeW(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\{99999999-0000-0000-0000-000000000000}"));
    ASSERT_EQ(reg.Unregister(QString::fromUtf8(kScript)), S_OK);
    EXPECT_EQ(Classes(), (QStringList{"CLSID", "Demo.Thing.1", "Demo.Thing.1|Extra=x"}));
}

TEST_F(Registrar, DeleteModifierRemovesOnRegister)
{
    CRegKey key;
    key.Create(HKEY_CLASSES_ROOT, QStringLiteral("Obsolete\\Sub"));
    key.Close();
    // Delete removes Obsolete together with its subkey during registration, and the long hive name
    // is accepted.
    ASSERT_EQ(reg.Register(QStringLiteral("HKEY_CLASSES_ROOT { Delete Obsolete  Fresh = s 'new' }")), S_OK);
    EXPECT_EQ(Classes(), (QStringList{"Fresh", "Fresh|=new"}));
}

TEST_F(Registrar, BadScriptsChangeNothing)
{
    const struct {
        const char* script;
        const char* error;
    } cases[] = {
        {"HKCR { A = s 'x' { B = s 'y' }", "line 1: expected a key name or '}', found the end of the script"},
        {"HKXX { A }", "line 1: expected a hive name (HKCR, HKCU, HKLM), found 'HKXX'"},
        {"HKCR { A = q 'x' }", "line 1: expected a value type (s or d), found 'q'"},
        {"HKCR { A = s 'unterminated }", "line 1: unterminated quoted text"},
        {"HKCR {\n A = d 'many' }", "line 2: expected a 32-bit number, found 'many'"},
        {"HKCR { A = s '%NOSUCH%' }", "line 1: no replacement for %NOSUCH%"},
        {"HKCR { A { val B s 'x' } }", "line 1: expected '=', found 's'"},
        {"HKCR { NoRemove CLSID { ForceRemove '%EMPTY%' } }", "line 1: expected a key name without '\\', found ''"},
        {"HKCR { NoRemove CLSID { ForceRemove '%SEP%' } }", "line 1: expected a key name without '\\', found '\\'"},
        {"HKCR { 'A\\B' = s 'x' }", "line 1: expected a key name without '\\', found 'A\\B'"},
    };
    // After replacement, these give an empty key name and a key name that is only a backslash, and
    // both are refused.
    reg.AddReplacement(QStringLiteral("EMPTY"), QString());
    reg.AddReplacement(QStringLiteral("SEP"), QStringLiteral("\\"));
    // Every case fails on both register and unregister and leaves the root empty. So even where
    // the opening part of a script is valid, nothing is written before the error is found.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(reg.Register(QString::fromUtf8(c.script)), E_FAIL);
        EXPECT_EQ(reg.LastError(), QString::fromUtf8(c.error));
        EXPECT_EQ(reg.Unregister(QString::fromUtf8(c.script)), E_FAIL);
        EXPECT_TRUE(Classes().isEmpty());
    }
    EXPECT_EQ(reg.RegisterResource(QStringLiteral(":/registrar/NoSuchScript.rgs")), E_FAIL);
    EXPECT_TRUE(Classes().isEmpty());

    // Nesting as deep as the registry allows is read; deeper is refused, however deep.
    const auto nested = [](int levels) {
        QString script = QStringLiteral("HKCR\n{\n");
        for (int i = 0; i < levels; ++i)
            script += QStringLiteral("k {\n");
        for (int i = 0; i < levels + 1; ++i)
            script += QStringLiteral("}\n");
        return script;
    };
    for (int levels : {513, 50000}) {
        SCOPED_TRACE(levels);
        EXPECT_EQ(reg.Register(nested(levels)), E_FAIL);
        EXPECT_EQ(reg.LastError(), QStringLiteral("line 515: expected keys nested at most 512 levels deep, found 'k'"));
        EXPECT_TRUE(Classes().isEmpty());
    }
    // Exactly 512 levels is accepted.
    EXPECT_EQ(reg.Register(nested(512)), S_OK);
}
