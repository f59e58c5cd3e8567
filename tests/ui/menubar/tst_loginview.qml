import QtQuick
import QtTest
import Tarnwell.Theme
import Tarnwell.MenuBar
import Tarnwell.Harness

// TestCase itself is invisible, so the screen under test lives in the visible root beside it.
Item {
    id: root

    width: 340
    height: 700

    // The view is declared before its harness so that it goes first when the screen is destroyed.
    Component {
        id: screen

        Item {
            readonly property alias view: view
            readonly property alias harness: harness

            LoginView {
                id: view

                width: 340
                viewModel: harness.viewModel
            }
            LoginHarness {
                id: harness
            }
        }
    }

    TestCase {
        name: "LoginView"
        when: windowShown

        function makeScreen() {
            return createTemporaryObject(screen, root);
        }

        function control(shown, name) {
            const found = findChild(shown.view, name);
            verify(found, name);
            return found;
        }

        function type(field, text) {
            mouseClick(field);
            verify(field.activeFocus);
            for (const character of text)
                keyClick(character);
        }

        function fillIn(shown, username, password) {
            type(control(shown, "Email Input"), username);
            type(control(shown, "Password Input"), password);
        }

        function test_logInEnabledByTypedLengths_data() {
            return [
                { tag: "2 and 8", username: "ab", password: "12345678", enabled: false },
                { tag: "3 and 7", username: "abc", password: "1234567", enabled: false },
                { tag: "3 and 8", username: "abc", password: "12345678", enabled: true },
                { tag: "three spaces", username: "   ", password: "12345678", enabled: true }
            ];
        }

        function test_logInEnabledByTypedLengths(data) {
            const shown = makeScreen();
            const button = control(shown, "Log In Button");
            verify(!button.enabled);

            fillIn(shown, data.username, data.password);

            compare(shown.view.viewModel.username, data.username);
            compare(shown.view.viewModel.password, data.password);
            compare(button.enabled, data.enabled);
        }

        function test_typedTextIsShown_data() {
            return [
                { tag: "e-mail in clear", field: "Email Input", masked: false },
                { tag: "password masked", field: "Password Input", masked: true }
            ];
        }

        function test_typedTextIsShown(data) {
            const shown = makeScreen();
            const field = control(shown, data.field);

            type(field, "secret-word");

            compare(field.text, "secret-word");
            compare(field.displayText.indexOf("secret") === -1, data.masked);
            verify(field.height >= field.contentHeight && field.contentHeight > 0);
        }

        // Typing straight away fills in the e-mail: the screen appears with its e-mail field focused.
        function test_emailFieldHasTheFocusWhenTheScreenAppears() {
            const shown = makeScreen();
            verify(control(shown, "Email Input").activeFocus);

            for (const character of "me@example.com")
                keyClick(character);

            compare(shown.view.viewModel.username, "me@example.com");
        }

        // The typed text and the placeholder are drawn in the desktop's general font (the application's font, which
        // the program leaves as the platform gives it), not in the theme's own.
        function test_fieldsDrawInTheDesktopFont_data() {
            return [
                { tag: "email", field: "Email Input" },
                { tag: "password", field: "Password Input" }
            ];
        }

        function test_fieldsDrawInTheDesktopFont(data) {
            const field = control(makeScreen(), data.field);
            const sized = ThemeFont.inter(12, Font.Normal);
            for (const drawn of [field.font, findChild(field, "placeholder").font]) {
                compare(drawn.family, Qt.application.font.family);
                compare(drawn.pixelSize, sized.pixelSize);
            }
        }

        function test_tapOnRowFocusesItsField_data() {
            return [
                { tag: "email", field: "Email Input", other: "Password Input" },
                { tag: "password", field: "Password Input", other: "Email Input" }
            ];
        }

        function test_tapOnRowFocusesItsField(data) {
            const shown = makeScreen();
            const field = control(shown, data.field);
            const row = field.parent;
            control(shown, data.other).forceActiveFocus();
            verify(!field.activeFocus);
            // On the symbol, which passes the tap to the row.
            mouseClick(row, 20, row.height / 2);
            verify(field.activeFocus);
        }

        function test_demoAccountSignsIn() {
            const shown = makeScreen();
            fillIn(shown, shown.harness.demoEmail, shown.harness.demoPassword);

            mouseClick(control(shown, "Log In Button"));

            tryCompare(shown.harness, "loggedIn", true);
            compare(shown.harness.storedUserName, shown.harness.demoEmail);
            compare(control(shown, "Password Input").text, "");
            verify(!control(shown, "Log In Response Text").visible);
        }

        function test_wrongPasswordShowsTheMessage() {
            const shown = makeScreen();
            const response = control(shown, "Log In Response Text");
            verify(!response.visible);
            fillIn(shown, shown.harness.demoEmail, "wrong-password");

            mouseClick(control(shown, "Log In Button"));

            tryCompare(response, "text", "Invalid login details");
            verify(response.visible);
            compare(control(shown, "Password Input").text, "");
            compare(control(shown, "Email Input").text, shown.harness.demoEmail);
            verify(!shown.harness.loggedIn);
        }

        function test_returnInEitherFieldPressesLogInWhenEnabled_data() {
            return [
                { tag: "in the e-mail field", field: "Email Input", password: "wrong-password", key: Qt.Key_Return,
                  starts: true },
                { tag: "in the password field", field: "Password Input", password: "wrong-password",
                  key: Qt.Key_Return, starts: true },
                { tag: "keypad Enter", field: "Password Input", password: "wrong-password", key: Qt.Key_Enter,
                  starts: true },
                { tag: "password too short", field: "Password Input", password: "1234567", key: Qt.Key_Return,
                  starts: false }
            ];
        }

        function test_returnInEitherFieldPressesLogInWhenEnabled(data) {
            const shown = makeScreen();
            fillIn(shown, shown.harness.demoEmail, data.password);
            mouseClick(control(shown, data.field));

            keyClick(data.key);

            compare(shown.view.viewModel.isLoggingIn, data.starts);
            tryCompare(shown.view.viewModel, "isLoggingIn", false);
            compare(shown.harness.sentUserNames().length, data.starts ? 1 : 0);
        }

        function test_noSecondSignInWhileOneRuns() {
            const shown = makeScreen();
            const button = control(shown, "Log In Button");
            fillIn(shown, shown.harness.demoEmail, "wrong-password");
            shown.harness.scriptSignInReply(400, 1000);

            mouseClick(button);
            verify(!button.enabled);
            keyClick(Qt.Key_Return);
            mouseClick(button);

            tryCompare(shown.view.viewModel, "isLoggingIn", false);
            compare(shown.harness.sentUserNames().length, 1);
        }

        function test_dismissClearsMessageAndFocusKeepsTexts() {
            const shown = makeScreen();
            const response = control(shown, "Log In Response Text");
            const email = control(shown, "Email Input");
            fillIn(shown, shown.harness.demoEmail, "wrong-password");
            mouseClick(control(shown, "Log In Button"));
            tryCompare(response, "visible", true);
            mouseClick(email);
            verify(email.activeFocus);

            control(shown, "dismissal").perform();

            verify(!response.visible);
            verify(!email.activeFocus);
            compare(email.text, shown.harness.demoEmail);
        }

        function test_buttonsAskTheDesktop_data() {
            return [
                { tag: "forgot password", button: "Forgot Password Button", path: "/users/password/new", toggles: 1,
                  minimizes: 0, terminates: 0 },
                { tag: "sign up", button: "signUpButton", path: "", toggles: 1, minimizes: 0, terminates: 0 },
                { tag: "minimise", button: "Minimize App Button", toggles: 0, minimizes: 1, terminates: 0 },
                { tag: "quit", button: "Quit App Button", toggles: 0, minimizes: 0, terminates: 1 }
            ];
        }

        function test_buttonsAskTheDesktop(data) {
            const shown = makeScreen();
            const desktop = shown.harness.desktop;

            mouseClick(control(shown, data.button));

            const opened = data.path === undefined ? [] : [shown.harness.serviceURL + data.path];
            compare(desktop.openedURLs, opened);
            compare(desktop.toggleCount, data.toggles);
            compare(desktop.minimizeCount, data.minimizes);
            compare(desktop.terminateCount, data.terminates);
        }
    }
}
