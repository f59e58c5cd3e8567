import QtQuick
import Tarnwell.Theme
import Tarnwell.MenuBar

// The content of the menu-bar window: the sign-in screen while nobody is signed in; otherwise the banner over the
// main page and, on demand, the settings page laid over it. Whenever the window is dismissed the popover returns to
// the main page for its next opening.
Rectangle {
    id: menuBar

    required property MenuBarViewModel viewModel

    implicitWidth: content.implicitWidth
    implicitHeight: content.implicitHeight
    color: Color.backgroundWarm

    OnMenuDismiss {
        onPerform: menuBar.viewModel.dismiss()
    }
    Loader {
        id: content

        width: menuBar.width
        sourceComponent: menuBar.viewModel.loggedIn ? signedIn : signIn
    }

    Component {
        id: signIn

        LoginView {
            viewModel: menuBar.viewModel.loginViewModel
        }
    }
    Component {
        id: signedIn

        // The pages set the width (a column would take it from its children, which take it from the column).
        Item {
            implicitWidth: pages.implicitWidth
            implicitHeight: banner.height + pages.height

            MenuBarBanner {
                id: banner

                objectName: "banner"
                width: parent.width
                showsSettingsPage: menuBar.viewModel.showsSettingsPage
                versionText: menuBar.viewModel.versionText
                updateCommand: menuBar.viewModel.updateCommand
                onToggleSettings: menuBar.viewModel.toggleSettings()
                onLogOut: menuBar.viewModel.logOut()
                onQuit: menuBar.viewModel.quit()
            }
            PageStack {
                id: pages

                readonly property bool showsSettingsPage: menuBar.viewModel.showsSettingsPage

                y: banner.height
                width: parent.width
                height: implicitHeight

                MainPage {
                    objectName: "mainPage"
                    width: pages.width
                    viewModel: menuBar.viewModel.mainPage
                    opacity: pages.showsSettingsPage ? 0 : 1
                    enabled: !pages.showsSettingsPage
                    Accessible.ignored: pages.showsSettingsPage

                    Behavior on opacity {
                        enabled: menuBar.viewModel.animatesPageSwitch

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
                        viewModel: menuBar.viewModel.settingsPage
                        opacity: 0
                        Component.onCompleted: opacity = 1

                        Behavior on opacity {
                            enabled: menuBar.viewModel.animatesPageSwitch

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
