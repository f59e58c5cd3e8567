import QtQuick
import Tarnwell.Theme
import Tarnwell.MenuBar

// Who is signed in and whether the service can be reached: the avatar, the user name with the reason of a failing
// connection under it, and the status pill at the trailing edge.
Item {
    id: card

    required property MainPageViewModel viewModel
    readonly property real horizontalPadding: 12
    readonly property real verticalPadding: 10

    implicitHeight: Math.max(avatar.height, identity.implicitHeight, pill.height) + 2 * verticalPadding

    CardSurface {
        anchors.fill: parent
        cornerRadius: Metrics.cardCornerRadius
    }
    Rectangle {
        id: avatar

        anchors.left: parent.left
        anchors.leftMargin: card.horizontalPadding
        anchors.verticalCenter: parent.verticalCenter
        width: 32
        height: 32
        radius: 16
        color: Color.withOpacity(Color.brandTeal, 0.1)
        Accessible.ignored: true

        SystemImage {
            anchors.centerIn: parent
            systemName: "person.fill"
            size: 12
            weight: Font.DemiBold
            color: Color.brandTeal
        }
    }
    Column {
        id: identity

        anchors.left: avatar.right
        anchors.leftMargin: 8
        anchors.right: pill.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            objectName: "Username"
            width: parent.width
            text: card.viewModel.username
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: ThemeFont.poppins(12, Font.DemiBold)
            color: Color.primary
            // Spoken as it reads: the signed-in address.
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        StatusLine {
            width: parent.width
            visible: !card.viewModel.isConnectionActive
            viewModel: card.viewModel
        }
    }
    StatusPill {
        id: pill

        anchors.right: parent.right
        anchors.rightMargin: card.horizontalPadding
        anchors.verticalCenter: parent.verticalCenter
        status: card.viewModel.isConnectionActive ? StatusPill.Active : StatusPill.Error
    }
}
