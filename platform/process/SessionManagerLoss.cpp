#include "platform/process/SessionManagerLoss.h"

#include <QtGlobal>

#include <X11/ICE/ICElib.h>
#include <fcntl.h>
#include <unistd.h>

namespace tarnwell {

namespace {

void keepTheProgram(IceConn connection) {
    // The descriptor now reads from a pipe whose writing end is never closed: it is never readable again, and
    // libICE closes it as its own when Qt closes the connection.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) == 0) {
        ::dup2(ends[0], IceConnectionNumber(connection));
        ::close(ends[0]);
    }
    qWarning("The session manager's connection broke: the program goes on without it.");
}

} // namespace

void SessionManagerLoss::install() {
    IceSetIOErrorHandler(&keepTheProgram);
}

} // namespace tarnwell
