/*
 * Sends a focus accessibility event for the given item when asked to, and ignores null.
 */
#include "ui/theme/FocusAnnouncement.h"

#include <QAccessible>

namespace tarnwell {

void FocusAnnouncement::announce(QQuickItem* item) {
    if (!item)
        return;
    QAccessibleEvent event(item, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

} // namespace tarnwell
