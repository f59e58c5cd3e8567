#include "ui/app/MenuBarWindowPlacement.h"

#include <algorithm>

namespace tarnwell {

namespace {

// The window stands a little apart from the icon, as a menu does.
constexpr int gap = 4;

int clamped(int value, int low, int high) {
    return std::max(low, std::min(value, high));
}

// The point moved onto the panel that reserves the top or the bottom edge of the screen, where the icon must be;
// unchanged where no single such panel exists (none, both, or a panel at a side).
QPoint onThePanel(const QPoint& point, const QRect& screen, const QRect& available) {
    const bool topPanel = available.top() > screen.top();
    const bool bottomPanel = available.bottom() < screen.bottom();
    if (topPanel == bottomPanel)
        return point;
    const int y = topPanel ? (screen.top() + available.top()) / 2 : (available.bottom() + 1 + screen.bottom()) / 2;
    return {point.x(), y};
}

} // namespace

QPoint menuBarWindowPosition(const MenuBarWindowAnchor& anchor, const QSize& windowSize) {
    const QRect& available = anchor.availableGeometry;
    const QRect target = anchor.iconGeometry.isEmpty()
                             ? QRect(onThePanel(anchor.point, anchor.screenGeometry, available), QSize(1, 1))
                             : anchor.iconGeometry;
    const bool opensUpwards = target.center().y() > available.center().y();
    const int x = target.center().x() - windowSize.width() / 2;
    const int y = opensUpwards ? target.top() - gap - windowSize.height() : target.bottom() + 1 + gap;
    return {clamped(x, available.left(), available.right() + 1 - windowSize.width()),
            clamped(y, available.top(), available.bottom() + 1 - windowSize.height())};
}

} // namespace tarnwell
