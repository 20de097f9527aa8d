#pragma once
// What the program's start-up leaves for the event loop once its window is on
// screen, done before a test drives the window: the queued calls (the panes'
// shares of the frame), the simulation view's first frame and the panes'
// paced updates. A client that draws into the view afterwards is not drawn
// over by any of them.

#include "platform/threadmsg/FramePacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTest>
#include <QWidget>

namespace tvtest {

// False when the view does not paint within the time.
inline bool SettleStartUp(QWidget* view, int timeoutMs = 10000)
{
    struct PaintSeen : QObject {
        bool Seen = false;
        bool eventFilter(QObject*, QEvent* e) override
        {
            Seen = Seen || e->type() == QEvent::Paint;
            return false;
        }
    } paint;
    QCoreApplication::sendPostedEvents();
    // A paint asked for now comes after the view's first one.
    view->installEventFilter(&paint);
    view->update();
    const bool painted = QTest::qWaitFor([&] { return paint.Seen; }, timeoutMs);
    view->removeEventFilter(&paint);
    tvpace::FlushPending();
    QCoreApplication::sendPostedEvents();
    return painted;
}

} // namespace tvtest
