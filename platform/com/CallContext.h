#pragma once
// Whether the member running on this thread was called by another process
// (through the bus server) rather than by code in this process. Members that
// would use an argument's VARIANT value field as a memory address refuse such
// arguments from other processes: an address chosen by another process means
// nothing here and must never be read or written.

namespace tvcom {

bool IsRemoteCall();

// Marks the calls made while it lives as coming from another process.
class RemoteCallScope {
public:
    RemoteCallScope();
    ~RemoteCallScope();
    RemoteCallScope(const RemoteCallScope&) = delete;
    RemoteCallScope& operator=(const RemoteCallScope&) = delete;

private:
    bool m_bPrevious;
};

} // namespace tvcom
