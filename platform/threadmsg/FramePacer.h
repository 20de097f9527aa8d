#pragma once
// One clock for the screen updates that a flood of reports causes: the
// status panes, the output lists, the graphs and the simulation view ask for
// their repaint here, and every request made during one frame period is
// carried out in the same turn of the event loop at the period's end. The
// window is then painted once per period rather than once per request, and
// between paints the user-interface thread is free for input and for the
// messages a worker waits on. The period is 50 ms, longer when painting
// takes long (a loaded machine, a large window): at most a third of the
// thread's time goes to the paced repaints.

#include <QObject>

#include <functional>

namespace tvpace {

// The shortest and the longest period in milliseconds.
inline constexpr int kFramePeriodMs = 50;
inline constexpr int kLongestFramePeriodMs = 250;

// Runs fn on the user-interface thread at the end of the current frame
// period, unless context is destroyed first. Call it on that thread.
void AtNextFrame(QObject* context, std::function<void()> fn);

// Ends the current frame period now: runs the waiting requests (and the
// paint they ask for) at once, as the period's end would. For tests, which
// then see a paced update done without waiting on the clock. Call it on the
// user-interface thread.
void FlushPending();

} // namespace tvpace
