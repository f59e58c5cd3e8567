#pragma once

#include "ui/theme/TextInputAccessible.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <memory>

namespace tarnwell {

// An application object (Base: QGuiApplication or QApplication) that keeps the keys typed into a masked input (a
// password field) off the accessibility bus. Qt's bridge hands each key the user presses, with its text, to the
// screen readers' key listeners before the window gets it, whatever has the focus; it takes only the keys that come
// from the window system. While a masked input has the focus, a key goes to its window as a copy that the program
// made, which the bridge lets pass, and so its text reaches no other program.
template <typename Base>
class MaskedKeysApplication : public Base {
public:
    using Base::Base;

    bool notify(QObject* receiver, QEvent* event) override {
        const bool typedUnseen = (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
                                 event->spontaneous() &&
                                 TextInputAccessible::isMaskedInput(QGuiApplication::focusObject());
        if (!typedUnseen)
            return Base::notify(receiver, event);
        const auto* key = static_cast<const QKeyEvent*>(event);
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                       key->nativeModifiers(), key->text(), key->isAutoRepeat(), key->count(), key->device());
        const bool handled = Base::notify(receiver, &copy);
        event->setAccepted(copy.isAccepted());
        return handled;
    }
};

} // namespace tarnwell
