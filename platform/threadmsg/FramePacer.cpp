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
    int Period = kFramePeriodMs;

    void Fire()
    {
        Armed = false;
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
    QTimer::singleShot(wait, Qt::PreciseTimer, [] { Instance().Fire(); });
}

} // namespace tvpace
