#pragma once

#include "ui/theme/TypedKeyQueue.h"

#include <QGuiApplication>

namespace tarnwell {

// An application object (Base: QGuiApplication or QApplication) that keeps the characters typed into a masked input
// (a password field) off the accessibility bus, which any program of the desktop session may read, and hands the
// keys to the windows in the order typed, whether or not a screen reader listens (TypedKeyQueue).
template <typename Base>
class MaskedKeysApplication : public Base {
public:
    MaskedKeysApplication(int& argc, char** argv)
        : Base(argc, argv), keys_([this](QObject* receiver, QEvent* event) { return Base::notify(receiver, event); }) {}

    bool notify(QObject* receiver, QEvent* event) override {
        if (keys_.take(receiver, event))
            return true;
        if (!keys_.isAnswerToHeldKey(receiver, event))
            return Base::notify(receiver, event);
        const bool handled = Base::notify(receiver, event);
        keys_.answered();
        return handled;
    }

private:
    TypedKeyQueue keys_;
};

} // namespace tarnwell
