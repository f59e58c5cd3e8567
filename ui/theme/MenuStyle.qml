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
        // As wide as the widest entry shown, so that a long entry keeps its padding on the right as on the left;
        // the card's own width is the least the menu takes.
        implicitWidth: {
            let widest = 0;
            for (let index = 0; index < control.count; ++index) {
                const item = control.itemAt(index);
                if (item && item.visible)
                    widest = Math.max(widest, item.implicitWidth);
            }
            return widest;
        }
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
