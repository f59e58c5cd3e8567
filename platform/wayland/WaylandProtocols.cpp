// The interface tables of the protocols the Wayland adapters speak, as wayland-scanner wrote them. They are C, where a
// const object has external linkage; in C++ it keeps the linkage of an earlier declaration, which the headers give.
#include "ext-idle-notify-v1-client-protocol.h"
#include "idle-client-protocol.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include "ext-idle-notify-v1-protocol.c"
#include "idle-protocol.c"
#include "wlr-foreign-toplevel-management-unstable-v1-protocol.c"
