import QtQuick
import Tarnwell.Theme

// A card that tells of a problem: the severity's symbol in its tint, a title of up to two lines, an optional
// message of up to three, and a row of action buttons; outlined in the tint. The texts are shown as given. A focus
// scope, so whoever holds it can tell whether one of its actions has the focus.
FocusScope {
    id: banner

    property int severity: WarningBannerSeverity.Error
    property string title
    // A string, or undefined for no message line.
    property var message
    property list<WarningBannerAction> actions

    readonly property bool hasMessage: typeof message === "string"
    readonly property color tint: WarningBannerSeverity.tint(severity)
    readonly property string iconName: WarningBannerSeverity.iconName(severity)
    readonly property real horizontalPadding: 12
    readonly property real verticalPadding: 10

    // Gives the first action the keyboard focus for the reason (a Qt.FocusReason); none without actions.
    function takeFocus(reason) {
        const first = actionButtons.itemAt(0);
        if (first)
            first.forceActiveFocus(reason);
    }

    implicitWidth: row.implicitWidth + 2 * horizontalPadding
    implicitHeight: row.implicitHeight + 2 * verticalPadding
    // A notification, which screen readers (orca among them) present as it shows, by its title, where they leave a
    // showing alert unspoken; its texts and actions are read within it.
    Accessible.role: Accessible.Notification
    Accessible.name: title

    CardSurface {
        anchors.fill: parent
        cornerRadius: Metrics.cardCornerRadius
    }
    Rectangle {
        objectName: "outline"
        anchors.fill: parent
        radius: Metrics.cardCornerRadius
        color: "transparent"
        border.width: 1
        border.color: Color.withOpacity(banner.tint, 0.35)
    }
    Row {
        id: row

        x: banner.horizontalPadding
        y: banner.verticalPadding
        width: banner.width - 2 * banner.horizontalPadding
        spacing: 8

        SystemImage {
            id: icon

            objectName: "icon"
            y: 1
            systemName: banner.iconName
            color: banner.tint
            size: 14
            weight: Font.DemiBold
        }
        Column {
            width: row.width - icon.width - row.spacing
            spacing: 4

            Text {
                objectName: "title"
                width: parent.width
                text: banner.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font: ThemeFont.inter(11, Font.DemiBold)
                color: Color.primary
                // A text is published only when it is given a name.
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                objectName: "message"
                visible: banner.hasMessage
                width: parent.width
                text: banner.hasMessage ? banner.message : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                font: ThemeFont.inter(10, Font.Normal)
                color: Color.textSecondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Row {
                objectName: "actions"
                visible: banner.actions.length > 0
                topPadding: 2
                spacing: 8

                Repeater {
                    id: actionButtons

                    model: banner.actions

                    WarningBannerActionStyle {
                        required property WarningBannerAction modelData

                        objectName: "action"
                        text: modelData.label
                        severity: banner.severity // qmllint disable unqualified
                        style: modelData.style
                        onClicked: modelData.perform()
                    }
                }
            }
        }
    }
}
