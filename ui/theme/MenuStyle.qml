import QtQuick
import QtQuick.Templates as T
import Tarnwell.Theme

// A pop-up menu of MenuItemStyle items on a raised card.
T.Menu {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth, contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, contentHeight + topPadding + bottomPadding)
    margins: 4
    padding: 4

    delegate: MenuItemStyle {}
    contentItem: ListView {
        implicitHeight: contentHeight
        model: control.contentModel
        interactive: false
        currentIndex: control.currentIndex
    }
    background: CardSurface {
        implicitWidth: 140
        cornerRadius: 8
    }
}
