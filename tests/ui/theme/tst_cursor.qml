import QtQuick
import QtTest
import Tarnwell.Theme

// TestCase itself is invisible, so the items under test live in the visible root beside it.
Item {
    id: root

    width: 200
    height: 200

    TestCase {
        name: "PointingHandCursor"
        when: windowShown

        Component {
            id: hoverable

            Rectangle {
                x: 50
                y: 50
                width: 100
                height: 100

                PointingHandCursor {}
            }
        }

        // A cursor that someone else put on the stack before the pointer came: it must be back on top afterwards.
        function init() {
            mouseMove(root, 5, 5);
            CursorStack.push(Qt.CrossCursor);
        }
        function cleanup() {
            mouseMove(root, 5, 5);
            CursorStack.pop();
            compare(CursorStack.depth, 0);
        }

        function test_onePushPerHoverPoppedOnLeave() {
            const item = createTemporaryObject(hoverable, root);
            mouseMove(item, 10, 10);
            mouseMove(item, 20, 30);
            mouseMove(item, 90, 90);
            compare(CursorStack.depth, 2);
            compare(CursorStack.currentShape, Qt.PointingHandCursor);
            mouseMove(root, 5, 5);
            compare(CursorStack.depth, 1);
            compare(CursorStack.currentShape, Qt.CrossCursor);
        }

        function test_aLeaveWithoutAnEnterPopsNothing() {
            const item = createTemporaryObject(hoverable, root);
            mouseMove(root, 10, 10);
            mouseMove(root, 190, 190);
            compare(CursorStack.depth, 1);
            compare(CursorStack.currentShape, Qt.CrossCursor);
        }

        function test_removalWhileHoveredPops_data() {
            return [{ tag: "destroyed", hide: false }, { tag: "hidden", hide: true }];
        }

        function test_removalWhileHoveredPops(data) {
            const item = createTemporaryObject(hoverable, root);
            mouseMove(item, 50, 50);
            compare(CursorStack.depth, 2);
            if (data.hide)
                item.visible = false;
            else
                item.destroy();
            wait(0);
            compare(CursorStack.depth, 1);
            compare(CursorStack.currentShape, Qt.CrossCursor);
        }

        function test_aReturningPointerPushesAgain() {
            const item = createTemporaryObject(hoverable, root);
            mouseMove(item, 50, 50);
            mouseMove(root, 5, 5);
            mouseMove(item, 50, 50);
            compare(CursorStack.depth, 2);
            compare(CursorStack.currentShape, Qt.PointingHandCursor);
        }
    }
}
