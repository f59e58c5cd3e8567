import QtQuick
import QtQuick.Templates as T
import Tarnwell.Theme

// A warning banner's action button in the banner's tint: white text on a solid capsule (primary) or tinted text on a
// pale capsule (secondary); dimmed while pressed.
T.Button {
    id: control

    property int severity: WarningBannerSeverity.Error
    property int style: WarningBannerActionStyleKind.Primary
    readonly property color tint: WarningBannerSeverity.tint(severity)
    readonly property bool isPrimary: style === WarningBannerActionStyleKind.Primary

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    leftPadding: 10
    rightPadding: 10
    topPadding: 5
    bottomPadding: 5
    opacity: pressed ? 0.75 : 1

    Behavior on opacity {
        EaseInOut { duration: 150 }
    }

    contentItem: Text {
        objectName: "label"
        text: control.text
        textFormat: Text.PlainText
        font: ThemeFont.inter(10, Font.DemiBold)
        color: control.isPrimary ? "white" : control.tint
    }
    background: Rectangle {
        objectName: "capsule"
        radius: height / 2
        color: control.isPrimary ? control.tint : Color.withOpacity(control.tint, 0.12)
    }

    PointingHandCursor {}
    FocusRing {
        control: control
        cornerRadius: control.height / 2
    }
}
