// Event delivery: broadcasts in session-ID order to loaded add-ins, targeted
// events to the owner whatever its flag, the experiment list's checked
// broadcasts, the window-procedure arguments, and add-ins that fail or throw.
#include "automation/AddinManager.h"
#include "automation/MainApplication.h"
#include "core/AddinEventSink.h"
#include "platform/com/ComRuntime.h"
#include "tests/automation/addinmanager/AddinTestRegistry.h"
#include "tests/support/TestEnvironment.h"

#include <QThread>

#include <gtest/gtest.h>

namespace {

class AddinEventsTest : public ::testing::Test {
protected:
    // The add-ins, by behaviour, in session order.
    void Load(std::initializer_list<int> behaviours)
    {
        tvtest::ClearAddinClasses();
        ASSERT_EQ(ComRegisterClass<CMainApplication>(CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &m_Cookie), S_OK);
        int n = 1;
        for (int b : behaviours)
            tvtest::RegisterAddinClass(tvtest::TestAddinClass(n++, b), TV_TEST_ADDIN_PATH);
        ASSERT_TRUE(m_Manager.InitializeAddins());
        tvtest::ClearTestAddinJournal();
        tvtest::MessageBoxes().Clear();
    }
    void TearDown() override
    {
        m_Manager.UnloadAllAddins();
        CoRevokeClassObject(m_Cookie);
    }

    CAddinManager m_Manager;
    DWORD m_Cookie = 0;
};

TEST_F(AddinEventsTest, BroadcastsGoInOrderToLoadedAddinsAndTargetedOnesToTheOwnerOnly)
{
    Load({0, 6, 3, 0}); // recording, failing events, IAddin only, recording
    m_Manager.m_arrAddins[3].m_bLoaded = 0;

    m_Manager.FireOnBeforeAddinControlsLoad();
    m_Manager.FireOnDocumentOpened(QStringLiteral("/tmp/a b.tvl"));
    m_Manager.FireOnNewDocument(QString());
    m_Manager.FireOnStatusChange(10001, QStringLiteral("Prism"), QStringLiteral("3"));
    // Targeted: the disabled owner still gets its experiment's events; bad IDs nothing.
    m_Manager.FireOnInitializeSimulation(3, 1, 100012, QStringLiteral("Prism"));
    m_Manager.FireOnDrawSimulation(-1);
    m_Manager.FireOnDrawSimulation(4);
    m_Manager.FireOnOwnerDrawSimulation(2);
    EXPECT_EQ(m_Manager.FireOnStartSimulation(3, QStringLiteral("Prism")), 1);
    EXPECT_EQ(m_Manager.FireOnStopSimulation(1, QStringLiteral("Prism")), 0); // the add-in answered E_FAIL
    EXPECT_EQ(m_Manager.FireOnStopSimulation(2, QStringLiteral("Prism")), 0); // no event interface

    EXPECT_EQ(tvtest::TestAddinJournal(),
              (QStringList{"0:OnBeforeAddinControlsLoad", "1:OnBeforeAddinControlsLoad",
                           "0:OnDocumentOpened /tmp/a b.tvl", "1:OnDocumentOpened /tmp/a b.tvl",
                           "0:OnNewDocument ", "1:OnNewDocument ",
                           "0:OnStatusChange 10001|Prism|3", "1:OnStatusChange 10001|Prism|3",
                           "3:OnInitializeSimulation 1|100012|Prism",
                           "3:OnStartSimulation Prism worker=0", "1:OnStopSimulation Prism"}));
}

TEST_F(AddinEventsTest, ExperimentListEventsNeedAValidSessionId)
{
    Load({0, 0});
    m_Manager.m_arrAddins[0].m_bLoaded = 0;
    EXPECT_EQ(m_Manager.FireOnTreeNodeSelect(2, QStringLiteral("Root"), QStringLiteral("A"), QStringLiteral("e")), 0);
    EXPECT_EQ(m_Manager.FireOnReloadExperiment(-1, QStringLiteral("Root"), QStringLiteral("A"), QStringLiteral("e")), 0);
    EXPECT_EQ(m_Manager.FireOnTreeNodeDblClick(0, QStringLiteral("Root"), QStringLiteral("A"), QStringLiteral("e2")), 1);
    EXPECT_EQ(tvtest::TestAddinJournal(), QStringList{"1:OnTreeNodeDblClick 0|Root|A|e2"});
}

TEST_F(AddinEventsTest, WindowMessagesCarryTheWholeValueInAVtUi4Variant)
{
    Load({0});
    const uint64_t wide = 0x1234567890ABCDEFull;
    m_Manager.FireMianWndProc(12, wide, 7);
    m_Manager.FireRibbonWndProc(5, 1, 2);
    m_Manager.FireViewWndProc(77, 3, 4);
    EXPECT_EQ(tvtest::TestAddinJournal(),
              (QStringList{QStringLiteral("0:MianWndProc 12|vt=19|%1|7|low=%2").arg(wide).arg(uint32_t(wide)),
                           "0:RibbonWndProc 5|vt=19|1|2|low=1", "0:ViewWndProc 77|vt=19|3|4|low=3"}));
}

// An add-in that throws misses only its own call: the add-ins after it hear
// the event (a good add-in loaded after a bad one still hears every
// broadcast), and the caller never sees the exception.
TEST_F(AddinEventsTest, AThrowingAddinIsLeftOutOfThatDeliveryAlone)
{
    Load({0, 5, 0});
    EXPECT_NO_THROW(m_Manager.FireOnApplicationLaunched());
    EXPECT_NO_THROW(m_Manager.FireMianWndProc(1, 0, 0));
    EXPECT_NO_THROW(m_Manager.FireRibbonWndProc(2, 0, 0));
    // The last add-in tried answered: the checked broadcast reports success.
    EXPECT_EQ(m_Manager.FireOnTreeNodeSelect(0, QStringLiteral("R"), QStringLiteral("G"), QStringLiteral("E")), 1);
    EXPECT_EQ(m_Manager.FireOnStartSimulation(1, QStringLiteral("X")), 0);
    m_Manager.m_arrAddins[1].m_bLoaded = 0;
    m_Manager.FireOnApplicationClose();
    EXPECT_EQ(tvtest::TestAddinJournal(),
              (QStringList{"0:OnApplicationLaunched", "1:OnApplicationLaunched", "2:OnApplicationLaunched",
                           "0:MianWndProc 1|vt=19|0|0|low=0", "1:MianWndProc 1|vt=19|0|0|low=0",
                           "2:MianWndProc 1|vt=19|0|0|low=0", "0:RibbonWndProc 2|vt=19|0|0|low=0",
                           "1:RibbonWndProc 2|vt=19|0|0|low=0", "2:RibbonWndProc 2|vt=19|0|0|low=0",
                           "0:OnTreeNodeSelect 0|R|G|E", "1:OnTreeNodeSelect 0|R|G|E", "2:OnTreeNodeSelect 0|R|G|E",
                           "1:OnStartSimulation X worker=0", "0:OnApplicationClose", "2:OnApplicationClose"}));
}

// The run's worker calls OnStartSimulation from its own thread.
TEST_F(AddinEventsTest, StartSimulationOnTheWorkerThroughTheInstalledSink)
{
    Load({0});
    InstallAddinEventDelivery();
    theAddinManager.m_arrAddins.swap(m_Manager.m_arrAddins);
    int result = -1;
    QThread* worker = QThread::create([&] { result = AddinEvents().FireOnStartSimulation(0, QStringLiteral("Run")); });
    worker->start();
    worker->wait();
    delete worker;
    theAddinManager.m_arrAddins.swap(m_Manager.m_arrAddins);
    SetAddinEventSink(nullptr);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(tvtest::TestAddinJournal(), QStringList{"0:OnStartSimulation Run worker=1"});
}

} // namespace
