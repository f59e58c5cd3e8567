import QtQuick
import QtQuick.Window
import Tarnwell.MenuBar

// The popover in a window of its size, as the tray shows it.
Window {
    id: window

    required property MenuBarViewModel viewModel

    width: view.implicitWidth
    height: view.implicitHeight

    MenuBarView {
        id: view

        anchors.fill: parent
        viewModel: window.viewModel
    }
}
