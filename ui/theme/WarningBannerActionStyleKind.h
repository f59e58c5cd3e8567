#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tarnwell {

// The look of a warning banner's action: a solid tinted capsule, or tinted text on a pale tint.
namespace WarningBannerActionStyleKind {
Q_NAMESPACE
QML_ELEMENT

enum Value { Primary, Secondary };
Q_ENUM_NS(Value)

} // namespace WarningBannerActionStyleKind

} // namespace tarnwell
