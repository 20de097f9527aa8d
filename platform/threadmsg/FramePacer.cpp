#include "platform/threadmsg/FramePacer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <vector>

namespace tvpace {

namespace {

struct Request {
    QPointer<QObject> Context;
    std::function<void()> Fn;
};

struct Pacer {
    // One per stage: the requests waiting for it and its timer.
    struct Queue {
        std::vector<Request> Waiting;
        bool Armed = false;
        // Which arming the running timer belongs to: a stage ended early by
        // FlushPending leaves a timer behind that must not end the next one.
        unsigned Round = 0;
        // What the stage took the last time it ran (milliseconds).
        qint64 Took = 0;
    };
    QElapsedTimer Clock;
    Queue Queues[kStages];
    int Period = kFramePeriodMs;

    void Fire(Stage stage)
    {
        Queue& queue = Queues[int(stage)];
        queue.Armed = false;
        ++queue.Round;
        const qint64 start = Clock.elapsed();
        std::vector<Request> due;
        due.swap(queue.Waiting);
        for (Request& r : due)
            if (r.Context)
                r.Fn();
        // Paint now what these asked for, to know what a frame costs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        queue.Took = Clock.elapsed() - start;
        qint64 took = 0;
        for (const Queue& q : Queues)
            took += q.Took;
        Period = int(std::clamp<qint64>(3 * took, kFramePeriodMs, kLongestFramePeriodMs));
    }
    void Arm(Stage stage)
    {
        Queue& queue = Queues[int(stage)];
        queue.Armed = true;
        if (!Clock.isValid())
            Clock.start();
        // The end of the period the clock is in (every requester meets
        // there), shifted by the stage's third of a period.
        const qint64 now = Clock.elapsed() + qint64(Period) * (kStages - int(stage)) / kStages;
        const int wait = int(Period - now % Period);
        QTimer::singleShot(wait, Qt::PreciseTimer, [stage, round = queue.Round] {
            Pacer& p = Instance();
            const Queue& q = p.Queues[int(stage)];
            if (q.Armed && q.Round == round)
                p.Fire(stage);
        });
    }
    static Pacer& Instance();
};

Pacer& Pacer::Instance()
{
    static Pacer pacer;
    return pacer;
}

Pacer& Instance() { return Pacer::Instance(); }

} // namespace

void AtNextFrame(QObject* context, std::function<void()> fn, Stage stage)
{
    Pacer& pacer = Instance();
    Pacer::Queue& queue = pacer.Queues[int(stage)];
    queue.Waiting.push_back({context, std::move(fn)});
    if (!queue.Armed)
        pacer.Arm(stage);
}

void FlushPending()
{
    Pacer& pacer = Instance();
    for (int stage = 0; stage < kStages; ++stage)
        if (pacer.Queues[stage].Armed)
            pacer.Fire(Stage(stage));
}

} // namespace tvpace
