#include "ui/theme/EnabledStateAccessibility.h"

#include <QAccessible>
#include <QQuickItem>

// Qt Quick's own accessible item, so that everything but the enabled state stays as Qt publishes it: the class is
// exported by Qt Quick but declared only in its private headers (Debian's qt6-declarative-private-dev).
#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickitem_p.h>

namespace tarnwell {

namespace {

class EnabledStateItem : public QAccessibleQuickItem {
public:
    explicit EnabledStateItem(QQuickItem* item) : QAccessibleQuickItem(item) {
        // Qt tells nothing when an item turns enabled or disabled; a screen reader that keeps the states it read
        // would go on offering a button that just turned disabled.
        QObject::connect(item, &QQuickItem::enabledChanged, item, [item] {
            QAccessible::State changed;
            changed.disabled = true;
            QAccessibleStateChangeEvent event(item, changed);
            QAccessible::updateAccessibility(&event);
        });
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleQuickItem::state();
        if (!item()->isEnabled()) {
            state.disabled = true;
            state.focusable = false;
        }
        return state;
    }
};

QAccessibleInterface* createItemInterface(const QString& className, QObject* object) {
    // Asked at the QQuickItem level of an item's classes, as Qt Quick's own factory is; a factory asked at a more
    // derived level (the text inputs') has answered by then. Like Qt Quick, only items that take part in
    // accessibility are published.
    if (className != QLatin1String("QQuickItem"))
        return nullptr;
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item || !QQuickItemPrivate::get(item)->isAccessible)
        return nullptr;
    return new EnabledStateItem(item);
}

} // namespace

void installEnabledStateAccessibility() {
    QAccessible::installFactory(&createItemInterface);
}

} // namespace tarnwell
