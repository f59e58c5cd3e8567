/*
 * Opens the compositor connection and builds the workspace and idle input on it.
 */
#include "platform/wayland/WlrootsDesktop.h"

namespace tarnwell {

WlrootsDesktop::WlrootsDesktop(NotificationCenter& notificationCenter)
    : connection_(WaylandConnection::open()), workspace_(connection_.get(), notificationCenter),
      input_(connection_.get()) {}

} // namespace tarnwell
