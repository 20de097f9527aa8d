#pragma once
// Waiting on what another thread does, without running this thread's event
// loop (nothing of it may reach this thread's handlers meanwhile).

#include <QDeadlineTimer>

#include <functional>
#include <thread>

namespace tvtest {

// Spins until pred holds; false when ms pass first (the other thread never
// got there).
inline bool SpinUntil(const std::function<bool()>& pred, int ms = 60000)
{
    const QDeadlineTimer deadline(ms);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        std::this_thread::yield();
    }
    return true;
}

} // namespace tvtest
