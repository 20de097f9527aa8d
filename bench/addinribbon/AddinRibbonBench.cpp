// The add-in ribbon's two costs that users feel: the build at start-up (50
// add-ins of 100 controls each: elements, ids, placement and the layout that
// follows) against loading and laying out the ribbon without add-ins, and one
// idle refresh of command states with 1,000 add-in controls, each asking its
// add-in, against the refresh of the ribbon without add-ins.

#include "automation/AddinCommandRouting.h"
#include "automation/AddinManager.h"
#include "automation/AddinRibbon.h"
#include "core/ExperimentInfo.h"
#include "platform/ribbon/CommandRouter.h"
#include "platform/ribbon/RibbonBar.h"
#include "platform/ribbon/RibbonDescription.h"
#include "tests/automation/addinribbon/FakeAddin.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "tv_addinribbon_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

void LoadRibbon(CMFCRibbonBar& bar)
{
    if (!CRibbonDescription::Load(&bar, QStringLiteral(":/ribbon/ribbon307.xml")))
        std::abort();
}

// Add-ins of one tab each, five groups of 20 controls: buttons, check boxes
// and combo boxes of three items in turn, every tenth placed beside its neighbour.
std::vector<CAddinInfo> Addins(int addins, int controls, std::vector<CAddinLoadingInfo>& table)
{
    std::vector<CAddinInfo> out;
    for (int a = 0; a < addins; ++a) {
        CAddinInfo info;
        info.m_strName = QStringLiteral("Addin %1").arg(a);
        table.push_back({info.m_strName, 1});
        for (int c = 0; c < controls; ++c) {
            CRibbonAddinCommandInfo r;
            static const int kTypes[] = {1, 3, 4};
            r.m_nControlType = kTypes[c % 3];
            r.m_strTabName = info.m_strName;
            r.m_strTabInsertBeforeQ = QStringLiteral("Help");
            r.m_strGroupName = QStringLiteral("Group %1").arg(c / 20);
            r.m_strControlName = QStringLiteral("Control %1").arg(c);
            r.m_strCtrlID = QStringLiteral("a%1c%2").arg(a).arg(c);
            r.m_strFunctionName = QStringLiteral("Run");
            if (c % 10 == 9)
                r.m_strControlInsertAfterQ = QStringLiteral("Control %1").arg(c - 5);
            if (r.m_nControlType == 4)
                for (int i = 0; i < 3; ++i) {
                    r.m_pItemList->push_back(std::make_unique<CListItemInfo>());
                    r.m_pItemList->back()->m_strLabel = QStringLiteral("Item %1").arg(i);
                    r.m_pItemList->back()->m_strID = QString::number(i);
                }
            info.m_arrRibbonCommands.push_back(r);
        }
        out.push_back(info);
    }
    return out;
}

// Widgets that the layout replaced go at the next turn of the event loop,
// which start-up reaches once; here that turn is taken outside the timing.
void Discard(std::unique_ptr<CMFCRibbonBar>& bar)
{
    bar.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_RibbonWithoutAddins(benchmark::State& state)
{
    App();
    for (auto _ : state) {
        auto bar = std::make_unique<CMFCRibbonBar>();
        LoadRibbon(*bar);
        bar->RecalcLayout();
        state.PauseTiming();
        Discard(bar);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RibbonWithoutAddins)->Unit(benchmark::kMillisecond);

void BM_RibbonBuild50x100(benchmark::State& state)
{
    App();
    std::vector<CAddinLoadingInfo> table;
    const std::vector<CAddinInfo> records = Addins(50, 100, table);
    CExperimentList experiments;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<CAddinInfo> addins = records;
        state.ResumeTiming();
        auto bar = std::make_unique<CMFCRibbonBar>();
        LoadRibbon(*bar);
        bar->RecalcLayout();
        CreateAddinRibbonElements(*bar, addins, table, experiments);
        RearrangeRibbonAddinElements(*bar, addins); // lays the bar out again
        state.PauseTiming();
        Discard(bar);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RibbonBuild50x100)->Unit(benchmark::kMillisecond);

// The frame's routing of the add-in commands' states, on a built ribbon.
struct RefreshFixture : CCmdTarget {
    CAddinManager manager;
    std::vector<std::unique_ptr<tvtest::FakeAddin>> objects;
    CMFCRibbonBar bar;
    CExperimentList experiments;

    explicit RefreshFixture(int addins)
    {
        LoadRibbon(bar);
        std::vector<CAddinLoadingInfo> table;
        manager.m_arrAddins = Addins(addins, 100, table);
        manager.m_arrLoadingInfo = table;
        for (CAddinInfo& info : manager.m_arrAddins) {
            objects.push_back(std::make_unique<tvtest::FakeAddin>());
            objects.back()->recordStatusAsked = false;
            for (const CRibbonAddinCommandInfo& r : info.m_arrRibbonCommands)
                objects.back()->states.insert(r.m_strCtrlID, 1);
            info.m_pAddin = objects.back().get();
        }
        CreateAddinRibbonElements(bar, manager.m_arrAddins, manager.m_arrLoadingInfo, experiments);
        RearrangeRibbonAddinElements(bar, manager.m_arrAddins);
        MapUpdateRange(2024, 11024, [this](CCmdUI* ui) { OnUpdateAddinCommand(manager, ui); });
        CCommandRouter::Instance().SetFrameTarget(this);
    }
    ~RefreshFixture()
    {
        CCommandRouter::Instance().SetFrameTarget(nullptr);
        for (CAddinInfo& info : manager.m_arrAddins)
            info.m_pAddin = nullptr;
    }
};

void RunRefresh(benchmark::State& state, int addins)
{
    App();
    RefreshFixture fixture(addins);
    for (auto _ : state)
        fixture.bar.UpdateCommandStates();
}

void BM_IdleRefreshWithoutAddins(benchmark::State& state)
{
    RunRefresh(state, 0);
}
BENCHMARK(BM_IdleRefreshWithoutAddins)->Unit(benchmark::kMillisecond);

void BM_IdleRefresh1000AddinControls(benchmark::State& state)
{
    RunRefresh(state, 10);
}
BENCHMARK(BM_IdleRefresh1000AddinControls)->Unit(benchmark::kMillisecond);

} // namespace
