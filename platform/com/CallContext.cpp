#include "platform/com/CallContext.h"

namespace tvcom {

namespace {
thread_local bool t_bRemote = false;
}

bool IsRemoteCall()
{
    return t_bRemote;
}

RemoteCallScope::RemoteCallScope()
    : m_bPrevious(t_bRemote)
{
    t_bRemote = true;
}

RemoteCallScope::~RemoteCallScope()
{
    t_bRemote = m_bPrevious;
}

} // namespace tvcom
