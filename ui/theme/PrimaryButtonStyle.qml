import QtQuick
import QtQuick.Templates as T
import Tarnwell.Theme

// The full-width main action: white text on the action colour with an accent strip along its rounded bottom edge and
// a glow below, or, while disabled, secondary text on a quiet fill with neither strip nor glow. Enabling and
// disabling fade between the two looks; a press shrinks the button slightly.
T.Button {
    id: control

    readonly property real cornerRadius: 12
    readonly property int fadeDuration: 200

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    topPadding: 12
    bottomPadding: 12
    scale: pressed ? 0.97 : 1

    Behavior on scale {
        PressSpring {}
    }

    contentItem: Text {
        objectName: "label"
        text: control.text
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font: ThemeFont.inter(14, Font.DemiBold)
        color: control.enabled ? "white" : Color.textSecondary

        Behavior on color {
            EaseInOut { duration: control.fadeDuration }
        }
    }
    // The glow's ids make the background immediate rather than deferred: one small item, made with the button.
    background: Item { // qmllint disable deferred-property-id
        SoftShadow {
            objectName: "glow"
            anchors.fill: fill
            cornerRadius: control.cornerRadius
            color: Color.withOpacity(Color.actionFill, control.enabled ? 0.35 : 0)
            blurRadius: 10
            verticalOffset: 4

            Behavior on color {
                EaseInOut { duration: control.fadeDuration }
            }
        }
        Rectangle {
            id: fill

            objectName: "fill"
            anchors.fill: parent
            radius: control.cornerRadius
            color: control.enabled ? Color.actionFill : Color.actionFillDisabled

            Behavior on color {
                EaseInOut { duration: control.fadeDuration }
            }
        }
        // The bottom two rows of the button's rounded shape, so the strip follows the rounded corners.
        Item {
            objectName: "strip"
            anchors.bottom: parent.bottom
            width: parent.width
            height: 2
            clip: true
            opacity: control.enabled ? 1 : 0

            Behavior on opacity {
                EaseInOut { duration: control.fadeDuration }
            }

            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: fill.height
                radius: control.cornerRadius
                color: Color.themeAccent
            }
        }
    }

    FocusRing {
        control: control
        cornerRadius: control.cornerRadius
    }
}
