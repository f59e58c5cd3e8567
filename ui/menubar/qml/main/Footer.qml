import QtQuick
import Tarnwell.Theme
import Tarnwell.MenuBar

// When the figures were last updated, or when the first ones are expected.
Row {
    id: footer

    required property MainPageViewModel viewModel

    topPadding: 3
    spacing: 3

    SystemImage {
        // The symbol sits on the text's baseline.
        baselineOffset: height
        anchors.baseline: text.baseline
        systemName: "clock"
        size: 8
        color: Color.metricLabel
        opacity: 0.55
    }
    Text {
        id: text

        objectName: "footerText"
        text: footer.viewModel.footerText
        textFormat: Text.PlainText
        font: ThemeFont.inter(9, Font.Medium)
        color: Color.metricLabel
    }
}
