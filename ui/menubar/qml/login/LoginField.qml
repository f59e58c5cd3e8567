import QtQuick
import QtQuick.Templates as T
import Tarnwell.Theme

// One entry row of the sign-in card: a symbol and a borderless text field on the field fill. A tap anywhere on the
// row, the symbol included, gives the field the focus.
Item {
    id: row

    // The field's accessibility identifier, which is also its objectName.
    required property string identifier
    property alias systemName: icon.systemName
    property alias placeholderText: input.placeholderText
    property alias echoMode: input.echoMode
    property alias passwordCharacter: input.passwordCharacter
    property alias text: input.text
    readonly property real horizontalPadding: 14
    readonly property real verticalPadding: 10

    // The user changed the text (not a binding).
    signal textEdited

    implicitHeight: Math.max(icon.implicitHeight, input.implicitHeight) + 2 * verticalPadding

    Rectangle {
        objectName: "fill"
        anchors.fill: parent
        radius: 10
        color: Color.fieldBackground

        TapHandler {
            onTapped: input.forceActiveFocus()
        }
    }
    FieldIcon {
        id: icon

        x: row.horizontalPadding
        anchors.verticalCenter: parent.verticalCenter
    }
    T.TextField {
        id: input

        objectName: row.identifier
        anchors.left: icon.right
        anchors.leftMargin: 8
        anchors.right: parent.right
        anchors.rightMargin: row.horizontalPadding
        anchors.verticalCenter: parent.verticalCenter
        implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                                 contentHeight + topPadding + bottomPadding)
        font.pixelSize: 12
        color: Color.primary
        selectByMouse: true
        Accessible.name: row.identifier
        onTextEdited: row.textEdited()

        background: Text {
            objectName: "placeholder"
            text: input.placeholderText
            textFormat: Text.PlainText
            visible: input.length === 0 && input.preeditText === ""
            font: input.font
            color: Color.textSecondary
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
    }
}
