import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tarnwell.Theme
import Tarnwell.MenuBar

// The settings page of the popover: a header with the back button, the sensitive-category switches (only when the
// category list names some) and the share switch with its explanation and a link to the privacy guide.
Item {
    id: page

    required property SettingsPageViewModel viewModel
    // How the back button, the page's first control, takes the focus when the page appears (a keyboard's reason
    // shows its focus ring).
    property int initialFocusReason: Qt.OtherFocusReason

    implicitWidth: 340
    implicitHeight: content.implicitHeight + content.anchors.topMargin + 14

    Component.onCompleted: backButton.forceActiveFocus(initialFocusReason)

    ColumnLayout {
        id: content

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 12
        spacing: 10

        RowLayout {
            spacing: 8

            HeroIconButtonStyle {
                id: backButton

                objectName: "backButton"
                icon.name: "chevron.left"
                symbolSize: 12
                symbolWeight: Font.Bold
                isActive: false
                hoverEnabled: true
                Accessible.name: qsTr("Back")
                onClicked: page.viewModel.back()

                PointingHandCursor {}
                ToolTipStyle {
                    text: qsTr("Back")
                    visible: backButton.hovered
                    delay: 600
                }
            }
            Text {
                objectName: "pageTitle"
                text: qsTr("Settings")
                font: ThemeFont.poppins(15, Font.Bold)
                color: Color.titleInk
            }
        }
        SettingsCard {
            objectName: "sensitiveCard"
            Layout.fillWidth: true
            visible: page.viewModel.sensitiveCategoryRows.length > 0

            Text {
                text: qsTr("Include sensitive categories")
                font: ThemeFont.poppins(12, Font.DemiBold)
                color: Color.titleInk
            }
            // Counted rather than listed, so that a flip updates the rows in place instead of rebuilding them
            // under the switch being used: the categories of one page never change.
            Repeater {
                model: page.viewModel.sensitiveCategoryRows.length

                SwitchRow {
                    required property int index
                    readonly property var category: page.viewModel.sensitiveCategoryRows[index] // qmllint disable unqualified

                    objectName: "categoryRow"
                    Layout.fillWidth: true
                    title: category.name
                    titleFont: ThemeFont.inter(11.5, Font.Medium)
                    isOn: category.isOn
                    isDisabled: category.isDisabled
                    onToggled: checked => page.viewModel.setOptIn(category.slug, checked)
                }
            }
            Divider {}
            Text {
                Layout.fillWidth: true
                text: qsTr("Time in these categories is sent as “Unknown time” if the switch is off.")
                font: ThemeFont.inter(10.5, Font.Normal)
                color: Color.textSecondary
                wrapMode: Text.Wrap
            }
        }
        SettingsCard {
            objectName: "shareCard"
            Layout.fillWidth: true

            SwitchRow {
                objectName: "shareRow"
                Layout.fillWidth: true
                title: qsTr("Share unlisted site & app time")
                titleFont: ThemeFont.poppins(12, Font.DemiBold)
                isOn: page.viewModel.shareUnlistedTime
                isDisabled: page.viewModel.isShareSwitchDisabled
                onToggled: checked => page.viewModel.setShareUnlistedTime(checked)
            }
            Divider {}
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8

                Text {
                    Layout.fillWidth: true
                    text: qsTr("Anonymously send the names of sites & apps we haven't categorized yet, with the time spent. This helps us find popular sites & apps to categorize for everyone.")
                    font: ThemeFont.inter(10.5, Font.Normal)
                    color: Color.textSecondary
                    wrapMode: Text.Wrap
                }
                T.Button {
                    id: learnMore

                    objectName: "learnMore"
                    text: qsTr("Learn more")
                    implicitWidth: implicitContentWidth
                    implicitHeight: implicitContentHeight
                    onClicked: page.viewModel.openPrivacyGuide()

                    contentItem: Text {
                        text: learnMore.text
                        font: ThemeFont.inter(10.5, Font.Medium)
                        color: Color.linkColor
                        opacity: learnMore.pressed ? 0.6 : 1
                    }

                    PointingHandCursor {}
                    FocusRing {
                        control: learnMore
                        cornerRadius: 4
                    }
                }
            }
        }
    }

    component Divider: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Color.withOpacity(Color.titleInk, 0.1)
    }
}
