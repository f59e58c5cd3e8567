#pragma once

#include "ui/menubar/WindowResignObserver.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

namespace tarnwell {

// Emits `perform` each time the window showing this item stops being the user's window (it was hidden or closed, or
// it is menu-like and was deactivated: WindowResignObserver), once per loss, and follows the item into whichever
// window it moves to. It draws nothing and takes no input. Main thread only.
class OnMenuDismiss : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit OnMenuDismiss(QQuickItem* parent = nullptr);

signals:
    void perform();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    WindowResignObserver observer_;
};

} // namespace tarnwell
