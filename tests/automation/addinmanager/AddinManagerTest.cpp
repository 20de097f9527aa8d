// The add-in manager's loading, records, load table and unloading, with real
// in-process add-ins found through the category in a temporary classes hive.
#include "automation/AddinManager.h"
#include "automation/MainApplication.h"
#include "platform/com/ComRuntime.h"
#include "platform/msgbox/MessageBoxService.h"
#include "platform/registry/AppProfile.h"
#include "tests/automation/addinmanager/AddinTestRegistry.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Each test starts with no add-in classes, an empty journal, no recorded message boxes and no
// saved profile key, and with the CMainApplication class object registered in process; TearDown
// unloads the add-ins and revokes that registration with the same cookie.
class AddinManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tvtest::ClearAddinClasses();
        tvtest::ClearTestAddinJournal();
        tvtest::MessageBoxes().Clear();
        // Deleting the key keeps add-in settings saved by an earlier test away from
        // LoadAddinSettings.
        AfxGetAppProfile().DeleteAppKey();
        ASSERT_EQ(ComRegisterClass<CMainApplication>(CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &m_Cookie), S_OK);
    }
    void TearDown() override
    {
        m_Manager.UnloadAllAddins();
        CoRevokeClassObject(m_Cookie);
    }

    // n numbers the test class, and behaviour selects how the test add-in acts; the meanings are
    // noted where each value is used.
    void Register(int n, int behaviour = 0) { tvtest::RegisterAddinClass(tvtest::TestAddinClass(n, behaviour), TV_TEST_ADDIN_PATH); }

    // One flag per record, in session-ID order.
    std::vector<int> LoadFlags() const
    {
        std::vector<int> flags;
        for (const CAddinInfo& a : m_Manager.m_arrAddins)
            flags.push_back(a.m_bLoaded);
        return flags;
    }

    CAddinManager m_Manager;
    DWORD m_Cookie = 0;
};

// One add-in of each kind that can't load, between two good ones: each takes
// its session ID, the good ones load with theirs, nothing crashes.
TEST_F(AddinManagerTest, BrokenAddinsAreSkippedAndTheOthersLoad)
{
    // A file that exists but holds text, so loading fails because it is not a shared library
    // rather than because it is missing.
    const QString notALibrary = tvtest::NewTempDir() + QStringLiteral("/notalibrary.so");
    QFile text(notALibrary);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("this is text, not a shared library\n");
    text.close();

    Register(1);
    tvtest::RegisterAddinClass(tvtest::TestAddinClass(2), QStringLiteral("/nonexistent/libmissing.so"));
    tvtest::RegisterAddinClass(tvtest::TestAddinClass(3), notALibrary);
    tvtest::RegisterAddinClass(tvtest::TestAddinClass(4), QStringLiteral(TV_TEST_NOENTRY_PATH));
    Register(5, 4);  // the library refuses the class
    Register(6, 1);  // Initialize fails: still loaded
    Register(7, 2);  // Initialize throws
    Register(8, 3);  // IAddin only, no IDispatch
    tvtest::RegisterAddinClass(tvtest::TestAddinClass(9), tvtest::NewTempDir()); // a folder
    tvtest::RegisterAddinClass(tvtest::TestAddinClass(10), QStringLiteral("/") + QString(10000, u'x') + QStringLiteral(".so"));
    Register(11);

    EXPECT_TRUE(m_Manager.InitializeAddins());

    // A record exists for all eleven classes, and index i is class i+1; only classes 1, 6, 8 and
    // 11 stay loaded, including class 6 whose Initialize failed, while class 7, which threw, is
    // switched off.
    EXPECT_EQ(LoadFlags(), (std::vector<int>{1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1}));
    std::vector<bool> objects;
    for (const CAddinInfo& a : m_Manager.m_arrAddins)
        objects.push_back(a.m_pAddin != nullptr);
    EXPECT_EQ(objects, (std::vector<bool>{true, false, false, false, false, true, false, true, false, false, true}));
    EXPECT_EQ(m_Manager.m_arrAddins[3].m_clsid, tvtest::TestAddinClass(4));
    // The journal is keyed by session ID: class 7 (index 6) records its call before throwing, and
    // class 8 (index 7), having IAddin only, is initialised bare.
    EXPECT_EQ(tvtest::TestAddinJournal(),
              (QStringList{"0:Initialize app=1", "5:Initialize app=1", "6:Initialize app=1", "7:Initialize bare",
                           "10:Initialize app=1"}));
    // Only the throwing add-in raised a message box; libraries that could not load raised none.
    EXPECT_EQ(tvtest::MessageBoxes().Texts(), QStringList{QStringLiteral("Generic Error")});

    tvtest::ClearTestAddinJournal();
    m_Manager.m_arrAddins[5].m_bLoaded = 0; // disabled add-ins still uninitialise
    EXPECT_TRUE(m_Manager.UnloadAllAddins());
    // Uninitialize reaches each record that still has an object, which includes index 5 after its
    // flag was cleared.
    EXPECT_EQ(tvtest::TestAddinJournal(),
              (QStringList{"0:Uninitialize", "5:Uninitialize", "7:Uninitialize", "10:Uninitialize"}));
    EXPECT_TRUE(m_Manager.m_arrAddins.empty());
    EXPECT_EQ(m_Manager.m_pMainApplication, nullptr);
}

// "Generic Error" runs the event loop while it is open: the add-in that threw
// is already switched off and released by then, so no broadcast reaches it.
TEST_F(AddinManagerTest, AnAddinThatThrowsOnInitialisationIsOffBeforeTheMessageShows)
{
    // A message box that fires a broadcast from inside Show, recording whether the throwing add-in
    // is already switched off and released at that moment.
    class CBroadcastingBox : public IMessageBoxService {
    public:
        explicit CBroadcastingBox(CAddinManager& manager) : m_Manager(manager) {}
        int Show(const QString& text, const QString&, unsigned) override
        {
            texts << text;
            m_Manager.FireMianWndProc(3, 0, 0);
            const CAddinInfo& thrower = m_Manager.m_arrAddins[1];
            // Index 1 is class 2, the add-in that throws.
            offWhenShown = thrower.m_bLoaded == 0 && thrower.m_pAddin == nullptr;
            return IDOK;
        }
        QStringList texts;
        bool offWhenShown = false;

    private:
        CAddinManager& m_Manager;
    } box(m_Manager);

    Register(1);
    Register(2, 2); // Initialize throws
    SetMessageBoxService(&box);
    m_Manager.InitializeAddins();
    // Restores the shared fake so that later code does not reach the stack-local box after this
    // test ends.
    SetMessageBoxService(&tvtest::MessageBoxes());
    EXPECT_EQ(box.texts, QStringList{QStringLiteral("Generic Error")});
    EXPECT_TRUE(box.offWhenShown);
    // Only index 0 receives the broadcast made while the box was open.
    EXPECT_EQ(tvtest::TestAddinJournal(),
              (QStringList{"0:Initialize app=1", "1:Initialize app=1", "0:MianWndProc 3|vt=19|0|0|low=0"}));
}

TEST_F(AddinManagerTest, ClassesComeInBatchesOfFortyAndEachIsInitialisedOnceWithItsIndex)
{
    // Forty-five classes run past one batch of forty, so the checks below catch a class that is
    // skipped or initialised twice at the batch boundary.
    for (int n = 1; n <= 45; ++n)
        Register(n);
    EXPECT_TRUE(m_Manager.InitializeAddins());
    ASSERT_EQ(m_Manager.GetAddinCount(), 45);
    const QStringList journal = tvtest::TestAddinJournal();
    ASSERT_EQ(journal.size(), 45);
    for (int i = 0; i < 45; ++i) {
        // Session IDs follow registration order: ID i belongs to class i+1.
        EXPECT_EQ(journal[i], QStringLiteral("%1:Initialize app=1").arg(i));
        EXPECT_EQ(m_Manager.m_arrAddins[size_t(i)].m_clsid, tvtest::TestAddinClass(i + 1));
    }
}

TEST_F(AddinManagerTest, CategoryFromTheOemSettings)
{
    const QString other = QStringLiteral("{0B7A5C1E-1111-4222-8333-444455556666}");
    // Class 1 is registered under the other category, and class 2 under the default one that
    // Register uses.
    tvtest::RegisterAddinClass(tvtest::TestAddinClass(1), TV_TEST_ADDIN_PATH, other);
    Register(2);

    m_Manager.m_strComponentCategory = other;
    EXPECT_TRUE(m_Manager.InitializeAddins());
    ASSERT_EQ(m_Manager.GetAddinCount(), 1);
    EXPECT_EQ(m_Manager.m_arrAddins[0].m_clsid, tvtest::TestAddinClass(1));
    // Unloading first ensures the second InitializeAddins starts with no records.
    m_Manager.UnloadAllAddins();

    // Text that cannot be read as a category ID makes InitializeAddins return false, load nothing
    // and show that message.
    m_Manager.m_strComponentCategory = QStringLiteral("not a category");
    EXPECT_FALSE(m_Manager.InitializeAddins());
    EXPECT_EQ(m_Manager.GetAddinCount(), 0);
    EXPECT_EQ(tvtest::MessageBoxes().Texts(), QStringList{QStringLiteral("Failed to load component category ID")});
}

TEST_F(AddinManagerTest, LoadTableComesFromTheRecordsUntilSettingsWereSaved)
{
    Register(1);
    Register(2);
    Register(3);
    ASSERT_TRUE(m_Manager.InitializeAddins());
    m_Manager.m_arrAddins[0].m_strName = QStringLiteral("Alpha");
    m_Manager.m_arrAddins[1].m_strName = QStringLiteral("Beta");
    m_Manager.m_arrAddins[2].m_strName = QStringLiteral("Gamma");
    m_Manager.m_arrAddins[1].m_bLoaded = 0;

    // Nothing saved yet: every add-in's current name and flag.
    EXPECT_EQ(m_Manager.LoadAddinSettings(), 1);
    ASSERT_EQ(m_Manager.m_arrLoadingInfo.size(), 3u);
    EXPECT_EQ(m_Manager.m_arrLoadingInfo[1].m_strAddinName, QStringLiteral("Beta"));
    EXPECT_EQ(m_Manager.m_arrLoadingInfo[1].m_bLoadAddin, 0);
    CRegKey probe;
    // Reading the settings while none are saved does not create the Settings key.
    EXPECT_NE(probe.Open(HKEY_CURRENT_USER, AfxGetAppProfile().SectionKeyPath(QStringLiteral("Settings"))), ERROR_SUCCESS);

    // The dialog's flags: the first record of the name; unknown names change nothing.
    EXPECT_TRUE(m_Manager.SetAddinLoadState(QStringLiteral("Gamma"), 0));
    // Matching here is case-sensitive, so "gamma" finds no record.
    EXPECT_FALSE(m_Manager.SetAddinLoadState(QStringLiteral("gamma"), 1));
    // Whatever value this holds is saved as is and returned by the next LoadAddinSettings.
    m_Manager.m_bLoadAllAdins = 7;
    EXPECT_TRUE(m_Manager.SaveAddinSettings());
    const QString section = QStringLiteral("Settings\\Addin Manager\\");
    EXPECT_EQ(AfxGetAppProfile().GetProfileInt(section, QStringLiteral("LoadAllAdins"), -1), 7);
    EXPECT_EQ(AfxGetAppProfile().GetProfileInt(section + QStringLiteral("Gamma"), QStringLiteral("LoadAddin"), -1), 0);
    EXPECT_EQ(AfxGetAppProfile().GetProfileInt(section + QStringLiteral("Alpha"), QStringLiteral("LoadAddin"), -1), 1);

    // The next start reads the saved names; a name differing in case matches,
    // a name without settings is missing from the table.
    CAddinManager next;
    // Registry key names ignore case, so this write replaces Beta's saved 0 with 1, while the
    // table keeps the spelling "Beta".
    AfxGetAppProfile().WriteProfileInt(section + QStringLiteral("BETA"), QStringLiteral("LoadAddin"), 1);
    // A record named Delta that has no saved settings; it does not appear in the table that is
    // read.
    next.m_arrAddins.resize(1);
    next.m_arrAddins[0].m_strName = QStringLiteral("Delta");
    EXPECT_EQ(next.LoadAddinSettings(), 7);
    QStringList table;
    for (const CAddinLoadingInfo& e : next.m_arrLoadingInfo)
        table << QStringLiteral("%1=%2").arg(e.m_strAddinName).arg(e.m_bLoadAddin);
    EXPECT_EQ(table, (QStringList{"Alpha=1", "Beta=1", "Gamma=0"}));
    // Unlike SetAddinLoadState, this matches names regardless of case, so Alpha's entry is updated
    // and no fourth entry is added.
    next.SetAddinLoadingInfo(QStringLiteral("ALPHA"), 0);
    EXPECT_EQ(next.m_arrLoadingInfo.size(), 3u);
    EXPECT_EQ(next.m_arrLoadingInfo[0].m_bLoadAddin, 0);
    next.m_arrAddins.clear();
}

TEST_F(AddinManagerTest, RecordsAndExperimentGroups)
{
    Register(1);
    ASSERT_TRUE(m_Manager.InitializeAddins());

    // Invalid session IDs: the record operations throw, the group operations do nothing.
    EXPECT_THROW(m_Manager.GetAddinInfo(1), CInvalidArgException);
    EXPECT_THROW(m_Manager.SetAddinInfo(-1, CAddinInfo()), CInvalidArgException);
    EXPECT_THROW(m_Manager.AddAddinMenuInfo(5, CAddinCommadInfo()), CInvalidArgException);
    EXPECT_THROW(m_Manager.AddAddinRibbonInfo(1, CRibbonAddinCommandInfo()), CInvalidArgException);
    // An invalid ID here is ignored silently, without an exception.
    m_Manager.AddExperiment(1, QStringLiteral("A"), QStringLiteral("e"));
    EXPECT_FALSE(m_Manager.DeleteExperimentGroup(-1, QStringLiteral("A")));

    m_Manager.AddExperiment(0, QStringLiteral("A"), QStringLiteral("e1"));
    m_Manager.AddExperiment(0, QStringLiteral("B"), QStringLiteral("f"));
    // Adding a name that is already present appends it again, so group A holds e1 twice.
    m_Manager.AddExperiment(0, QStringLiteral("A"), QStringLiteral("e1"));
    m_Manager.AddExperiment(0, QStringLiteral("A"), QStringLiteral("e2"));
    auto groups = m_Manager.GetAddinInfo(0).m_arrExperimentGroups;
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].m_arrExperiments, (QStringList{"e1", "e1", "e2"}));

    // Only one of the two copies of e1 is removed.
    EXPECT_TRUE(m_Manager.DeleteExperiment(0, QStringLiteral("A"), QStringLiteral("e1")));
    // Experiment names are compared exactly, so "E2" does not match "e2".
    EXPECT_FALSE(m_Manager.DeleteExperiment(0, QStringLiteral("A"), QStringLiteral("E2")));
    EXPECT_TRUE(m_Manager.DeleteExperiment(0, QStringLiteral("B"), QStringLiteral("f")));
    EXPECT_FALSE(m_Manager.DeleteExperiment(0, QStringLiteral("C"), QStringLiteral("f")));
    groups = m_Manager.GetAddinInfo(0).m_arrExperimentGroups;
    ASSERT_EQ(groups.size(), 2u); // the emptied group stays
    EXPECT_EQ(groups[0].m_arrExperiments, (QStringList{"e1", "e2"}));
    EXPECT_TRUE(groups[1].m_arrExperiments.isEmpty());
    EXPECT_TRUE(m_Manager.DeleteExperimentGroup(0, QStringLiteral("B")));
    // The group is already gone, so the second deletion reports false.
    EXPECT_FALSE(m_Manager.DeleteExperimentGroup(0, QStringLiteral("B")));

    // Records are values; the copy's menu and ribbon records append.
    CAddinInfo info = m_Manager.GetAddinInfo(0);
    info.m_strName = QStringLiteral("Named");
    EXPECT_TRUE(m_Manager.SetAddinInfo(0, info));
    CAddinCommadInfo menu;
    menu.m_strMenuName = QStringLiteral("Run");
    m_Manager.AddAddinMenuInfo(0, menu);
    // Adding the same menu record twice stores two entries, since no duplicates are merged.
    m_Manager.AddAddinMenuInfo(0, menu);
    EXPECT_EQ(m_Manager.GetAddinInfo(0).m_strName, QStringLiteral("Named"));
    EXPECT_EQ(m_Manager.GetAddinInfo(0).m_arrMenuCommands.size(), 2u);
    EXPECT_EQ(m_Manager.GetAddinInfo(0).m_pAddin, m_Manager.m_arrAddins[0].m_pAddin);
}

} // namespace
