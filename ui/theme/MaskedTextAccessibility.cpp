#include "ui/theme/MaskedTextAccessibility.h"

#include "ui/theme/TextInputAccessible.h"

#include <QAccessible>
#include <QQuickItem>

namespace tarnwell {

namespace {

// Whoever handled the updates before (none: the platform's bridge).
QAccessible::UpdateHandler previousHandler = nullptr;

void passOn(QAccessibleEvent* event);

QAccessibleInterface* createTextInputInterface(const QString&, QObject* object) {
    // Asked before Qt Quick's factory, which would publish a masked input's text as it is. Every text input is
    // taken: a password field is published before its QML sets its echo mode.
    if (!TextInputAccessible::isTextInput(object))
        return nullptr;
    return new TextInputAccessible(qobject_cast<QQuickItem*>(object));
}

QString masked(const QString& text, QChar mask) {
    return QString(text.size(), mask);
}

// The event as it may reach the bus: none from a text input that is in no tree, a text change of a masked input with
// the mask in place of what was typed, any other event of a masked input that would carry its text dropped, every
// other event as it is.
void filter(QAccessibleEvent* event) {
    QObject* source = event->object();
    if (!TextInputAccessible::isTextInput(source))
        return passOn(event);
    QAccessibleInterface* face = event->accessibleInterface();
    // A field that has left the tree (its screen is being taken down) has nothing to tell: a screen reader could
    // place it nowhere.
    if (!face || !face->parent())
        return;
    if (!TextInputAccessible::isMaskedInput(source))
        return passOn(event);
    const QChar mask = TextInputAccessible::maskCharacter(source);
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
        QAccessibleTextInsertEvent safe(face, inserted->changePosition(), masked(inserted->textInserted(), mask));
        safe.setCursorPosition(inserted->cursorPosition());
        return passOn(&safe);
    }
    case QAccessible::TextRemoved: {
        const auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
        QAccessibleTextRemoveEvent safe(face, removed->changePosition(), masked(removed->textRemoved(), mask));
        safe.setCursorPosition(removed->cursorPosition());
        return passOn(&safe);
    }
    case QAccessible::TextUpdated: {
        const auto* updated = static_cast<QAccessibleTextUpdateEvent*>(event);
        QAccessibleTextUpdateEvent safe(face, updated->changePosition(), masked(updated->textRemoved(), mask),
                                        masked(updated->textInserted(), mask));
        safe.setCursorPosition(updated->cursorPosition());
        return passOn(&safe);
    }
    case QAccessible::ValueChanged:
        // A value change carries the new value, which for a text input is its text; a password has no value.
        return;
    default:
        return passOn(event);
    }
}

void passOn(QAccessibleEvent* event) {
    if (previousHandler)
        return previousHandler(event);
    // The platform's bridge takes the updates only while no handler is installed.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&filter);
}

} // namespace

void installMaskedTextAccessibility() {
    QAccessible::installFactory(&createTextInputInterface);
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(&filter);
    if (previous != &filter)
        previousHandler = previous;
}

} // namespace tarnwell
