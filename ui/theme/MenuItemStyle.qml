import QtQuick
import QtQuick.Templates as T
import Tarnwell.Theme

// An entry of a MenuStyle menu: its text, on a soft chip while the pointer or the keyboard is on it.
T.MenuItem {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
    topPadding: 6
    bottomPadding: 6
    leftPadding: 10
    rightPadding: 10

    contentItem: Text {
        objectName: "label"
        text: control.text
        textFormat: Text.PlainText
        font: ThemeFont.inter(13, Font.Normal)
        color: Color.titleInk
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        objectName: "highlight"
        implicitWidth: 132
        implicitHeight: 28
        radius: 5
        color: control.highlighted ? Color.fieldBackground : "transparent"
    }
}
