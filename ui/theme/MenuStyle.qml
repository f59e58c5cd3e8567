import QtQuick
import QtQuick.Templates as T
import Tarnwell.Theme

// A pop-up menu of MenuItemStyle items on a raised card.
T.Menu {
    id: control

    // Opens the menu from the control that `opener` is. Opened from the keyboard, the first item shown takes the
    // focus, as a desktop's menu opened from the keyboard does, so a screen reader presents it; opened by the
    // pointer, no item is chosen until the pointer or the keyboard chooses one.
    function openFrom(opener) {
        const fromKeyboard = opener.visualFocus;
        open();
        if (fromKeyboard)
            currentIndex = firstShownIndex();
    }

    function firstShownIndex() {
        for (let index = 0; index < count; ++index) {
            const item = itemAt(index);
            if (item && item.visible && item.enabled)
                return index;
        }
        return -1;
    }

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
