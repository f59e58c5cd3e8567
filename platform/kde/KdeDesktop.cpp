#include "platform/kde/KdeDesktop.h"

namespace tarnwell {

KdeDesktop::KdeDesktop(QDBusConnection sessionBus, NotificationCenter& notificationCenter)
    : workspace_(std::move(sessionBus), KWinWorkspace::installedScriptPath(), notificationCenter),
      connection_(WaylandConnection::open()), input_(connection_.get()) {}

} // namespace tarnwell
