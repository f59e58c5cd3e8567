import QtQuick
import Tarnwell.Theme

// The signed-in popover's header: the brand banner with the version label, the settings button (active while the
// settings page is shown) and the account menu with "Log Out" and "Quit", and the application's update command when
// it is given (where no tray menu holds it).
TarnwellBrandBanner {
    id: banner

    property bool showsSettingsPage
    property string versionText
    // The application's "Check for Updates…" command (a QAction), or null.
    property QtObject updateCommand

    signal toggleSettings
    signal logOut
    signal quit

    bannerHeight: 70
    trailing: Row {
        spacing: 6

        Text {
            objectName: "Menu Version Label"
            anchors.verticalCenter: parent.verticalCenter
            text: banner.versionText // qmllint disable unqualified
            textFormat: Text.PlainText
            font: ThemeFont.inter(9, Font.Normal)
            color: Color.bannerLabel
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Row {
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: -1
            spacing: 6

            PointingHandCursor {}

            HeroIconButtonStyle {
                id: settingsButton

                objectName: "Settings Button"
                isActive: banner.showsSettingsPage // qmllint disable unqualified
                icon.name: "gearshape"
                symbolSize: 13
                symbolWeight: Font.Bold
                Accessible.name: qsTr("Settings")
                onClicked: banner.toggleSettings() // qmllint disable unqualified

                ToolTipStyle {
                    text: qsTr("Settings")
                    visible: settingsButton.hovered
                    delay: 800
                }
            }
            HeroIconButtonStyle {
                id: accountButton

                objectName: "Log Out Menu Button"
                icon.name: "rectangle.portrait.and.arrow.right"
                symbolSize: 13
                symbolWeight: Font.Bold
                Accessible.name: qsTr("Log Out or Quit")
                onClicked: accountMenu.openFrom(accountButton)

                ToolTipStyle {
                    text: qsTr("Log Out or Quit")
                    visible: accountButton.hovered && !accountMenu.visible
                    delay: 800
                }
                MenuStyle {
                    id: accountMenu

                    objectName: "accountMenu"
                    y: accountButton.height

                    MenuItemStyle {
                        objectName: "checkForUpdatesItem"
                        visible: banner.updateCommand !== null // qmllint disable unqualified
                        height: visible ? implicitHeight : 0
                        text: banner.updateCommand ? banner.updateCommand.text : "" // qmllint disable unqualified
                        enabled: banner.updateCommand ? banner.updateCommand.enabled : false // qmllint disable unqualified
                        onTriggered: banner.updateCommand.trigger() // qmllint disable unqualified
                    }
                    MenuItemStyle {
                        objectName: "logOutItem"
                        text: qsTr("Log Out")
                        onTriggered: banner.logOut() // qmllint disable unqualified
                    }
                    MenuItemStyle {
                        objectName: "quitItem"
                        text: qsTr("Quit")
                        onTriggered: banner.quit() // qmllint disable unqualified
                    }
                }
            }
        }
    }
}
