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
        // The requests of the stage under way, from Next on still to run.
        std::vector<Request> Due;
        size_t Next = 0;
        unsigned Turn = 0; // which continuation may go on with them
        // What the stage took the last time it ran (milliseconds).
        qint64 Took = 0;
    };
    QElapsedTimer Clock;
    Queue Queues[kStages];
    int Period = kFramePeriodMs;

    // The stage's period has come: its waiting requests are due. The
    // graph stage runs one request a turn (each graph draws its new points
    // and paints itself, after a change of scale hundreds of thousands),
    // the others all at once; all (for FlushPending) runs every one now.
    void Fire(Stage stage, bool all = false)
    {
        Queue& queue = Queues[int(stage)];
        queue.Armed = false;
        ++queue.Round;
        // A stage not under way any more starts its count afresh.
        if (queue.Due.empty())
            queue.Took = 0;
        for (Request& r : queue.Waiting)
            queue.Due.push_back(std::move(r));
        queue.Waiting.clear();
        RunDue(stage, all);
    }
    void RunDue(Stage stage, bool all)
    {
        Queue& queue = Queues[int(stage)];
        const qint64 start = Clock.elapsed();
        const size_t to = all || stage != Stage::Graph ? queue.Due.size() : queue.Next + 1;
        while (queue.Next < std::min(to, queue.Due.size())) {
            // Moved out first: a request may ask for the stage again.
            Request r = std::move(queue.Due[queue.Next++]);
            if (r.Context)
                r.Fn();
        }
        // Paint now what these asked for, to know what a frame costs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        queue.Took += Clock.elapsed() - start;
        if (queue.Next < queue.Due.size()) {
            // The rest in later turns, once what came meanwhile is handled.
            QTimer::singleShot(0, [stage, turn = ++queue.Turn] {
                Pacer& p = Instance();
                const Queue& q = p.Queues[int(stage)];
                if (q.Turn == turn && q.Next < q.Due.size())
                    p.RunDue(stage, false);
            });
            return;
        }
        queue.Due.clear();
        queue.Next = 0;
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
    for (int stage = 0; stage < kStages; ++stage) {
        const Pacer::Queue& queue = pacer.Queues[stage];
        if (queue.Armed || queue.Next < queue.Due.size())
            pacer.Fire(Stage(stage), true);
    }
}

} // namespace tvpace
