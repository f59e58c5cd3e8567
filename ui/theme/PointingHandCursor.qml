import QtQuick
import Tarnwell.Theme

// Shows the pointing-hand cursor while the pointer is over the parent item. It pushes at most one cursor and pops it
// again when the pointer leaves, when the item is hidden or when it is destroyed, so a control that goes away under
// the pointer never leaves the hand behind.
HoverHandler {
    id: handler

    // True exactly while this handler has a cursor of its own on the stack.
    property bool didPush: false
    readonly property bool shown: parent !== null && parent.visible

    function push() {
        if (didPush)
            return;
        CursorStack.push(Qt.PointingHandCursor);
        didPush = true;
    }
    function pop() {
        if (!didPush)
            return;
        CursorStack.pop();
        didPush = false;
    }

    onHoveredChanged: hovered ? push() : pop()
    onShownChanged: {
        if (!shown)
            pop();
    }
    Component.onDestruction: pop()
}
