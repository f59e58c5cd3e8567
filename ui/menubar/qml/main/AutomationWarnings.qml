import QtQuick
import Tarnwell.Theme
import Tarnwell.MenuBar

// One warning per browser that refused web tracking's query, oldest refusal first, each with the action that switches
// the desktop's accessibility on; nothing at all while every browser answers.
Column {
    id: warnings

    required property MainPageViewModel viewModel
    // While the warnings are made anew (the list changes whenever one warning does, as after its action): the
    // position of the warning whose action had the focus, -1 for none, and how that action got it. The warning made
    // in its place takes the focus the same way, so a keyboard or screen-reader user stays where they were.
    property int focusedWarning: -1
    property int focusReason: Qt.OtherFocusReason

    visible: repeater.count > 0
    spacing: 8

    Repeater {
        id: repeater

        model: warnings.viewModel.automationWarnings

        onItemRemoved: (index, item) => {
            if (!item.activeFocus)
                return;
            warnings.focusedWarning = index;
            warnings.focusReason = KeyboardFocus.reasonFollowing(item.Window.activeFocusItem.focusReason);
        }
        onItemAdded: (index, item) => {
            if (index !== warnings.focusedWarning)
                return;
            warnings.focusedWarning = -1;
            item.takeFocus(warnings.focusReason);
        }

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
