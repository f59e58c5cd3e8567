import QtQuick
import QtQuick.Templates as T
import Tarnwell.Theme

// The label of a ghost button: link-coloured text, dimmed while the button is pressed, underlined while the pointer is
// over it, with the pointing-hand cursor.
Item {
    id: label

    // The button whose text and pressed state the label shows.
    required property T.AbstractButton configuration
    readonly property bool isHovered: cursor.hovered

    implicitWidth: text.implicitWidth
    implicitHeight: text.implicitHeight

    Text {
        id: text

        objectName: "text"
        text: label.configuration.text
        textFormat: Text.PlainText
        font: ThemeFont.inter(12, Font.Medium)
        color: Color.linkColor
        opacity: label.configuration.pressed ? 0.6 : 1

        Behavior on opacity {
            EaseInOut { duration: 150 }
        }
    }
    Rectangle {
        objectName: "underline"
        anchors.bottom: text.bottom
        width: text.width
        height: 1
        color: Color.linkColor
        opacity: label.isHovered ? 1 : 0

        Behavior on opacity {
            EaseInOut { duration: 120 }
        }
    }
    PointingHandCursor {
        id: cursor
    }
}
