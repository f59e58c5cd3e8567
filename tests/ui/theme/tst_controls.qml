import QtQuick
import QtTest
import Tarnwell.Theme
import "tints.js" as Tints

// TestCase itself is invisible, so the items under test live in the visible root beside it.
Item {
    id: root

    width: 400
    height: 300

    TestCase {
        name: "Controls"
        when: windowShown

        Component {
            id: primaryButton

            PrimaryButtonStyle {
                width: 300
                text: "Log In"
            }
        }
        Component {
            id: heroButton

            HeroIconButtonStyle {
                icon.name: "gearshape"
            }
        }
        Component {
            id: hintedButton

            HeroIconButtonStyle {
                id: button

                icon.name: "gearshape"
                hoverEnabled: true

                ToolTipStyle {
                    objectName: "tip"
                    text: "Settings"
                    visible: button.hovered
                }
            }
        }
        Component {
            id: haloCard

            Rectangle {
                x: 50
                y: 50
                width: 120
                height: 80
                radius: 12

                HoverHalo {
                    cornerRadius: 12
                }
            }
        }
        Component {
            id: ghostButton

            GhostButtonStyle {
                text: "Forgot your password?"
            }
        }

        Component {
            id: menu

            MenuStyle {
                property alias firstText: first.text
                property alias firstShown: first.visible

                MenuItemStyle {
                    id: first
                }
                MenuItemStyle {
                    text: "Log Out"
                }
                MenuItemStyle {
                    text: "Quit"
                }
            }
        }

        function test_primaryButtonLook_data() {
            return [
                { tag: "enabled", enabled: true, text: "#ffffff", fill: Color.actionFill, strip: 1, glow: 0.35 },
                { tag: "disabled", enabled: false, text: Color.textSecondary, fill: Color.actionFillDisabled, strip: 0,
                  glow: 0 }
            ];
        }

        function test_primaryButtonLook(data) {
            const button = createTemporaryObject(primaryButton, root, { enabled: data.enabled });
            compare(findChild(button, "label").color, data.text);
            compare(findChild(button, "fill").color, data.fill);
            compare(findChild(button, "strip").opacity, data.strip);
            const glow = findChild(button, "glow").color;
            verify(data.glow > 0 ? Tints.isTintAt(glow, Color.actionFill, data.glow) : glow.a === 0);
            compare(button.height, findChild(button, "label").implicitHeight + 24);
        }

        function test_activeHeroButtonLaysTheChipTwice_data() {
            return [{ tag: "active", active: true, chip: Color.bannerChip }, { tag: "inactive", active: false,
                     chip: Qt.rgba(0, 0, 0, 0) }];
        }

        function test_activeHeroButtonLaysTheChipTwice(data) {
            const button = createTemporaryObject(heroButton, root, { isActive: data.active });
            compare(findChild(button, "activeChip").color, data.chip);
            compare(button.width, 24);
            compare(button.height, 24);
        }

        // A band 3 wide just outside the card, concentric with its corners, shown only while the pointer is over it.
        function test_hoverHaloSurroundsTheCard() {
            const card = createTemporaryObject(haloCard, root);
            const band = findChild(card, "band");
            compare(band.mapToItem(card, 0, 0), Qt.point(-3, -3));
            compare(band.width, 126);
            compare(band.height, 86);
            compare(band.border.width, 3);
            compare(band.radius, 15);
            verify(Tints.isTintAt(band.border.color, Color.brandTeal, 0.35));
            compare(band.opacity, 0);
            mouseMove(card, 60, 40);
            verify(card.children[0].isHovered);
            compare(CursorStack.currentShape, Qt.PointingHandCursor);
            mouseMove(root, 5, 5);
            verify(!card.children[0].isHovered);
            compare(CursorStack.depth, 0);
        }

        // Hovering shows the tip over the button, or under it at the window's top edge; it stays inside the window.
        function test_toolTipShowsWhileHoveredInsideTheWindow_data() {
            return [{ tag: "room above", y: 100, above: true }, { tag: "at the top edge", y: 2, above: false }];
        }

        function test_toolTipShowsWhileHoveredInsideTheWindow(data) {
            const button = createTemporaryObject(hintedButton, root, { x: 180, y: data.y });
            const tip = findChild(button, "tip");
            mouseMove(button, 12, 12);
            tryVerify(() => tip.opened);
            const label = tip.contentItem;
            compare(label.text, "Settings");
            const topLeft = tip.background.mapToItem(root, 0, 0);
            verify(topLeft.x >= 0 && topLeft.y >= 0);
            verify(topLeft.x + tip.width <= root.width && topLeft.y + tip.height <= root.height);
            compare(topLeft.y + tip.height <= data.y, data.above);
            mouseMove(root, 390, 290);
            tryVerify(() => !tip.visible);
        }

        function test_ghostButtonUnderlinesWhileHovered() {
            const button = createTemporaryObject(ghostButton, root, { x: 20, y: 20 });
            const underline = findChild(button, "underline");
            compare(underline.opacity, 0);
            compare(button.contentItem.isHovered, false);
            mouseMove(button, 10, 5);
            verify(button.contentItem.isHovered);
            compare(CursorStack.currentShape, Qt.PointingHandCursor);
            mouseMove(root, 390, 290);
            verify(!button.contentItem.isHovered);
            compare(CursorStack.depth, 0);
        }
    
        // The menu fits its longest entry shown with the same padding on both sides of the text; short entries
        // keep the card's width.
        function test_menuFitsItsLongestEntry_data() {
            return [
                { tag: "short entries", text: "Log In", shown: true, cardWidth: true },
                { tag: "a long entry", text: "Check for Updates\u2026", shown: true, cardWidth: false },
                { tag: "a long entry hidden", text: "Check for Updates\u2026 and more", shown: false, cardWidth: true }
            ];
        }

        function test_menuFitsItsLongestEntry(data) {
            const shown = createTemporaryObject(menu, root, { firstText: data.text, firstShown: data.shown });
            shown.open();
            tryVerify(() => shown.opened);
            compare(shown.width === 140, data.cardWidth);
            let widestLabel = null;
            for (let index = 0; index < shown.count; ++index) {
                const item = shown.itemAt(index);
                if (!item.visible)
                    continue;
                const label = findChild(item, "label");
                if (!widestLabel || label.implicitWidth > widestLabel.implicitWidth)
                    widestLabel = label;
                const left = label.mapToItem(shown.background, 0, 0).x;
                verify(shown.background.width - left - label.implicitWidth >= left - 0.5, label.text);
            }
            const left = widestLabel.mapToItem(shown.background, 0, 0).x;
            if (!data.cardWidth)
                fuzzyCompare(shown.background.width - left - widestLabel.implicitWidth, left, 0.5);
        }
    }
}
