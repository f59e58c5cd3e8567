/*
 * Bridges WindowResignObserver to QML: the observer's callback re-emits perform, and each scene
 * change hands it the new window.
 */
#include "ui/menubar/OnMenuDismiss.h"

namespace tarnwell {

OnMenuDismiss::OnMenuDismiss(QQuickItem* parent) : QQuickItem(parent) {
    observer_.perform = [this] { emit perform(); };
}

void OnMenuDismiss::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange)
        observer_.setWindow(value.window);
}

} // namespace tarnwell
