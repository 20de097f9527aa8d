#pragma once
// What keeps a macro from taking the program down with it.
//
// Nesting: a macro may run macros through the object model, which may run
// macros in turn; every run of every engine counts, and a run nested deeper
// than kMaxNesting is refused (it fails like any failed run).
//
// Long runs: once a run has gone on for the question delay the user is asked
// whether to stop it; keeping it running asks again after another delay.
// Engines ask in one of two ways. One that can check at safe points on the
// host's thread calls AskToStopWhenDue() there. One whose language can't be
// paused runs its code through RunOnScriptThread: the code runs on a thread
// of its own, and the host's thread waits for it, carries out every object
// call it hands over (OnHost) and asks the question when it is due.
//
// The host's thread is the one that started the outermost run: the
// user-interface thread in the program. Objects of the object model are
// called there alone: a call from any other thread is carried to it.

#include <QString>

#include <cstddef>
#include <functional>

namespace scriptrun {

inline constexpr int kMaxNesting = 16;

// One run while it lives. Refused() when it would nest deeper than the limit;
// it counts then nothing.
class Scope {
public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    bool Refused() const { return m_bRefused; }

private:
    bool m_bRefused = false;
};

// Runs now, all engines together.
int Nesting();

// The question and how long a run goes on before it is asked (5 s; tests
// shorten it). The answer Yes stops the run.
QString StopQuestion();
void SetQuestionDelay(int milliseconds);
int QuestionDelay();

// The session ends (SIGTERM, the desktop session's end): from now on every
// run is stopped at its next check as if the user had answered Yes, and the
// question is not asked again. Safe to call from a signal handler.
void EndSession() noexcept;

// The text a stopped run fails with.
QString StoppedText();

// Runs work on a new thread with a stack of stackBytes and waits for it on
// this thread, carrying out the calls it hands over; when the user chooses
// to stop the run, stop is called on this thread (it must make work end).
void RunOnScriptThread(const std::function<void()>& work, const std::function<void()>& stop, size_t stackBytes);

// Runs fn on the host's thread and waits for it; at once when called there,
// or when no host is known (no run and no application).
void OnHost(const std::function<void()>& fn);

// For an engine on the host's thread, at its safe points: when the question
// is due, asks it in a modal box (the host's events run meanwhile); true when
// the user chose to stop the run or the session is ending. Such an engine
// may end the run by throwing Stopped, which its language can't catch.
bool AskToStopWhenDue();
struct Stopped {};

} // namespace scriptrun
