#pragma once
// CFrameStateCheck: reads a window layout kept in the profile (what QMainWindow::saveState
// wrote) through before it is applied. QMainWindow::restoreState trusts the counts it reads: a
// count of 0x7fffffff keeps it looping for minutes, an area index out of range reads outside
// its arrays, and a value that fails part-way leaves the frame half laid out. A layout is
// applied only when it reads whole, with every count, name and size in bounds and nothing
// left over.

#include <QByteArray>

class CFrameStateCheck {
public:
    // Far above the layout of the frame's few panes (a few hundred bytes).
    static constexpr qsizetype kMaxStateBytes = 64 * 1024;

    // Whether the state, saved with this version, reads whole within the bounds.
    static bool IsSound(const QByteArray& state, int version = 0);
};
