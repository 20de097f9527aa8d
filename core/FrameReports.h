#pragma once
// What the main frame offers to the handler of the cross-thread message: the
// status-bar panes, the output pane's three lists and its array of hosted
// graphs. The main frame implements it; tests use a fake frame.

#include "platform/com/Interfaces.h"

#include <QString>

#include <cstdint>

class IFrameReports {
public:
    virtual ~IFrameReports() = default;

    // Status-bar panes 1 and 2.
    virtual void SetStatusbarMessage(const QString& text) = 0;
    virtual void Set2ndStatusbarMessage(const QString& text) = 0;
    // Pane 1 shows FormatMousePosition(x, y).
    virtual void ShowMousePosition(int32_t x, int32_t y) = 0;

    // Lines appended to the output pane's Status, Errors and Results lists.
    virtual void AddOperationStatus(const QString& text) = 0;
    virtual void AddError(const QString& text) = 0;
    virtual void AddResult(const QString& text) = 0;
    // Each list emptied.
    virtual void ResetOperationStatus() = 0;
    virtual void ResetErrors() = 0;
    virtual void ResetResults() = 0;

    // Every hosted graph window destroyed and the graph array emptied.
    virtual void ResetGraphs() = 0;
    // Number of elements of the graph array.
    virtual int32_t GetGraphCount() = 0;
    // The dispatch interface of the graph control at index, null when that
    // element holds no window. Not add-ref'd: valid during the call only.
    virtual IDispatch* GetGraphDispatch(int32_t index) = 0;
};

// The status-bar text of the mouse position.
inline QString FormatMousePosition(int32_t x, int32_t y)
{
    return QString::asprintf("X=%d : Y=%d", x, y);
}

// The status-bar text shown while the output windows are reset (code 5).
inline QString ResettingAllOutputWindowsText() { return QStringLiteral("Resetting all Outout Windows"); }
