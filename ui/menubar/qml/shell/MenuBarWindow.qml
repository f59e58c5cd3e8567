import QtQuick
import QtQuick.Window
import Tarnwell.Theme
import Tarnwell.MenuBar

// The menu-bar window: the popover in a window of its size. Whoever makes it decides how it is shown (under the tray
// icon, or as a normal window where the desktop has no tray).
Window {
    id: window

    required property MenuBarViewModel viewModel

    // Gives the window the content's size as a fixed size (minimum = maximum): tiling compositors float such a window
    // at its own size instead of tiling it into a column that would cut it off. The limits in force when the size
    // changes hold the new size (Qt's Wayland window keeps a resize within them, and window managers hold a client's
    // resize to the size hints they know), so they first take in the old size and the new one, the window then takes
    // the new size, and only then do the limits close on it. Bound directly, the size would change before the limits
    // and stay at the old one.
    function fitContent() {
        const contentWidth = view.implicitWidth;
        const contentHeight = view.implicitHeight;
        minimumWidth = Math.min(minimumWidth, contentWidth);
        maximumWidth = Math.max(maximumWidth, contentWidth);
        minimumHeight = Math.min(minimumHeight, contentHeight);
        maximumHeight = Math.max(maximumHeight, contentHeight);
        width = contentWidth;
        height = contentHeight;
        minimumWidth = contentWidth;
        maximumWidth = contentWidth;
        minimumHeight = contentHeight;
        maximumHeight = contentHeight;
    }

    title: "Tarnwell"
    Component.onCompleted: fitContent()
    // The control that has the focus got it before the window was active: a screen reader hears of it once the
    // window is.
    onActiveChanged: if (active) FocusAnnouncement.announce(activeFocusItem)

    // Sized by its own content, not by the window: the window takes the view's size, and its content item is sized
    // only once the window is on the screen.
    MenuBarView {
        id: view

        width: implicitWidth
        height: implicitHeight
        viewModel: window.viewModel
        onImplicitWidthChanged: window.fitContent()
        onImplicitHeightChanged: window.fitContent()
    }
}
