import QtQuick
import QtQuick.Templates as T
import Tarnwell.Theme
import Tarnwell.MenuBar

// The two figures side by side, Screen Time and Tools; each tile opens its page of the web site and puts the
// window away.
Row {
    id: tiles

    required property MainPageViewModel viewModel
    readonly property real tileWidth: (width - spacing) / 2

    spacing: 8

    TileButton {
        id: screenTime

        objectName: "screenTimeTile"
        width: tiles.tileWidth
        text: qsTr("Screen Time")
        onClicked: tiles.viewModel.openAndCloseMenu(tiles.viewModel.rootURL)

        contentItem: MetricTile {
            iconSystemName: "clock"
            iconColor: Color.brandTeal
            label: screenTime.text
            primary: tiles.viewModel.screenTimePrimaryText
            ringProgress: tiles.viewModel.screenTimeRingProgress
            ringColor: Color.statusGreen
            subtitle: tiles.viewModel.screenTimeSubtitleText
        }
    }
    TileButton {
        id: tools

        objectName: "toolsTile"
        width: tiles.tileWidth
        text: qsTr("Tools")
        onClicked: tiles.viewModel.openAndCloseMenu(tiles.viewModel.hushletSettingsURL)

        contentItem: MetricTile {
            iconSystemName: "target"
            iconColor: Color.statusGreen
            label: tools.text
            primary: tiles.viewModel.toolsPrimaryText
            ringProgress: tiles.viewModel.toolsRingProgress
            ringColor: Color.metricLabel
            subtitle: tiles.viewModel.toolsSubtitleText
        }
    }

    // A tile as a plain button: the tile itself is the whole look, with the halo while hovered.
    component TileButton: T.AbstractButton {
        id: tile

        anchors.verticalCenter: parent.verticalCenter
        implicitHeight: implicitContentHeight

        HoverHalo {
            cornerRadius: Metrics.cardCornerRadius
        }
        FocusRing {
            control: tile
            cornerRadius: Metrics.cardCornerRadius
        }
    }
}
