import QtQuick
import Tarnwell.Theme
import Tarnwell.MenuBar

// What a signed-in user sees when the window opens: the account, a warning per browser that refused Automation,
// the figures of the last summary and their age. The footer's age is kept current exactly while the window shows.
Item {
    id: page

    required property MainPageViewModel viewModel

    // Gives the page's first control (a warning's action, else the Screen Time tile) the keyboard focus for the
    // reason (a Qt.FocusReason).
    function takeFocus(reason) {
        const first = page.nextItemInFocusChain(true);
        for (let above = first; above; above = above.parent) {
            if (above === page) {
                first.forceActiveFocus(reason);
                return;
            }
        }
    }

    implicitWidth: 340
    implicitHeight: content.implicitHeight

    Binding {
        target: page.viewModel
        property: "isTimelineRunning"
        value: page.Window.window !== null && page.Window.window.visible
    }

    Column {
        id: content

        readonly property real cardWidth: width - leftPadding - rightPadding

        width: page.width
        spacing: 10
        leftPadding: 14
        rightPadding: 14
        topPadding: 12
        bottomPadding: 14

        AccountCard {
            width: content.cardWidth
            viewModel: page.viewModel
        }
        AutomationWarnings {
            width: content.cardWidth
            viewModel: page.viewModel
        }
        MetricTiles {
            width: content.cardWidth
            viewModel: page.viewModel
        }
        DotSpectrum {
            anchors.horizontalCenter: parent.horizontalCenter
            opacities: [0.2, 0.4, 0.7, 0.9, 0.5]
        }
        SuggestionsCard {
            width: content.cardWidth
            viewModel: page.viewModel
        }
        Footer {
            anchors.horizontalCenter: parent.horizontalCenter
            viewModel: page.viewModel
        }
    }
}
