#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tarnwell {

// How serious a warning banner is, and the tint and symbol that show it. A warning looks exactly like an error.
class WarningBannerSeverity : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum Value { Error, Warning, Info };
    Q_ENUM(Value)

    using QObject::QObject;

    Q_INVOKABLE static QColor tint(tarnwell::WarningBannerSeverity::Value severity);
    Q_INVOKABLE static QString iconName(tarnwell::WarningBannerSeverity::Value severity);
};

} // namespace tarnwell
