#include "platform/com/WindowHandle.h"

#include <QHash>
#include <QPointer>

#include <mutex>

namespace tvcom {

namespace {

struct HandleTable {
    std::mutex lock;
    uint64_t next = 0x10010;
    QHash<QObject*, uint64_t> byWindow;
    QHash<uint64_t, QPointer<QObject>> byHandle;
};

HandleTable& Table()
{
    static HandleTable table;
    return table;
}

} // namespace

uint64_t HandleOfWindow(QObject* window)
{
    if (!window)
        return 0;
    HandleTable& t = Table();
    std::lock_guard guard(t.lock);
    auto it = t.byWindow.find(window);
    // A new object at the address of a destroyed one gets a handle of its own.
    if (it != t.byWindow.end() && t.byHandle.value(it.value()) == window)
        return it.value();
    const uint64_t handle = t.next;
    t.next += 4; // handles look like the window system's: small multiples of four
    t.byWindow.insert(window, handle);
    t.byHandle.insert(handle, QPointer<QObject>(window));
    return handle;
}

QObject* WindowOfHandle(uint64_t handle)
{
    HandleTable& t = Table();
    std::lock_guard guard(t.lock);
    auto it = t.byHandle.find(handle);
    return it == t.byHandle.end() ? nullptr : it.value().data();
}

} // namespace tvcom
