#include "ui/app/MenuBarWindowPlacement.h"

#include <algorithm>

namespace tarnwell {

namespace {

// The window stands a little apart from the panel, as a menu does.
constexpr int gap = 4;

int clamped(int value, int low, int high) {
    return std::max(low, std::min(value, high));
}

} // namespace

QPoint menuBarWindowPosition(const QRect& iconGeometry, const QSize& windowSize, const QRect& availableGeometry,
                             const QPoint& pointer) {
    const QRect anchor = iconGeometry.isEmpty() ? QRect(pointer, QSize(1, 1)) : iconGeometry;
    const bool opensUpwards = anchor.center().y() > availableGeometry.center().y();
    const int x = anchor.center().x() - windowSize.width() / 2;
    const int y = opensUpwards ? anchor.top() - gap - windowSize.height() : anchor.bottom() + 1 + gap;
    return {clamped(x, availableGeometry.left(), availableGeometry.right() + 1 - windowSize.width()),
            clamped(y, availableGeometry.top(), availableGeometry.bottom() + 1 - windowSize.height())};
}

} // namespace tarnwell
