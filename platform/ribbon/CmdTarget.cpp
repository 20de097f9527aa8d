#include "platform/ribbon/CmdTarget.h"

bool CCmdTarget::OnCommand(int id)
{
    for (const CommandEntry& e : m_Commands) {
        if (id >= e.first && id <= e.last) {
            // Copied: the handler may map further commands and move the vector.
            auto handler = e.handler;
            handler(id);
            return true;
        }
    }
    return false;
}

bool CCmdTarget::OnUpdateCommand(CCmdUI* pCmdUI)
{
    for (const UpdateEntry& e : m_Updates) {
        if (pCmdUI->m_nID >= e.first && pCmdUI->m_nID <= e.last) {
            auto handler = e.handler;
            handler(pCmdUI);
            return true;
        }
    }
    return false;
}

bool CCmdTarget::HasCommandHandler(int id) const
{
    for (const CommandEntry& e : m_Commands)
        if (id >= e.first && id <= e.last)
            return true;
    return false;
}

void CCmdTarget::MapCommand(int id, std::function<void()> handler)
{
    m_Commands.push_back({id, id, [h = std::move(handler)](int) { h(); }});
}

void CCmdTarget::MapCommandRange(int first, int last, std::function<void(int)> handler)
{
    m_Commands.push_back({first, last, std::move(handler)});
}

void CCmdTarget::MapUpdate(int id, std::function<void(CCmdUI*)> handler)
{
    m_Updates.push_back({id, id, std::move(handler)});
}

void CCmdTarget::MapUpdateRange(int first, int last, std::function<void(CCmdUI*)> handler)
{
    m_Updates.push_back({first, last, std::move(handler)});
}
