import QtQuick
import Tarnwell.Theme

// The symbol at the start of a sign-in field row, in a column 16 wide so both rows' fields start at the same place.
// It takes no pointer input: a click on it reaches the row beneath.
Item {
    id: fieldIcon

    property alias systemName: symbol.systemName

    implicitWidth: 16
    implicitHeight: symbol.implicitHeight

    SystemImage {
        id: symbol

        objectName: "symbol"
        anchors.centerIn: parent
        size: 13
        color: Color.textSecondary
    }
}
