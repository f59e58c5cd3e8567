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
        name: "WarningBanner"
        when: windowShown

        Component {
            id: banner

            WarningBanner {
                width: 320
                title: "Web tracking paused for Firefox"
                message: "Tarnwell needs Automation access in System Settings."
                actions: [
                    WarningBannerAction {
                        label: "Open Settings"
                    },
                    WarningBannerAction {
                        label: "Later"
                        style: WarningBannerActionStyleKind.Secondary
                    }
                ]
            }
        }
        Component {
            id: bareBanner

            WarningBanner {
                width: 320
                title: "Web tracking paused"
            }
        }

        function test_severityDecidesTintAndSymbol_data() {
            return [
                { tag: "error", severity: WarningBannerSeverity.Error, tint: Color.errorRed,
                  icon: "exclamationmark.triangle.fill" },
                { tag: "warning", severity: WarningBannerSeverity.Warning, tint: Color.errorRed,
                  icon: "exclamationmark.triangle.fill" },
                { tag: "info", severity: WarningBannerSeverity.Info, tint: Color.brandTeal, icon: "info.circle.fill" }
            ];
        }

        function actionButtons(shown) {
            return Array.from(findChild(shown, "actions").children).filter(child => child.objectName === "action");
        }

        function test_severityDecidesTintAndSymbol(data) {
            const shown = createTemporaryObject(banner, root, { severity: data.severity });
            const icon = findChild(shown, "icon");
            compare(icon.systemName, data.icon);
            compare(icon.color, data.tint);
            verify(Tints.isTintAt(findChild(shown, "outline").border.color, data.tint, 0.35));

            const buttons = actionButtons(shown);
            compare(buttons.length, 2);
            // A primary action is white on the solid tint; a secondary one is the tint on a pale tint.
            compare(findChild(buttons[0], "label").color, "#ffffff");
            compare(findChild(buttons[0], "capsule").color, data.tint);
            compare(findChild(buttons[1], "label").color, data.tint);
            verify(Tints.isTintAt(findChild(buttons[1], "capsule").color, data.tint, 0.12));
        }

        function test_clickingAnActionPerformsIt() {
            const shown = createTemporaryObject(banner, root);
            const performed = createTemporaryObject(spy, root, { target: shown.actions[1], signalName: "perform" });
            mouseClick(actionButtons(shown)[1]);
            compare(performed.count, 1);
        }

        function test_noMessageAndNoActionsShowNothingForThem() {
            const shown = createTemporaryObject(bareBanner, root);
            verify(!findChild(shown, "message").visible);
            verify(!findChild(shown, "actions").visible);
            compare(shown.height, findChild(shown, "title").height + 20);
        }

        Component {
            id: spy

            SignalSpy {}
        }
    }
}
