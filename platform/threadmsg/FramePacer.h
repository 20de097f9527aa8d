#pragma once
// One clock for the screen updates that a flood of reports causes: the
// status panes, the output lists, the graphs and the simulation view ask for
// their repaint here, and every request made during one frame period is
// carried out once that period has ended, in the stage it names (below). The
// window is then painted once per period rather than once per request, and
// between paints the user-interface thread is free for input and for the
// messages a worker waits on. The period is 50 ms, longer when painting
// takes long (a loaded machine, a large window): at most a third of the
// thread's time goes to the paced repaints.
//
// A frame comes in three stages a third of a period apart, each with the
// paint of what it changed: the panes and lists at the period's end, the
// graphs a third later (one graph a turn of the event loop), the scenes of
// the OpenGL views two thirds later. The thread is then held three times
// for a few milliseconds rather than once for the sum, and handles the
// messages that came meanwhile in between: a worker that waits when too many
// of its reports are still unhandled goes on through a short hold without
// waiting.

#include <QObject>

#include <functional>

namespace tvpace {

// The shortest and the longest period in milliseconds.
inline constexpr int kFramePeriodMs = 50;
inline constexpr int kLongestFramePeriodMs = 250;

enum class Stage { Update, Graph, Render };
inline constexpr int kStages = 3;

// Runs fn on the user-interface thread at the given stage of the next frame
// (the update stage at the end of the current period), unless context is
// destroyed first. Call it on that thread.
void AtNextFrame(QObject* context, std::function<void()> fn, Stage stage = Stage::Update);

// Ends the current frame period now: runs the waiting requests of every
// stage (and the paint they ask for) at once, as the stages would. For
// tests, which then see a paced update done without waiting on the clock.
// Call it on the user-interface thread.
void FlushPending();

} // namespace tvpace
