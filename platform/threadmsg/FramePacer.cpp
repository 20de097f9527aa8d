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
    QElapsedTimer Clock;
    std::vector<Request> Waiting;
    bool Armed = false;
    // Which arming the running timer belongs to: a period ended early by
    // FlushPending leaves a timer behind that must not end the next one.
    unsigned Round = 0;
    int Period = kFramePeriodMs;

    void Fire()
    {
        Armed = false;
        ++Round;
        const qint64 start = Clock.elapsed();
        std::vector<Request> due;
        due.swap(Waiting);
        for (Request& r : due)
            if (r.Context)
                r.Fn();
        // Paint now what these asked for, to know what a frame costs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        const qint64 took = Clock.elapsed() - start;
        Period = int(std::clamp<qint64>(3 * took, kFramePeriodMs, kLongestFramePeriodMs));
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

void AtNextFrame(QObject* context, std::function<void()> fn)
{
    Pacer& pacer = Instance();
    pacer.Waiting.push_back({context, std::move(fn)});
    if (pacer.Armed)
        return;
    pacer.Armed = true;
    if (!pacer.Clock.isValid())
        pacer.Clock.start();
    // The end of the period the clock is in: every requester meets there.
    const qint64 now = pacer.Clock.elapsed();
    const int wait = int(pacer.Period - now % pacer.Period);
    QTimer::singleShot(wait, Qt::PreciseTimer, [round = pacer.Round] {
        Pacer& p = Instance();
        if (p.Armed && p.Round == round)
            p.Fire();
    });
}

void FlushPending()
{
    Pacer& pacer = Instance();
    if (pacer.Armed)
        pacer.Fire();
}

} // namespace tvpace
