// The frame clock: the stages of a frame take turns, a period's third
// apart, with the thread's other events handled in between.
#include "platform/threadmsg/FramePacer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QObject>

#include <functional>
#include <memory>
#include <string>

namespace {

class Recorder : public QObject {
public:
    std::string Seen;
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        Seen += 'e';
        return true;
    }
};

void RunUntil(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

} // namespace

TEST(FramePacer, StagesAndGraphsTakeTurnsWithWhatCameMeanwhileHandledBetween)
{
    // Each request posts an event: it is handled before the next stage runs,
    // and between the two graphs of the graph stage.
    Recorder r;
    const auto request = [&](char name, tvpace::Stage stage) {
        tvpace::AtNextFrame(
            &r,
            [&r, name] {
                r.Seen += name;
                QCoreApplication::postEvent(&r, new QEvent(QEvent::User));
            },
            stage);
    };
    request('R', tvpace::Stage::Render);
    request('G', tvpace::Stage::Graph);
    request('H', tvpace::Stage::Graph);
    request('U', tvpace::Stage::Update);
    RunUntil([&] { return r.Seen.size() == 8; });
    ASSERT_EQ(r.Seen.size(), 8u) << r.Seen;
    std::string requests, events;
    for (size_t i = 0; i < r.Seen.size(); ++i)
        (i % 2 ? events : requests) += r.Seen[i];
    EXPECT_EQ(events, "eeee") << r.Seen;
    // The stages follow each other in their cycle, from wherever the clock was.
    EXPECT_NE(std::string("UGHRUGHR").find(requests), std::string::npos) << r.Seen;
}

TEST(FramePacer, FlushRunsEveryWaitingStageInOrderAndSkipsRequestsOfDestroyedObjects)
{
    Recorder r;
    auto gone = std::make_unique<QObject>();
    tvpace::AtNextFrame(&r, [&] { r.Seen += 'R'; }, tvpace::Stage::Render);
    tvpace::AtNextFrame(gone.get(), [&] { r.Seen += 'x'; }, tvpace::Stage::Graph);
    tvpace::AtNextFrame(&r, [&] { r.Seen += 'G'; }, tvpace::Stage::Graph);
    tvpace::AtNextFrame(&r, [&] { r.Seen += 'U'; });
    gone.reset();
    tvpace::FlushPending();
    EXPECT_EQ(r.Seen, "UGR");
    // The timers of the stages ended early run nothing later.
    const QDeadlineTimer wait(200);
    while (!wait.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    EXPECT_EQ(r.Seen, "UGR");
}
