import QtQuick
import QtQuick.Templates as T
import Tarnwell.Theme
import Tarnwell.MenuBar

// How many suggestions the service holds for the user and how they split, on an outlined card that opens the
// suggestions page and puts the window away.
T.AbstractButton {
    id: card

    required property MainPageViewModel viewModel

    objectName: "suggestionsCard"
    text: card.viewModel.suggestionsTitleText
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    leftPadding: 14
    rightPadding: 14
    topPadding: 10
    bottomPadding: 10

    onClicked: card.viewModel.openAndCloseMenu(card.viewModel.suggestionsURL)

    background: Item {
        CardSurface {
            anchors.fill: parent
            cornerRadius: Metrics.cardCornerRadius
        }
        Rectangle {
            objectName: "outline"
            anchors.fill: parent
            radius: Metrics.cardCornerRadius
            color: "transparent"
            border.width: 1.5
            border.color: Color.brandTeal
        }
    }
    // Its ids make the content immediate rather than deferred: the card shows it at once anyway.
    contentItem: Item { // qmllint disable deferred-property-id
        implicitHeight: figures.implicitHeight

        Column {
            id: figures

            anchors.verticalCenter: parent.verticalCenter
            width: chevron.x - 8
            spacing: 5

            Text {
                objectName: "title"
                width: parent.width
                text: card.text
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: ThemeFont.poppins(13, Font.Bold)
                color: Color.primary
            }
            Row {
                width: parent.width
                spacing: 6

                RingBadge {
                    objectName: "ring"
                    anchors.verticalCenter: parent.verticalCenter
                    progress: card.viewModel.suggestionsRingProgress
                    color: Color.brandTeal
                    trackColor: Color.withOpacity(Color.brandTeal, 0.2)
                    size: 11
                    lineWidth: 2.5
                }
                Text {
                    objectName: "breakdown"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 11 - parent.spacing
                    text: card.viewModel.suggestionsBreakdownText
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: ThemeFont.inter(8.5, Font.Medium)
                    color: Color.textSecondary
                }
            }
        }
        SystemImage {
            id: chevron

            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            systemName: "chevron.right"
            size: 10
            weight: Font.Bold
            color: Color.brandTeal
        }
    }

    HoverHalo {
        cornerRadius: Metrics.cardCornerRadius
    }
    FocusRing {
        control: card
        cornerRadius: Metrics.cardCornerRadius
    }
}
