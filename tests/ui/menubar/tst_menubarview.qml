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
