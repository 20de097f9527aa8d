#pragma once
// A receiver of commands by id. A target maps ids (or id ranges) to command
// handlers and to update handlers; the router asks the targets of its chain in
// turn (active view, its document and child frame, main frame, application)
// and the first one that answers for an id handles it.
//
// Classes derive from it alongside their Qt base and register their handlers
// in the constructor:
//     MapCommand(ID_BUTTON_START_SIMULATION, [this] { OnButtonStartSimulation(); });
//     MapUpdate(ID_BUTTON_START_SIMULATION, [this](CCmdUI* p) { p->Enable(!IsRunning()); });

#include "platform/ribbon/CmdUI.h"

#include <functional>
#include <vector>

class CCmdTarget {
public:
    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    virtual ~CCmdTarget() = default;

    // Runs the handler of id; false when this target has none.
    virtual bool OnCommand(int id);
    // Runs the update handler of pCmdUI->m_nID; false when this target has none.
    virtual bool OnUpdateCommand(CCmdUI* pCmdUI);
    // Whether OnCommand would handle id (an element whose command has a handler
    // somewhere in the chain but no update handler is enabled).
    virtual bool HasCommandHandler(int id) const;

protected:
    void MapCommand(int id, std::function<void()> handler);
    void MapCommandRange(int first, int last, std::function<void(int)> handler);
    void MapUpdate(int id, std::function<void(CCmdUI*)> handler);
    void MapUpdateRange(int first, int last, std::function<void(CCmdUI*)> handler);

private:
    struct CommandEntry {
        int first;
        int last;
        std::function<void(int)> handler;
    };
    struct UpdateEntry {
        int first;
        int last;
        std::function<void(CCmdUI*)> handler;
    };
    std::vector<CommandEntry> m_Commands;
    std::vector<UpdateEntry> m_Updates;
};
