#pragma once

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace tarnwell {

// Tells assistive technologies which control has the keyboard focus, as Qt tells them when the focus moves. Qt tells
// it while the focus moves; a window that is being activated gives its control the focus before the desktop hears
// that the window is active, and a screen reader (orca among them) then presents the window alone. Told again once
// the window is active, the screen reader presents the control too. Main thread only.
class FocusAnnouncement : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Sends the focus event of the item; nothing for none.
    Q_INVOKABLE static void announce(QQuickItem* item);
};

} // namespace tarnwell
