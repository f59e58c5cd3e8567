import QtQuick
import Tarnwell.Theme
import Tarnwell.MenuBar

// The sign-in screen shown while nobody is signed in: the brand banner with the minimise and quit buttons, the card
// with the e-mail and password fields, the Log In button and the failure message, and the links to the password
// reset and sign-up pages.
Item {
    id: login

    required property LoginViewModel viewModel
    // How the e-mail field takes the focus when the screen appears (a keyboard's reason shows its focus ring).
    property int initialFocusReason: Qt.OtherFocusReason

    implicitWidth: 340
    implicitHeight: screen.implicitHeight

    // The user types the e-mail address first: it goes into its field without a click.
    Component.onCompleted: emailField.takeFocus(initialFocusReason)

    // Dismissing the window takes away the failure message and the focus; what was typed stays.
    OnMenuDismiss {
        objectName: "dismissal"
        onPerform: {
            login.viewModel.dismiss();
            login.forceActiveFocus();
        }
    }
    // Log In is the window's default action: Return (or the keypad's Enter) presses it whenever it is enabled, as the
    // key comes up from the field that has the focus. Not a shortcut: a shortcut takes its key as it arrives, ahead of
    // the keys typed before it and before a screen reader has had it (its Where Am I is the keypad's Enter).
    Keys.onPressed: event => {
        if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && logInButton.enabled) {
            login.viewModel.logIn();
            event.accepted = true;
        }
    }
    Column {
        id: screen

        width: login.width

        TarnwellBrandBanner {
            width: screen.width
            bannerHeight: 70
            trailing: Component {
                Row {
                    spacing: 8

                    HeroIconButtonStyle {
                        objectName: "Minimize App Button"
                        y: -2
                        icon.name: "minus.circle.fill"
                        Accessible.name: qsTr("Minimize")
                        onClicked: login.viewModel.minimize() // qmllint disable unqualified
                    }
                    HeroIconButtonStyle {
                        objectName: "Quit App Button"
                        y: -2
                        icon.name: "xmark.circle.fill"
                        Accessible.name: qsTr("Quit")
                        onClicked: login.viewModel.quit() // qmllint disable unqualified
                    }
                }
            }
        }
        Column {
            id: body

            width: screen.width
            spacing: 12
            leftPadding: 14
            rightPadding: 14
            topPadding: 12
            bottomPadding: 16

            Item {
                width: body.width - body.leftPadding - body.rightPadding
                implicitHeight: card.implicitHeight

                CardSurface {
                    anchors.fill: parent
                    cornerRadius: 14
                }
                Column {
                    id: card

                    readonly property real contentWidth: width - leftPadding - rightPadding

                    width: parent.width
                    spacing: 8
                    topPadding: 20
                    bottomPadding: 20
                    leftPadding: 16
                    rightPadding: 16

                    Column {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 4
                        bottomPadding: 6

                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: qsTr("Sign In")
                            textFormat: Text.PlainText
                            font: ThemeFont.poppins(18, Font.DemiBold)
                            color: Color.titleInk
                        }
                        Text {
                            objectName: "subtitle"
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: login.viewModel.subtitleText
                            textFormat: Text.PlainText
                            font: ThemeFont.inter(11, Font.Normal)
                            color: Color.subtitleGray
                        }
                    }
                    LoginField {
                        id: emailField

                        width: card.contentWidth
                        identifier: "Email Input"
                        systemName: "envelope"
                        placeholderText: qsTr("Email")
                        text: login.viewModel.username
                        onTextEdited: login.viewModel.username = text
                    }
                    LoginField {
                        width: card.contentWidth
                        identifier: "Password Input"
                        systemName: "lock"
                        placeholderText: qsTr("Password")
                        echoMode: TextInput.Password
                        passwordCharacter: "\u2022"
                        text: login.viewModel.password
                        onTextEdited: login.viewModel.password = text
                    }
                    PrimaryButtonStyle {
                        id: logInButton

                        objectName: "Log In Button"
                        width: card.contentWidth
                        text: qsTr("Log In")
                        enabled: login.viewModel.canSubmit && !login.viewModel.isLoggingIn
                        onClicked: login.viewModel.logIn()
                    }
                    Text {
                        objectName: "Log In Response Text"
                        width: card.contentWidth
                        visible: text !== ""
                        text: login.viewModel.responseText
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        font: ThemeFont.inter(11, Font.Normal)
                        color: Color.errorRed
                        // Spoken as it reads (a text is published only when it is given a name), and as a
                        // notification: it appears in answer to the user's press, away from the focus, and screen
                        // readers (orca among them) present a notification as it shows, where they leave a showing
                        // alert unspoken.
                        Accessible.role: Accessible.Notification
                        Accessible.name: text
                    }
                }
            }
            DotSpectrum {
                anchors.horizontalCenter: parent.horizontalCenter
                opacities: [0.2, 0.4, 0.7, 0.9, 0.5]
            }
            GhostButtonStyle {
                objectName: "Forgot Password Button"
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Forgot your password?")
                onClicked: login.viewModel.openAndCloseMenu(login.viewModel.forgotPasswordURL)
            }
            GhostButtonStyle {
                objectName: "signUpButton"
                anchors.horizontalCenter: parent.horizontalCenter
                implicitHeight: implicitContentHeight + bottomPadding
                bottomPadding: 4
                text: qsTr("No account? Sign up here")
                onClicked: login.viewModel.openAndCloseMenu(login.viewModel.rootURL)
            }
        }
    }
}
