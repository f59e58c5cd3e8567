import QtQuick
import Tarnwell.Theme

// One figure of the main page on a card: symbol, label, the figure itself, and a small progress ring beside a
// subtitle. The texts are shown as given.
Item {
    id: tile

    property string iconSystemName
    property color iconColor
    property string label
    property string primary
    property real ringProgress
    property color ringColor
    property string subtitle

    readonly property real horizontalPadding: 12
    readonly property real verticalPadding: 14

    implicitWidth: column.implicitWidth + 2 * horizontalPadding
    implicitHeight: column.implicitHeight + 2 * verticalPadding

    CardSurface {
        anchors.fill: parent
        cornerRadius: Metrics.cardCornerRadius
    }
    Column {
        id: column

        x: tile.horizontalPadding
        y: tile.verticalPadding
        width: tile.width - 2 * tile.horizontalPadding

        Item {
            implicitWidth: icon.width
            implicitHeight: icon.height + 8

            SystemImage {
                id: icon

                systemName: tile.iconSystemName
                color: tile.iconColor
                size: 14
            }
        }
        Text {
            objectName: "label"
            width: column.width
            bottomPadding: 3
            text: tile.label
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Color.metricLabel
            font: ThemeFont.inter(10, Font.Normal)
        }
        Text {
            objectName: "primary"
            width: column.width
            text: tile.primary
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Color.primary
            font: ThemeFont.poppins(18, Font.Bold)
        }
        Row {
            topPadding: 6
            spacing: 6

            RingBadge {
                anchors.verticalCenter: subtitleText.verticalCenter
                progress: tile.ringProgress
                color: tile.ringColor
                trackColor: Color.withOpacity(Color.primary, 0.08)
                size: 11
                lineWidth: 2.5
            }
            Text {
                id: subtitleText

                objectName: "subtitle"
                width: Math.min(implicitWidth, column.width - 11 - 6)
                text: tile.subtitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Color.textSecondary
                font: ThemeFont.inter(9.5, Font.Medium)
            }
        }
    }
}
