import QtQuick
import Tarnwell.Theme
import Tarnwell.MenuBar

// Why the connection fails, in red; while the service refuses the credentials, a "Log in" link beside it that
// signs out completely, so that the sign-in screen shows.
Row {
    id: line

    required property MainPageViewModel viewModel

    objectName: "statusLine"
    spacing: 4

    Text {
        objectName: "statusText"
        width: Math.min(implicitWidth, line.width - (logIn.visible ? logIn.width + line.spacing : 0))
        text: line.viewModel.statusText
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font: ThemeFont.inter(9, Font.Normal)
        color: Color.errorRed
    }
    Item {
        id: logIn

        objectName: "logInLink"
        visible: line.viewModel.showsLogInLink
        implicitWidth: logInText.implicitWidth
        implicitHeight: logInText.implicitHeight
        Accessible.role: Accessible.Link
        Accessible.name: logInText.text

        Text {
            id: logInText

            objectName: "logInText"
            text: qsTr("Log in")
            textFormat: Text.PlainText
            font: ThemeFont.inter(9, Font.Normal)
            color: Color.errorRed
        }
        Rectangle {
            objectName: "underline"
            y: logInText.baselineOffset + 1
            width: logInText.width
            height: 1
            color: Color.errorRed
        }
        PointingHandCursor {}
        TapHandler {
            onTapped: line.viewModel.logOut()
        }
    }
}
