// Command routing by id along view, frame and application, and the state the
// update handlers give.
#include "platform/ribbon/CommandRouter.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

class CRecordingTarget : public CCmdTarget {
public:
    CRecordingTarget(QString name, QStringList* log) : m_Name(std::move(name)), m_pLog(log) {}
    void Handle(int id)
    {
        MapCommand(id, [this, id] { m_pLog->append(m_Name + QString::number(id)); });
    }
    void HandleRange(int first, int last)
    {
        MapCommandRange(first, last, [this](int id) { m_pLog->append(m_Name + QString::number(id)); });
    }
    void Check(int id, int check) { MapUpdate(id, [check](CCmdUI* p) { p->SetCheck(check); }); }
    void Disable(int id) { MapUpdate(id, [](CCmdUI* p) { p->Enable(false); }); }

private:
    QString m_Name;
    QStringList* m_pLog;
};

class RoutingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        router.SetActiveTargetsProvider([this] { return active; });
        router.SetFrameTarget(&frame);
        router.SetAppTarget(&app);
    }
    void TearDown() override
    {
        router.SetActiveTargetsProvider({});
        router.SetFrameTarget(nullptr);
        router.SetAppTarget(nullptr);
    }

    CCommandRouter& router = CCommandRouter::Instance();
    QStringList log;
    CRecordingTarget view{QStringLiteral("view:"), &log};
    CRecordingTarget frame{QStringLiteral("frame:"), &log};
    CRecordingTarget app{QStringLiteral("app:"), &log};
    QList<CCmdTarget*> active;
};

TEST_F(RoutingTest, FirstTargetOfTheChainThatHandlesTheIdRunsIt)
{
    view.Handle(32783);
    frame.Handle(32783);
    frame.Handle(149);
    app.Handle(149);
    app.Handle(57664);
    frame.HandleRange(2024, 11024);

    active = {&view};
    EXPECT_TRUE(router.Execute(32783));
    EXPECT_TRUE(router.Execute(149));
    EXPECT_TRUE(router.Execute(57664));
    EXPECT_TRUE(router.Execute(2030));
    EXPECT_FALSE(router.Execute(11025));
    EXPECT_EQ(log, (QStringList{"view:32783", "frame:149", "app:57664", "frame:2030"}));

    // Without an active document window the frame gets the view's command.
    log.clear();
    active.clear();
    EXPECT_TRUE(router.Execute(32783));
    EXPECT_EQ(log, QStringList{"frame:32783"});
}

TEST_F(RoutingTest, UpdateHandlersDecideOtherwiseAHandlerEnables)
{
    view.Handle(32827);
    view.Check(32827, 1);
    frame.Disable(32788);
    view.Handle(32788); // an update handler earlier in the chain would win; the frame's has no say here
    view.Disable(32783);
    app.Handle(57600);
    active = {&view};

    struct Case {
        int id;
        std::optional<bool> enabled;
        std::optional<int> check;
        bool handlerAnswered;
    };
    const Case cases[] = {
        {32827, true, 1, true},   // checked; enabled because the view handles it
        {32783, false, std::nullopt, true},
        {32788, false, std::nullopt, true}, // the frame's update handler answers: view has none
        {57600, true, std::nullopt, false}, // no update handler: a command handler enables
        {40000, false, std::nullopt, false}, // nobody handles it: disabled
    };
    for (const Case& c : cases) {
        CCmdUI ui(c.id);
        EXPECT_EQ(router.Update(ui), c.handlerAnswered) << c.id;
        EXPECT_EQ(ui.m_Enabled, c.enabled) << c.id;
        EXPECT_EQ(ui.m_Check, c.check) << c.id;
    }
}

} // namespace
