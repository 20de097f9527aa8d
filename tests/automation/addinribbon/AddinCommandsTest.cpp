// The add-ins' commands: the method of a control run by name, the lookups
// behind it, the state asked of the owning add-in, and the routing of a real
// ribbon's clicks and refreshes to them.

#include "FakeAddin.h"

#include "automation/AddinCommandRouting.h"
#include "automation/AddinManager.h"
#include "automation/AddinRibbon.h"
#include "core/ExperimentInfo.h"
#include "platform/com/Com.h"
#include "platform/ribbon/CommandRouter.h"
#include "platform/ribbon/RibbonBar.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QTest>
#include <QToolButton>

using tvtest::FakeAddin;

namespace {

// Builds a record on tab "Lab", group "Beams". commandId defaults to 0. The routing test leaves it
// at 0, and the built ribbon then hands out 2024, 2025, ... in record order.
CRibbonAddinCommandInfo Record(int type, const QString& label, const QString& function, const QString& ctrlId,
                               int commandId = 0)
{
    CRibbonAddinCommandInfo r;
    r.m_nControlType = type;
    r.m_strTabName = QStringLiteral("Lab");
    r.m_strGroupName = QStringLiteral("Beams");
    r.m_strControlName = label;
    r.m_strFunctionName = function;
    r.m_strCtrlID = ctrlId;
    r.m_nCommandID = commandId;
    return r;
}

// Feeds fake add-ins straight into a real manager's m_arrAddins, without registry or loading. The
// tests then drive the manager's lookup and dispatch methods.
class AddinCommands : public ::testing::Test {
protected:
    // Clears the message-box recorder, since several tests compare its texts exactly.
    void SetUp() override { tvtest::MessageBoxes().Clear(); }
    // Members are destroyed in reverse order, so second and first go before manager. Nulling the
    // pointers here means the manager no longer refers to them by then.
    void TearDown() override
    {
        for (CAddinInfo& addin : manager.m_arrAddins)
            addin.m_pAddin = nullptr; // the fakes belong to the test
    }

    // Returns a reference to the stored copy. Each test finishes with that reference before its
    // next Add.
    CAddinInfo& Add(FakeAddin* object)
    {
        CAddinInfo info;
        info.m_pAddin = object;
        manager.m_arrAddins.push_back(info);
        return manager.m_arrAddins.back();
    }

    CAddinManager manager;
    FakeAddin first;
    FakeAddin second;
};

// The cases are traced as follows. 2025 is reset's menu id, so its m_strMenuOnAction "OnMore"
// runs. 2030 comes from m_arrMenuCommands. An empty function (2027) and an unknown id (9999) give
// the same message. A name the fake lacks (2028) and a failing call (2029) give their own
// messages. 2031 belongs to a null add-in, which is skipped silently.
TEST_F(AddinCommands, InvokeRunsTheRegisteredMethodOrSaysWhyNot)
{
    // These are the method names the fake resolves through its dispatch interface. Invoking
    // failingMethod makes the call fail.
    first.methods = {"OnFire", "OnMore", "OnReset", "OnExport", "Broken"};
    first.failingMethod = "Broken";
    CAddinInfo& a = Add(&first);
    // reset carries two ids: 2026 for itself and 2025 for the menu it sits in.
    CRibbonAddinCommandInfo reset = Record(1, "Reset", "OnReset", "reset", 2026);
    reset.m_strMenuName = "More";
    reset.m_strMenuOnAction = "OnMore";
    reset.m_strMenuCtrlID = "more";
    reset.m_nMenuCommandID = 2025;
    a.m_arrRibbonCommands = {Record(1, "Fire", "OnFire", "fire", 2024), reset, Record(1, "Blank", "", "b", 2027),
                             Record(1, "Odd", "Nope", "n", 2028), Record(1, "Bad", "Broken", "x", 2029)};
    CAddinCommadInfo menu;
    menu.m_strMenuName = "Export";
    menu.m_strFunctionName = "OnExport";
    menu.m_nCommandID = 2030;
    a.m_arrMenuCommands = {menu};
    // An entry with no object. Its command id can be found, but nothing can be invoked on it.
    Add(nullptr).m_arrRibbonCommands = {Record(1, "Ghost", "OnFire", "g", 2031)}; // its creation failed

    struct Case {
        int id;
        const char* label;
        BOOL result;
        const char* message;
        const char* call;
    } const cases[] = {
        {2024, "Fire", TRUE, nullptr, "OnFire"},
        {2025, "More", TRUE, nullptr, "OnMore"}, // a menu's drop-down: found by its text
        {2026, "Reset", TRUE, nullptr, "OnReset"},
        {2030, "Export", TRUE, nullptr, "OnExport"},
        {2027, "Blank", FALSE, "No Mapped Addin Method Aavialble..", nullptr},
        {9999, "Nobody", FALSE, "No Mapped Addin Method Aavialble..", nullptr},
        {2028, "Odd", FALSE, "Unknown Plugin Function", nullptr},
        {2029, "Bad", FALSE, "Faild to invoke Broken function", nullptr},
        {2031, "Ghost", FALSE, nullptr, nullptr},
    };
    // The live-BSTR count is taken before the loop so that every string allocated during the cases
    // can be checked as freed afterwards.
    const long strings = SysLiveStringCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Both recorders are reset on each pass, so each case sees only its own message and call.
        tvtest::MessageBoxes().Clear();
        first.calls.clear();
        EXPECT_EQ(manager.InvokeAddinCommand(c.id, QString::fromLatin1(c.label)), c.result);
        EXPECT_EQ(tvtest::MessageBoxes().Texts(),
                  c.message ? QStringList(QString::fromLatin1(c.message)) : QStringList());
        EXPECT_EQ(first.calls, c.call ? QStringList(QString::fromLatin1(c.call)) : QStringList());
    }
    // Names, results and exception records are all freed; no reference is kept.
    EXPECT_EQ(SysLiveStringCount(), strings);
    // The count is back to the fake's own single reference after all the invocations.
    EXPECT_EQ(first.refs, 1u);

    // Without a dispatch interface the add-in ignores its commands.
    first.hasDispatch = false;
    tvtest::MessageBoxes().Clear();
    // Without a dispatch interface the call returns FALSE and shows no message box.
    EXPECT_FALSE(manager.InvokeAddinCommand(2024, "Fire"));
    EXPECT_TRUE(tvtest::MessageBoxes().Texts().isEmpty());
}

TEST_F(AddinCommands, ControlStatusComesFromTheOwningAddin)
{
    // Maps ctrl id to the state the fake answers. "wave" is left out on purpose, for the no-state
    // case below.
    first.states = {{"fire", 0}, {"pol", 1}};
    Add(&first).m_arrRibbonCommands = {Record(1, "Fire", "F", "fire", 2024), Record(3, "Pol", "P", "pol", 2025),
                                       Record(4, "Wave", "W", "wave", 2026)};
    Add(&second).m_arrRibbonCommands = {Record(3, "Other", "O", "other", 2027)};

    int32_t type = 0;
    int32_t status = -5;
    // The status query goes by the record's ctrl id to the add-in that owns id 2024. The type is
    // taken from the record, here 1.
    EXPECT_EQ(manager.GetControlStatus(2024, type, status), S_OK);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(manager.GetControlStatus(2025, type, status), S_OK);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(status, 1);
    // Only first was asked, once per query, in call order, and by ctrl id.
    EXPECT_EQ(first.statusAsked, QStringList({"fire", "pol"}));

    // No answer: the type is still told, the status left alone.
    struct Case {
        FakeAddin::StatusMode mode;
        int id;
    } const failures[] = {{FakeAddin::StatusMode::Answer, 2026}, // no state for "wave"
                          {FakeAddin::StatusMode::Fail, 2027},
                          {FakeAddin::StatusMode::Throw, 2027},
                          {FakeAddin::StatusMode::NoInterface, 2027}};
    for (const Case& c : failures) {
        second.statusMode = c.mode;
        type = 0;
        status = -5;
        EXPECT_EQ(manager.GetControlStatus(c.id, type, status), E_FAIL);
        // On failure the type is still taken from the record: 4 for "wave" (2026) and 3 for
        // "other" (2027).
        EXPECT_EQ(type, c.id == 2026 ? 4 : 3);
        EXPECT_EQ(status, -5);
    }
    // An id that no record holds also gives E_FAIL.
    EXPECT_EQ(manager.GetControlStatus(4000, type, status), E_FAIL);
    EXPECT_EQ(first.refs, 1u);
    EXPECT_EQ(second.refs, 1u);
}

TEST_F(AddinCommands, LookupsByCtrlIdAndMenuCommand)
{
    // With no add-ins, every ctrl id gives 0.
    EXPECT_EQ(manager.GetCommandIDFromCtrlID("fire"), 0); // no add-in
    CRibbonAddinCommandInfo inMenu = Record(1, "Reset", "R", "reset", 2026);
    inMenu.m_strMenuCtrlID = "more";
    inMenu.m_nMenuCommandID = 2025;
    CRibbonAddinCommandInfo laterInMenu = Record(1, "Again", "A", "again", 2027);
    // laterInMenu shares the menu ctrl id "more" but has menu id 0. The lookup of "more" below
    // still gives 2025, so a zero menu id does not win.
    laterInMenu.m_strMenuCtrlID = "more"; // its menu id stayed 0
    CAddinCommadInfo menu;
    menu.m_strDesc = "Export the beams";
    menu.m_nCommandID = 2028;
    CAddinInfo& a = Add(&first);
    a.m_arrRibbonCommands = {Record(1, "Fire", "F", "fire", 2024), inMenu, laterInMenu};
    a.m_arrMenuCommands = {menu};
    Add(&second).m_arrRibbonCommands = {Record(1, "Fire", "F", "fire", 2029)};

    EXPECT_EQ(manager.GetCommandIDFromCtrlID("fire"), 2029); // the later record wins
    EXPECT_EQ(manager.GetCommandIDFromCtrlID("more"), 2025);
    EXPECT_EQ(manager.GetCommandIDFromCtrlID("none"), 0);
    EXPECT_EQ(manager.GetMenuCommandInfo(2028).m_strDesc, u"Export the beams");
    // Found through second's ribbon id 2029 here, and through first's menu command id 2028 on the
    // next line.
    EXPECT_EQ(&manager.FindAddinByCommand(2029, ""), &manager.m_arrAddins[1]);
    EXPECT_EQ(&manager.FindAddinByCommand(2028, ""), &manager.m_arrAddins[0]);
    // An unknown id still yields an entry, one whose m_pAddin is null.
    EXPECT_EQ(manager.FindAddinByCommand(9999, "nobody").m_pAddin, nullptr);
    // 2024 is a ribbon id with no menu command, so the lookup returns an empty record with id 0.
    const CAddinCommadInfo& none = manager.GetMenuCommandInfo(2024);
    EXPECT_EQ(none.m_nCommandID, 0);
    EXPECT_TRUE(none.m_strDesc.isEmpty());
    // The tooltip comes only from a menu command's m_strDesc, so the ribbon-only id 2024 has none.
    EXPECT_TRUE(AddinToolTipText(manager, 2024).isEmpty());
    EXPECT_EQ(AddinToolTipText(manager, 2028), u"Export the beams");
}

// A ribbon whose add-in commands go to the manager as the main frame sends them.
class AddinRouting : public AddinCommands, public CCmdTarget {
protected:
    // Both ranges cover 2024 to 11024, the range the built ribbon's add-in ids start in. Making
    // the fixture the frame target sends clicks and refreshes to OnAddinCommand and
    // OnUpdateAddinCommand.
    void SetUp() override
    {
        AddinCommands::SetUp();
        MapCommandRange(2024, 11024, [this](int id) { OnAddinCommand(manager, &bar, id); });
        MapUpdateRange(2024, 11024, [this](CCmdUI* ui) { OnUpdateAddinCommand(manager, ui); });
        CCommandRouter::Instance().SetFrameTarget(this);
    }
    // The router drops its pointer to the fixture before the base teardown and the fixture's
    // destruction run.
    void TearDown() override
    {
        CCommandRouter::Instance().SetFrameTarget(nullptr);
        AddinCommands::TearDown();
    }

    // The ribbon is built from the add-ins and the load info, then rearranged. UpdateCommandStates
    // runs after the window is exposed, so the widgets already show the add-in's answers when the
    // test reads them.
    void Show()
    {
        CreateAddinRibbonElements(bar, manager.m_arrAddins, manager.m_arrLoadingInfo, experiments);
        RearrangeRibbonAddinElements(bar, manager.m_arrAddins);
        bar.SetActiveCategory(bar.GetCategory(0));
        bar.resize(900, 140);
        bar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar, 60000));
        bar.UpdateCommandStates();
    }

    CMFCRibbonBar bar;
    // Passed to CreateAddinRibbonElements as an empty list.
    CExperimentList experiments;
};

TEST_F(AddinRouting, ClicksRunMethodsAndRefreshesFollowTheAddin)
{
    first.methods = {"OnFire", "OnPolarize", "OnWavelength", "OnAim"};
    // "fire" and "pol" answer 1, while "aim" and "wave" answer 0.
    first.states = {{"fire", 1}, {"pol", 1}, {"aim", 0}, {"wave", 0}};
    CAddinInfo& a = Add(&first);
    a.m_strName = "Lab";
    // Type 4 is built as a combo box, here with the items Violet and Red.
    CRibbonAddinCommandInfo wave = Record(4, "Wavelength", "OnWavelength", "wave");
    for (const char* label : {"Violet", "Red"}) {
        wave.m_pItemList->push_back(std::make_unique<CListItemInfo>());
        wave.m_pItemList->back()->m_strLabel = label;
    }
    a.m_arrRibbonCommands = {Record(1, "Fire", "OnFire", "fire"), Record(1, "Aim", "OnAim", "aim"),
                             Record(3, "Polarize", "OnPolarize", "pol"), wave};
    // Pairs the add-in's name "Lab" with 1 in the manager's load info.
    manager.m_arrLoadingInfo = {{"Lab", 1}};
    Show();

    // The records had no ids, so the build numbered them in order: fire 2024, aim 2025, polarize
    // 2026, wave 2027.
    auto* fire = qobject_cast<QToolButton*>(bar.ElementWidget(2024));
    auto* aim = qobject_cast<QToolButton*>(bar.ElementWidget(2025));
    auto* polarize = qobject_cast<QCheckBox*>(bar.ElementWidget(2026));
    auto* combo = qobject_cast<QComboBox*>(bar.ElementWidget(2027));
    ASSERT_TRUE(fire);
    ASSERT_TRUE(aim);
    ASSERT_TRUE(polarize);
    ASSERT_TRUE(combo);
    EXPECT_TRUE(fire->isEnabled());
    EXPECT_FALSE(aim->isEnabled()); // the add-in answered 0
    EXPECT_TRUE(polarize->isChecked());
    EXPECT_TRUE(combo->isEnabled()); // a combo box is never disabled by its state

    QTest::mouseClick(fire, Qt::LeftButton);
    EXPECT_EQ(first.calls, QStringList({"OnFire"}));

    // The check box shows what the add-in says, not what the click toggled.
    QTest::mouseClick(polarize, Qt::LeftButton);
    EXPECT_EQ(first.calls.last(), u"OnPolarize");
    EXPECT_TRUE(polarize->isChecked());
    // The new state shows only after the next UpdateCommandStates.
    first.states["pol"] = 0;
    bar.UpdateCommandStates();
    EXPECT_FALSE(polarize->isChecked());

    // A failing or throwing state query leaves the check as it was; a
    // command with a handler is enabled unless its state says otherwise.
    for (auto mode : {FakeAddin::StatusMode::Throw, FakeAddin::StatusMode::Fail}) {
        first.statusMode = mode;
        bar.UpdateCommandStates();
        // While the query throws or fails, aim's handler keeps it enabled. Once answers return,
        // its state 0 disables it again.
        EXPECT_TRUE(aim->isEnabled());
        EXPECT_FALSE(polarize->isChecked());
        first.statusMode = FakeAddin::StatusMode::Answer;
        bar.UpdateCommandStates();
        EXPECT_FALSE(aim->isEnabled());
    }
    first.statusMode = FakeAddin::StatusMode::Answer;

    combo->setFocus();
    // Two Down keys change the combo's selection, which runs the add-in's onChange method, here
    // OnWavelength.
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(first.calls.last(), u"OnWavelength");
    EXPECT_TRUE(tvtest::MessageBoxes().Texts().isEmpty());
}

} // namespace
