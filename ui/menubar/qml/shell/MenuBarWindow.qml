import QtQuick
import QtQuick.Window
import Tarnwell.MenuBar

// The menu-bar window: the popover in a window of its size. Whoever makes it decides how it is shown (under the tray
// icon, or as a normal window where the desktop has no tray).
Window {
    id: window

    required property MenuBarViewModel viewModel

    width: view.implicitWidth
    height: view.implicitHeight
    // A fixed size (minimum = maximum) that follows the content: tiling compositors float such a window at its own
    // size instead of tiling it into a column that would cut it off.
    minimumWidth: view.implicitWidth
    maximumWidth: view.implicitWidth
    minimumHeight: view.implicitHeight
    maximumHeight: view.implicitHeight
    title: "Tarnwell"

    // Sized by its own content, not by the window: the window takes the view's size, and its content item is sized
    // only once the window is on the screen.
    MenuBarView {
        id: view

        width: implicitWidth
        height: implicitHeight
        viewModel: window.viewModel
    }
}
