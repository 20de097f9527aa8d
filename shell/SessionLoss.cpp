// The session connection's error handlers (see CSessionRestart::KeepSessionLossHarmless). Kept
// out of the batched sources: the X headers define Bool, Status, True and False as macros.
#include "shell/SessionRestart.h"

#include <QtGlobal>

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The connection broke: the peer is gone or its socket was shut. The toolkit only watches the
// socket and hands what it reads to ICE, which marks the connection broken before it calls this
// and from then on neither reads nor writes it; its owner frees it at the end. The socket is
// replaced in place by a descriptor that never becomes readable, so that the watch goes quiet
// (a socket at its end stays readable and would wake the program for ever) and the number is not
// taken by another file while the connection still names it.
void OnIceIOError(IceConn connection)
{
    qWarning("The connection to the session manager is lost; the program goes on without it");
    const int socket = IceConnectionNumber(connection);
    if (socket < 0)
        return;
    const int quiet = ::eventfd(0, EFD_CLOEXEC);
    if (quiet < 0) {
        ::shutdown(socket, SHUT_RDWR);
        return;
    }
    ::dup3(quiet, socket, O_CLOEXEC);
    ::close(quiet);
}

// A fatal error from the peer: the connection is shut, and its end is then handled as above when
// the toolkit next reads it.
void DropAfterFatalError(IceConn connection, int severity, int errorClass)
{
    if (severity == IceCanContinue)
        return;
    qWarning("The session manager reported error %d; its connection is dropped", errorClass);
    if (connection)
        ::shutdown(IceConnectionNumber(connection), SHUT_RDWR);
}

void OnIceError(IceConn connection, Bool, int, unsigned long, int errorClass, int severity, IcePointer)
{
    DropAfterFatalError(connection, severity, errorClass);
}

void OnSmcError(SmcConn connection, Bool, int, unsigned long, int errorClass, int severity, SmPointer)
{
    DropAfterFatalError(connection ? SmcGetIceConnection(connection) : nullptr, severity, errorClass);
}

} // namespace

void CSessionRestart::KeepSessionLossHarmless()
{
    IceSetIOErrorHandler(&OnIceIOError);
    IceSetErrorHandler(&OnIceError);
    SmcSetErrorHandler(&OnSmcError);
}

