import QtQuick
import QtQuick.Controls.Basic as Controls
import Tarnwell.Theme

// QtQuick.Controls is qualified: its own Color type would hide the theme's palette.
// The signed-in popover's header: the brand banner with the version label, the settings button (active while the
// settings page is shown) and the account menu with "Log Out" and "Quit".
TarnwellBrandBanner {
    id: banner

    property bool showsSettingsPage
    property string versionText

    signal toggleSettings
    signal logOut
    signal quit

    bannerHeight: 70
    trailing: Row {
        spacing: 6

        Text {
            objectName: "Menu Version Label"
            anchors.verticalCenter: parent.verticalCenter
            text: banner.versionText
            textFormat: Text.PlainText
            font: ThemeFont.inter(9, Font.Normal)
            color: Color.bannerLabel
            Accessible.name: objectName
        }
        Row {
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: -1
            spacing: 6

            PointingHandCursor {}

            HeroIconButtonStyle {
                objectName: "Settings Button"
                isActive: banner.showsSettingsPage
                icon.name: "gearshape"
                symbolSize: 13
                symbolWeight: Font.Bold
                Accessible.name: objectName
                Accessible.description: "Settings"
                Controls.ToolTip.text: "Settings"
                Controls.ToolTip.visible: hovered
                Controls.ToolTip.delay: 800
                onClicked: banner.toggleSettings()
            }
            HeroIconButtonStyle {
                id: accountButton

                objectName: "Log Out Menu Button"
                icon.name: "rectangle.portrait.and.arrow.right"
                symbolSize: 13
                symbolWeight: Font.Bold
                Accessible.name: objectName
                Accessible.description: qsTr("Log Out or Quit")
                Controls.ToolTip.text: qsTr("Log Out or Quit")
                Controls.ToolTip.visible: hovered && !accountMenu.visible
                Controls.ToolTip.delay: 800
                onClicked: accountMenu.open()

                Controls.Menu {
                    id: accountMenu

                    objectName: "accountMenu"
                    y: accountButton.height

                    Controls.MenuItem {
                        objectName: "logOutItem"
                        text: qsTr("Log Out")
                        onTriggered: banner.logOut()
                    }
                    Controls.MenuItem {
                        objectName: "quitItem"
                        text: qsTr("Quit")
                        onTriggered: banner.quit()
                    }
                }
            }
        }
    }
}
