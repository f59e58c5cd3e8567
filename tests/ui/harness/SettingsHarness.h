#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tarnwell::testing {

// Stub: replaced by the harness of its screen.
class SettingsHarness : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    using QObject::QObject;
};

} // namespace tarnwell::testing
