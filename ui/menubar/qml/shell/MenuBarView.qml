import QtQuick
import Tarnwell.Theme
import Tarnwell.MenuBar

// The content of the menu-bar window: the sign-in screen while nobody is signed in; otherwise the banner over the
// main page and, on demand, the settings page laid over it. Whenever the window is dismissed the popover returns to
// the main page for its next opening. A page that appears gives its first control the keyboard focus; Escape leaves
// the settings page, and elsewhere closes the window as a popover closes. A focus scope: the keys of a control whose
// page went still reach it.
FocusScope {
    id: menuBar

    required property MenuBarViewModel viewModel
    // How the control that took the focus last got it: a control given the focus because its page appeared takes it
    // the same way, so the focus ring follows a keyboard user and stays away from a mouse user.
    property int lastFocusReason: Qt.OtherFocusReason
    readonly property int pageFocusReason: KeyboardFocus.reasonFollowing(lastFocusReason)

    implicitWidth: content.implicitWidth
    implicitHeight: content.implicitHeight

    Keys.onEscapePressed: {
        menuBar.lastFocusReason = Qt.ShortcutFocusReason;
        menuBar.viewModel.cancel();
    }

    Connections {
        target: menuBar.Window.window

        function onActiveFocusItemChanged() {
            // Controls and text fields tell how their focus came; other items (a page's focus scope) do not.
            const reason = KeyboardFocus.focusReasonOf(menuBar.Window.activeFocusItem);
            if (reason !== undefined)
                menuBar.lastFocusReason = reason;
        }
    }
    Rectangle {
        anchors.fill: parent
        color: Color.backgroundWarm
    }
    OnMenuDismiss {
        onPerform: menuBar.viewModel.dismiss()
    }
    Loader {
        id: content

        width: menuBar.width
        focus: true
        sourceComponent: menuBar.viewModel.loggedIn ? signedIn : signIn
    }

    Component {
        id: signIn

        LoginView {
            viewModel: menuBar.viewModel.loginViewModel // qmllint disable unqualified
            initialFocusReason: menuBar.pageFocusReason // qmllint disable unqualified
        }
    }
    Component {
        id: signedIn

        // The pages set the width (a column would take it from its children, which take it from the column).
        Item {
            implicitWidth: pages.implicitWidth
            implicitHeight: banner.height + pages.height

            Component.onCompleted: mainPage.takeFocus(menuBar.pageFocusReason) // qmllint disable unqualified

            MenuBarBanner {
                id: banner

                objectName: "banner"
                width: parent.width
                showsSettingsPage: menuBar.viewModel.showsSettingsPage // qmllint disable unqualified
                versionText: menuBar.viewModel.versionText // qmllint disable unqualified
                updateCommand: menuBar.viewModel.updateCommand // qmllint disable unqualified
                onToggleSettings: menuBar.viewModel.toggleSettings() // qmllint disable unqualified
                onLogOut: menuBar.viewModel.logOut() // qmllint disable unqualified
                onQuit: menuBar.viewModel.quit() // qmllint disable unqualified
            }
            PageStack {
                id: pages

                readonly property bool showsSettingsPage: menuBar.viewModel.showsSettingsPage // qmllint disable unqualified

                y: banner.height
                width: parent.width
                height: implicitHeight

                MainPage {
                    id: mainPage

                    objectName: "mainPage"
                    width: pages.width
                    viewModel: menuBar.viewModel.mainPage // qmllint disable unqualified
                    opacity: pages.showsSettingsPage ? 0 : 1
                    enabled: !pages.showsSettingsPage
                    Accessible.ignored: pages.showsSettingsPage
                    // Back from the settings page.
                    onEnabledChanged: if (enabled) takeFocus(menuBar.pageFocusReason) // qmllint disable unqualified

                    Behavior on opacity {
                        enabled: menuBar.viewModel.animatesPageSwitch // qmllint disable unqualified

                        EaseInOut {
                            duration: 150
                        }
                    }
                }
                Loader {
                    width: pages.width
                    active: pages.showsSettingsPage
                    sourceComponent: SettingsPageView {
                        objectName: "settingsPage"
                        viewModel: menuBar.viewModel.settingsPage // qmllint disable unqualified
                        initialFocusReason: menuBar.pageFocusReason // qmllint disable unqualified
                        opacity: 0
                        Component.onCompleted: opacity = 1

                        Behavior on opacity {
                            enabled: menuBar.viewModel.animatesPageSwitch // qmllint disable unqualified

                            EaseInOut {
                                duration: 150
                            }
                        }
                    }
                }
            }
        }
    }
}
