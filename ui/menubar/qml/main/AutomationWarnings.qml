import QtQuick
import Tarnwell.Theme
import Tarnwell.MenuBar

// One warning per browser that refused web tracking's query, oldest refusal first, each with the action that switches
// the desktop's accessibility on; nothing at all while every browser answers.
Column {
    id: warnings

    required property MainPageViewModel viewModel

    visible: repeater.count > 0
    spacing: 8

    Repeater {
        id: repeater

        model: warnings.viewModel.automationWarnings

        WarningBanner {
            required property var modelData

            objectName: "automationWarning"
            width: warnings.width // qmllint disable unqualified
            severity: WarningBannerSeverity.Error
            title: modelData.title
            message: modelData.message
            actions: [
                WarningBannerAction {
                    label: qsTr("Open Settings")
                    onPerform: warnings.viewModel.openAutomationSettings() // qmllint disable unqualified
                }
            ]
        }
    }
}
