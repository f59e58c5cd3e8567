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
    title: "Tarnwell"

    MenuBarView {
        id: view

        anchors.fill: parent
        viewModel: window.viewModel
    }
}
