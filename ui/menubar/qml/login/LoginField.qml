import QtQuick
import QtQuick.Templates as T
import Tarnwell.Theme

// One entry row of the sign-in card: a symbol and a borderless text field on the field fill. A tap anywhere on the
// row, the symbol included, gives the field the focus. Assistive technologies meet the field under its placeholder;
// a password field's typed text never reaches them: the program publishes a masked input with the mask characters as
// its text (MaskedTextAccessibility).
Item {
    id: row

    // The field's identifier for tests and tools: its objectName.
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

    // Gives the field the keyboard focus for the reason (a Qt.FocusReason).
    function takeFocus(reason) {
        input.forceActiveFocus(reason);
    }

    implicitHeight: Math.max(icon.implicitHeight, input.implicitHeight) + 2 * verticalPadding

    Rectangle {
        id: fill

        objectName: "fill"
        anchors.fill: parent
        radius: 10
        color: Color.fieldBackground

        TapHandler {
            onTapped: input.forceActiveFocus()
        }
    }
    FocusRing {
        control: input
        cornerRadius: fill.radius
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
        // What the user types is drawn in the desktop's own font, as in the desktop's other text fields.
        font: ThemeFont.system(12)
        color: Color.primary
        selectByMouse: true
        Accessible.name: row.placeholderText
        onTextEdited: row.textEdited()

        background: Text {
            objectName: "placeholder"
            text: input.placeholderText
            textFormat: Text.PlainText
            visible: input.length === 0 && input.preeditText === ""
            Accessible.ignored: true
            font: input.font
            color: Color.textSecondary
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
    }
}
