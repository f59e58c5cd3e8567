import QtQuick
import QtQuick.Templates as T
import Tarnwell.Theme

// A link-like button: its text alone, underlined while hovered.
T.Button {
    id: control

    implicitWidth: implicitContentWidth
    implicitHeight: implicitContentHeight

    contentItem: HoverUnderlinedLabel {
        configuration: control
    }

    FocusRing {
        control: control
        cornerRadius: 4
    }
}
