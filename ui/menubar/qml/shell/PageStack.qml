import QtQuick

// Pages laid on top of each other at the top-leading corner: as wide as the first page and as tall as the tallest
// one, so a hidden first page still sets the width and a taller page grows the stack. Each page takes the stack's
// width.
Item {
    id: stack

    readonly property Item firstPage: children.length > 0 ? children[0] : null

    function tallestPageHeight() {
        let height = 0;
        for (let index = 0; index < children.length; ++index)
            height = Math.max(height, children[index].implicitHeight);
        return height;
    }

    implicitWidth: firstPage ? firstPage.implicitWidth : 0
    implicitHeight: tallestPageHeight()
}
