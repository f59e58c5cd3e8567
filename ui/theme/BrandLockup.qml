import QtQuick
import Tarnwell.Theme

// The logo mark beside the product word, read as the one word "Tarnwell". `size` is the word's font size; the mark
// reaches a little below the word's baseline.
Item {
    id: lockup

    property real size
    property string markAsset
    property color inkColor
    property color accentColor

    // Where a banner row lines this lockup up with its neighbours, measured from its top.
    readonly property real bannerRowGuide: 1.11 * size

    readonly property real markBaseline: mark.height - 0.04 * size
    readonly property real lineBaseline: Math.max(markBaseline, tarn.baselineOffset)
    readonly property font wordFont: {
        const font = ThemeFont.poppins(size, Font.Bold);
        font.letterSpacing = -0.025 * size;
        return font;
    }

    implicitWidth: word.x + word.width
    implicitHeight: 1.5 * size

    Accessible.role: Accessible.StaticText
    Accessible.name: qsTr("Tarnwell")

    Image {
        id: mark

        y: lockup.lineBaseline - lockup.markBaseline
        width: lockup.size * 1.5 * 0.6
        height: lockup.size * 1.5
        source: AssetCatalog.imageUrl(lockup.markAsset)
        // Qt 6.4's qmllint misses that QML rounds the size to whole pixels here.
        sourceSize: Qt.size(width, height) // qmllint disable type
        fillMode: Image.PreserveAspectFit
        Accessible.ignored: true
    }
    Row {
        id: word

        x: mark.width + 0.2 * lockup.size
        y: lockup.lineBaseline - tarn.baselineOffset

        Text {
            id: tarn

            text: qsTr("Tarn")
            textFormat: Text.PlainText
            color: lockup.inkColor
            font: lockup.wordFont
            Accessible.ignored: true
        }
        Text {
            text: qsTr("well")
            textFormat: Text.PlainText
            color: lockup.accentColor
            font: lockup.wordFont
            Accessible.ignored: true
        }
    }
}
