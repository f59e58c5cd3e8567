import QtQuick
import QtTest
import Tarnwell.Harness
import Tarnwell.MenuBar
import Tarnwell.Theme

// TestCase itself is invisible, so the page under test lives in the visible root beside it.
Item {
    id: root

    width: 400
    height: 700

    TestCase {
        // The page of the running test, destroyed before its harness.
        property Item shownPage: null

        name: "SettingsPage"
        when: windowShown

        Component {
            id: harnessComponent

            SettingsHarness {}
        }
        Component {
            id: rowComponent

            SwitchRow {
                title: "A category name that needs some room"
                titleFont: ThemeFont.inter(11.5, Font.Medium)
                isOn: false
                isDisabled: false
            }
        }
        Component {
            id: pageComponent

            SettingsPageView {
                width: 340
            }
        }

        function cleanup() {
            if (shownPage)
                shownPage.destroy();
            shownPage = null;
        }

        // Opens the page over the harness: categories, stored values and the refresh outcome (undefined: pending).
        function openPage(categories, stored, refreshSucceeded) {
            const harness = createTemporaryObject(harnessComponent, root, { categories: categories });
            for (const key in stored)
                harness.store(key, stored[key]);
            harness.open();
            if (refreshSucceeded !== undefined)
                harness.completeRefresh(refreshSucceeded);
            // Not a temporary object: those go in the order they were made, and the page must go before its model.
            shownPage = pageComponent.createObject(root, { viewModel: harness.viewModel });
            verify(shownPage);
            return { harness: harness, page: shownPage };
        }

        function categoryRows(page) {
            return Array.from(findChild(findChild(page, "sensitiveCard"), "column").children)
                .filter(child => child.objectName === "categoryRow");
        }

        function test_cardsFollowTheCategories_data() {
            return [
                { tag: "no categories", categories: [], titles: [] },
                { tag: "two, in list order", categories: [{ slug: "z", name: "Zeta" }, { slug: "a", name: "Alpha" }],
                  titles: ["Zeta", "Alpha"] },
                { tag: "names are plain text", categories: [{ slug: "m", name: "<b>Mature</b> & more" }],
                  titles: ["<b>Mature</b> & more"] }
            ];
        }

        function test_cardsFollowTheCategories(data) {
            const page = openPage(data.categories, {}, true).page;
            compare(findChild(page, "pageTitle").text, "Settings");
            compare(findChild(page, "backButton").Accessible.name, "Back");
            verify(findChild(page, "shareCard").visible);
            compare(findChild(page, "sensitiveCard").visible, data.titles.length > 0);

            const rows = categoryRows(page);
            compare(rows.length, data.titles.length);
            for (let i = 0; i < rows.length; ++i) {
                const title = findChild(rows[i], "title");
                compare(title.text, data.titles[i]);
                compare(title.textFormat, Text.PlainText);
                // Assistive technologies meet the switch, named after the row, and not the title beside it.
                verify(title.Accessible.ignored);
                compare(findChild(rows[i], "switch").Accessible.name, data.titles[i]);
            }
        }
        function shareRow(page) {
            return findChild(page, "shareRow");
        }

        function test_flippingASwitchWritesThrough_data() {
            return [
                { tag: "share, clicked", stored: { ShareUnlistedTime: false }, row: shareRow, byKey: false,
                  key: "ShareUnlistedTime", read: "storedBool", written: true, unsyncedKey: "ShareUnlistedTimeUnsynced",
                  storedLater: false },
                { tag: "share, by key", stored: { ShareUnlistedTime: true }, row: shareRow, byKey: true,
                  key: "ShareUnlistedTime", read: "storedBool", written: false,
                  unsyncedKey: "ShareUnlistedTimeUnsynced", storedLater: true },
                { tag: "category, clicked", stored: { SensitiveCategoryOptIns: "a" }, row: page => categoryRows(page)[1],
                  byKey: false, key: "SensitiveCategoryOptIns", read: "storedString", written: "a,b",
                  unsyncedKey: "SensitiveCategoryOptInsUnsynced", storedLater: "a" },
                { tag: "category, by key", stored: { SensitiveCategoryOptIns: "a" }, row: page => categoryRows(page)[0],
                  byKey: true, key: "SensitiveCategoryOptIns", read: "storedString", written: "",
                  unsyncedKey: "SensitiveCategoryOptInsUnsynced", storedLater: "a" }
            ];
        }

        function test_flippingASwitchWritesThrough(data) {
            const shown = openPage([{ slug: "a", name: "Alpha" }, { slug: "b", name: "Beta" }], data.stored, true);
            const harness = shown.harness;
            const toggle = findChild(data.row(shown.page), "switch");
            verify(toggle.enabled);
            const wasOn = toggle.checked;

            if (data.byKey) {
                toggle.forceActiveFocus();
                keyClick(Qt.Key_Space);
            } else {
                mouseClick(toggle);
            }

            compare(harness[data.read](data.key), data.written);
            compare(harness.storedBool(data.unsyncedKey), true);
            compare(toggle.checked, !wasOn);
            // The same switch stays in place (and keeps the keyboard focus) and still follows the stored value.
            compare(findChild(data.row(shown.page), "switch"), toggle);
            verify(toggle.activeFocus);
            harness.store(data.key, data.storedLater);
            compare(toggle.checked, wasOn);
        }

        function test_disabledSwitchIgnoresClicks_data() {
            return [
                { tag: "share not yet supplied", stored: {}, refreshSucceeded: true, row: shareRow,
                  key: "ShareUnlistedTime", read: "storedBool", unsyncedKey: "ShareUnlistedTimeUnsynced", isOn: false },
                { tag: "opt-ins not yet supplied", stored: {}, refreshSucceeded: true,
                  row: page => categoryRows(page)[0], key: "SensitiveCategoryOptIns", read: "storedString",
                  unsyncedKey: "SensitiveCategoryOptInsUnsynced", isOn: false },
                { tag: "refresh failed", stored: { SensitiveCategoryOptIns: "a" }, refreshSucceeded: false,
                  row: page => categoryRows(page)[0], key: "SensitiveCategoryOptIns", read: "storedString",
                  unsyncedKey: "SensitiveCategoryOptInsUnsynced", isOn: true },
                { tag: "refresh pending", stored: { SensitiveCategoryOptIns: "a" }, refreshSucceeded: undefined,
                  row: page => categoryRows(page)[0], key: "SensitiveCategoryOptIns", read: "storedString",
                  unsyncedKey: "SensitiveCategoryOptInsUnsynced", isOn: true }
            ];
        }

        function test_disabledSwitchIgnoresClicks(data) {
            const shown = openPage([{ slug: "a", name: "Alpha" }], data.stored, data.refreshSucceeded);
            const toggle = findChild(data.row(shown.page), "switch");
            const before = shown.harness[data.read](data.key);
            verify(!toggle.enabled);
            compare(toggle.checked, data.isOn);

            mouseClick(toggle);

            compare(toggle.checked, data.isOn);
            compare(shown.harness[data.read](data.key), before);
            compare(shown.harness.storedBool(data.unsyncedKey), undefined);
        }

        function test_settingStoredLaterEnablesItsSwitch_data() {
            return [
                { tag: "share", refreshSucceeded: undefined, row: shareRow, key: "ShareUnlistedTime", value: true },
                { tag: "opt-ins", refreshSucceeded: true, row: page => categoryRows(page)[1],
                  key: "SensitiveCategoryOptIns", value: "b" }
            ];
        }

        function test_settingStoredLaterEnablesItsSwitch(data) {
            const shown = openPage([{ slug: "a", name: "Alpha" }, { slug: "b", name: "Beta" }], {},
                                   data.refreshSucceeded);
            const toggle = findChild(data.row(shown.page), "switch");
            verify(!toggle.enabled);
            verify(!toggle.checked);

            shown.harness.store(data.key, data.value);

            verify(toggle.enabled);
            verify(toggle.checked);
        }

        function test_learnMoreOpensThePrivacyGuideAndBackLeaves() {
            const shown = openPage([], { ShareUnlistedTime: true }, true);
            mouseClick(findChild(shown.page, "learnMore"));
            compare(shown.harness.openedLinks, [shown.harness.privacyGuideURL.toString()]);
            compare(shown.harness.backCount, 0);

            mouseClick(findChild(shown.page, "backButton"));
            compare(shown.harness.backCount, 1);
            compare(shown.harness.openedLinks.length, 1);
        }

        // The room left for the title, as a share of the title's natural width.
        function test_longTitleShrinksThenIsCut_data() {
            return [
                { tag: "fits", room: 1.2, scale: 1, truncated: false },
                { tag: "shrinks", room: 0.9, scale: 0.9, truncated: false },
                { tag: "shrinks no further, then cut", room: 0.5, scale: 0.85, truncated: true }
            ];
        }

        function test_longTitleShrinksThenIsCut(data) {
            const row = createTemporaryObject(rowComponent, root);
            const title = findChild(row, "title");
            const toggle = findChild(row, "switch");
            row.width = title.implicitWidth * data.room + row.spacing + toggle.width;

            fuzzyCompare(title.scale, data.scale, 0.001);
            compare(title.truncated, data.truncated);
            // The layout places items on whole pixels.
            fuzzyCompare(toggle.x + toggle.width, row.width, 1);
            fuzzyCompare(title.width * title.scale, row.width - row.spacing - toggle.width, 1);
        }
    }
}
