import QtQuick
import QtQuick.Window
import QtTest
import Tarnwell.MenuBar
import Tarnwell.Harness

// The popover in a window of its own, as the tray shows it, signed out at first against the fake service.
Item {
    id: root

    width: 400
    height: 700

    // The popover's window and its harness go together, so the models never vanish under a view still shown.
    Component {
        id: windowComponent

        Window {
            id: popoverWindow

            readonly property MenuBarHarness harness: MenuBarHarness {}
            property alias view: view

            width: view.implicitWidth
            height: view.implicitHeight

            MenuBarView {
                id: view

                anchors.fill: parent
                viewModel: popoverWindow.harness.viewModel
            }
        }
    }

    TestCase {
        name: "MenuBarView"
        when: windowShown

        property Window window
        readonly property MenuBarHarness harness: window ? window.harness : null

        function init() {
            window = createTemporaryObject(windowComponent, root);
            window.show();
            window.requestActivate();
            tryCompare(window, "active", true);
            // The platform applies the window's size on a later turn.
            tryVerify(() => window.view.height > 0 && window.view.height === window.view.implicitHeight);
        }

        function find(name) {
            return findChild(window.view, name);
        }

        function type(field, text) {
            mouseClick(field);
            tryVerify(() => field.activeFocus);
            for (const character of text)
                keyClick(character);
        }

        function signIn() {
            type(find("Email Input"), harness.demoEmail);
            type(find("Password Input"), harness.demoPassword);
            mouseClick(find("Log In Button"));
            tryVerify(() => find("mainPage") !== null, 10000);
        }

        function test_signingInReplacesTheScreenWithTheMainPage() {
            verify(find("mainPage") === null);
            signIn();
            verify(find("Email Input") === null);
            compare(find("Username").text, harness.demoEmail);
            verify(find("Menu Version Label").text.startsWith("v"));
        }

        function test_settingsButtonSwitchesPagesAndDismissalReturnsToTheMainPage() {
            signIn();
            const settings = find("Settings Button");
            mouseClick(settings);
            tryVerify(() => find("settingsPage") !== null);
            verify(settings.isActive);
            verify(!find("mainPage").enabled);

            // The window loses the focus: the next opening shows the main page.
            window.hide();
            tryVerify(() => find("settingsPage") === null);
            verify(!settings.isActive);
            verify(find("mainPage").enabled);
        }

        function test_logOutFromTheAccountMenuShowsTheSignInScreen() {
            signIn();
            mouseClick(find("Log Out Menu Button"));
            const logOut = find("logOutItem");
            tryVerify(() => logOut.visible);
            mouseClick(logOut);
            tryVerify(() => find("Email Input") !== null);
            compare(harness.flushCalls, 1);
            verify(!harness.hasStoredUserName());
            compare(find("Email Input").text, "");
        }

        // The window's focus rings, depth first (a repeater's items are not its QObject children).
        function focusRings(item) {
            let rings = [];
            for (let index = 0; index < item.children.length; ++index) {
                const child = item.children[index];
                if (child.objectName === "focusRing")
                    rings.push(child);
                rings = rings.concat(focusRings(child));
            }
            return rings;
        }

        function openSettings() {
            mouseClick(find("Settings Button"));
            tryVerify(() => find("settingsPage") !== null);
        }

        // Each page, as it appears, gives its first control the focus: the e-mail field of the sign-in, the first
        // tile of the main page (after the sign-in, and back from the settings page), the back button of the
        // settings page.
        function test_pageThatAppearsFocusesItsFirstControl_data() {
            return [
                {tag: "sign-in", expected: "Email Input", reach: () => {}},
                {tag: "main page after the sign-in", expected: "screenTimeTile", reach: signIn},
                {tag: "settings page", expected: "backButton", reach: () => { signIn(); openSettings(); }},
                {tag: "main page back from the settings page", expected: "screenTimeTile", reach: () => {
                    signIn();
                    openSettings();
                    mouseClick(find("backButton"));
                    tryVerify(() => find("settingsPage") === null);
                }},
            ];
        }

        function test_pageThatAppearsFocusesItsFirstControl(data) {
            data.reach();
            const control = find(data.expected);
            tryVerify(() => control.activeFocus, 5000, data.expected + " has no focus");
            compare(window.activeFocusItem, control);
        }

        // Escape leaves the settings page for the main page; on the main page and on the sign-in screen it closes
        // the window as the tray icon does.
        function test_escape_data() {
            return [
                {tag: "sign-in", reach: () => {}, closes: true},
                {tag: "main page", reach: signIn, closes: true},
                {tag: "settings page", reach: () => { signIn(); openSettings(); }, closes: false},
            ];
        }

        function test_escape(data) {
            data.reach();
            const toggles = harness.desktop.toggleCount;
            keyClick(Qt.Key_Escape);
            if (data.closes) {
                compare(harness.desktop.toggleCount, toggles + 1);
                return;
            }
            tryVerify(() => find("settingsPage") === null);
            compare(harness.desktop.toggleCount, toggles);
            verify(!harness.viewModel.showsSettingsPage);
            // Back on the main page by the keyboard: its first control shows the focus ring.
            tryVerify(() => find("screenTimeTile").activeFocus);
            verify(findChild(find("screenTimeTile"), "focusRing").visible);
        }

        // The keyboard walk: at each Tab exactly one focus ring shows, the one of the control that has the focus, and
        // the walk reaches every control that draws one. A click shows none.
        function test_keyboardWalkShowsTheFocusOnEachControl_data() {
            return [
                {tag: "sign-in", reach: () => {
                    type(find("Email Input"), harness.demoEmail);
                    type(find("Password Input"), harness.demoPassword);
                }},
                {tag: "main page", reach: signIn},
                {tag: "settings page", reach: () => { signIn(); openSettings(); }},
            ];
        }

        function test_keyboardWalkShowsTheFocusOnEachControl(data) {
            data.reach();
            const rings = focusRings(window.view).filter(ring => ring.control.visible && ring.control.enabled);
            verify(rings.length > 3);
            let reached = new Set();
            for (let step = 0; step <= rings.length; ++step) {
                keyClick(Qt.Key_Tab);
                const shown = rings.filter(ring => ring.visible);
                compare(shown.length, 1, "focus on " + window.activeFocusItem);
                compare(shown[0].control, window.activeFocusItem);
                reached.add(shown[0]);
            }
            compare(reached.size, rings.length);

            mouseClick(rings[0].control);
            verify(rings.every(ring => !ring.visible));
        }

        // Opened from the keyboard, the account menu gives its first item the focus, so a screen reader presents the
        // menu item. Escape closes the menu alone.
        function test_accountMenuFromTheKeyboard() {
            signIn();
            const account = find("Log Out Menu Button");
            while (window.activeFocusItem !== account)
                keyClick(Qt.Key_Tab);
            keyClick(Qt.Key_Space);
            const logOut = find("logOutItem");
            tryVerify(() => logOut.visible);
            tryVerify(() => logOut.activeFocus, 5000, "focus on " + window.activeFocusItem);
            verify(logOut.highlighted);
            const toggles = harness.desktop.toggleCount;
            keyClick(Qt.Key_Escape);
            tryVerify(() => !logOut.visible);
            compare(harness.desktop.toggleCount, toggles);
        }

        function test_quitFromTheAccountMenu() {
            signIn();
            mouseClick(find("Log Out Menu Button"));
            const quit = find("quitItem");
            tryVerify(() => quit.visible);
            mouseClick(quit);
            compare(harness.desktop.terminateCount, 1);
        }
    }
}
