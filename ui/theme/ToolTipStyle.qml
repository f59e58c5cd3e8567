import QtQuick
import QtQuick.Templates as T
import Tarnwell.Theme

// The short help text of a control, shown while `visible` holds once `delay` has passed: the text on a small dark
// label centred over its parent, or under it where the window has no room above.
T.ToolTip {
    id: control

    x: parent ? (parent.width - implicitWidth) / 2 : 0
    y: -implicitHeight - 4
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    margins: 4
    topPadding: 4
    bottomPadding: 4
    leftPadding: 8
    rightPadding: 8
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent

    contentItem: Text {
        objectName: "label"
        text: control.text
        textFormat: Text.PlainText
        font: ThemeFont.inter(11, Font.Medium)
        color: Color.surfaceColor
    }
    background: Rectangle {
        radius: 6
        color: Color.titleInk
    }
}
