#pragma once
// Window handles as the automation interfaces hand them out: an opaque
// 64-bit number per window object, stable for the window's life, never 0 and
// never a memory address (handles travel to other processes). In-process
// callers turn a handle back into its window; a handle of a window that is
// gone gives null.

#include <QObject>

#include <cstdint>

namespace tvcom {

// The handle of the window (made on first use); 0 for null.
uint64_t HandleOfWindow(QObject* window);
// The window of a handle; null when unknown or destroyed.
QObject* WindowOfHandle(uint64_t handle);

} // namespace tvcom
