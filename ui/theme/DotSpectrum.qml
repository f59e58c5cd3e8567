import QtQuick
import Tarnwell.Theme

// A row of five brand-coloured dots at the opacities given, leading first.
Row {
    id: spectrum

    property var opacities: []

    spacing: 6
    topPadding: 4
    bottomPadding: 4

    Repeater {
        model: 5

        Rectangle {
            required property int index

            width: 5
            height: 5
            radius: 2.5
            color: Color.brandTeal
            opacity: spectrum.opacities[index] // qmllint disable unqualified
        }
    }
}
