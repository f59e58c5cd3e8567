#include "platform/gnome/GnomeDesktop.h"

namespace tarnwell {

GnomeDesktop::GnomeDesktop(const QDBusConnection& sessionBus, NotificationCenter& notificationCenter)
    : workspace_(sessionBus, notificationCenter), idleMonitor_(sessionBus), eventSource_(idleMonitor_),
      eventTracker_(idleMonitor_) {}

} // namespace tarnwell
