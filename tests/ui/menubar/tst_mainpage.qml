import QtQuick
import QtTest
import Tarnwell.MenuBar
import Tarnwell.Harness

// TestCase itself is invisible, so the page under test lives in the visible root beside it.
Item {
    id: root

    width: 400
    height: 700

    // The page and its harness go together, so the model never vanishes under a page that is still shown.
    Component {
        id: fixtureComponent

        Item {
            readonly property MainPageHarness harness: MainPageHarness {}
            readonly property MainPage page: page

            MainPage {
                id: page

                width: 340
                viewModel: parent.harness.viewModel
            }
        }
    }
    Component {
        id: windowComponent

        Window {
            width: 340
            height: 600
        }
    }
    Component {
        id: plainText

        Text {
            textFormat: Text.PlainText
        }
    }

    TestCase {
        readonly property string markup: "<b>Ann</b> &amp; <i>co</i>"

        name: "MainPage"
        when: windowShown

        function makeFixture(parent) {
            return createTemporaryObject(fixtureComponent, parent === undefined ? root : parent);
        }

        function shownText(item, objectName) {
            return findChild(item, objectName).text;
        }

        function banners(page) {
            return Array.from(findChild(page, "automationWarning").parent.children)
                .filter(child => child.objectName === "automationWarning");
        }

        function test_figuresShown_data() {
            return [
                { tag: "no data", summary: null, screenTime: "---", screenTimeSubtitle: "\u2014",
                  tools: "--- active", toolsSubtitle: "--- scheduled", suggestions: "\u2014 suggestions",
                  breakdown: "\u2014 behavior suggestions | \u2014 tool suggestions",
                  footer: /^First data expected by \d{1,2}:\d\d[ap]m$/ },
                { tag: "data", summary: { totalTime: 90061, productivityRatio: 0.82, activeHushletsCount: 3,
                                          scheduledHushletsCount: 1, validHabitSuggestionsCount: 1,
                                          validHushletSuggestionsCount: 0, lastUpdatedSecondsAgo: 300 },
                  screenTime: "25h 1m", screenTimeSubtitle: "82% productive", tools: "3 active",
                  toolsSubtitle: "1 scheduled", suggestions: "1 suggestion",
                  breakdown: "1 behavior suggestion | 0 tool suggestions", footer: /^Updated 5 min ago$/ }
            ];
        }

        function test_figuresShown(data) {
            const { harness, page } = makeFixture();
            if (data.summary)
                harness.applySummary(data.summary);

            const screenTime = findChild(page, "screenTimeTile");
            const tools = findChild(page, "toolsTile");
            const suggestions = findChild(page, "suggestionsCard");
            compare(shownText(screenTime, "label"), "Screen Time");
            compare(shownText(screenTime, "primary"), data.screenTime);
            compare(shownText(screenTime, "subtitle"), data.screenTimeSubtitle);
            compare(shownText(tools, "label"), "Tools");
            compare(shownText(tools, "primary"), data.tools);
            compare(shownText(tools, "subtitle"), data.toolsSubtitle);
            compare(shownText(suggestions, "title"), data.suggestions);
            compare(shownText(suggestions, "breakdown"), data.breakdown);
            compare(findChild(suggestions, "ring").progress, harness.viewModel.suggestionsRingProgress);
            verify(data.footer.test(shownText(page, "footerText")), shownText(page, "footerText"));
            compare(shownText(page, "Username"), "User");
            verify(!findChild(page, "automationWarning"));
        }

        function test_statusLine_data() {
            return [
                { tag: "active", reason: "active", line: false, text: "", link: false },
                { tag: "server error", reason: "serverError", line: true, text: "Server error", link: false },
                { tag: "network unavailable", reason: "networkUnavailable", line: true,
                  text: "Network unavailable", link: false },
                { tag: "service message", reason: "message", message: "Try again tomorrow", line: true,
                  text: "Try again tomorrow", link: false },
                { tag: "not authenticated", reason: "notAuthenticated", line: true, text: "Not authenticated",
                  link: true }
            ];
        }

        function test_statusLine(data) {
            const { harness, page } = makeFixture();
            harness.setConnectionStatus(data.reason, data.message ?? "");

            compare(findChild(page, "statusLine").visible, data.line);
            compare(shownText(page, "statusText"), data.text);
            const link = findChild(page, "logInLink");
            compare(link.visible, data.link);
            if (!data.link)
                return;
            compare(shownText(link, "logInText"), "Log in");
            mouseClick(link);
            compare(harness.logOutCount, 1);
            compare(harness.openedLinks, []);
        }

        function test_tileOpensItsPage_data() {
            return [
                { tag: "screen time", tile: "screenTimeTile", url: "rootURL" },
                { tag: "tools", tile: "toolsTile", url: "hushletSettingsURL" },
                { tag: "suggestions", tile: "suggestionsCard", url: "suggestionsURL" }
            ];
        }

        function test_tileOpensItsPage(data) {
            const { harness, page } = makeFixture();
            mouseClick(findChild(page, data.tile));
            compare(harness.openedLinks, [harness.viewModel[data.url].toString()]);
        }

        // The browser refused first is on top, even when it was recorded second.
        function test_bannersOldestFirst() {
            const { harness, page } = makeFixture();
            harness.denyBrowser("org.mozilla.firefox", "Firefox", 10);
            harness.denyBrowser("com.google.Chrome", "Google Chrome", 0);

            const shown = banners(page);
            compare(shown.length, 2);
            tryVerify(() => shown[0].y < shown[1].y);
            compare(shown.map(banner => banner.title),
                    ["Web tracking paused for Google Chrome", "Web tracking paused for Firefox"]);
            compare(shown.map(banner => banner.message),
                    ["Tarnwell needs the desktop's accessibility on before Google Chrome starts.",
                     "Tarnwell needs the desktop's accessibility on before Firefox starts."]);
        }

        function test_bannerActionSwitchesAccessibility_data() {
            return [
                { tag: "switched on", hasBus: true,
                  messages: ["Accessibility is on. Restart Google Chrome to resume web tracking.",
                             "Accessibility is on. Restart Firefox to resume web tracking."] },
                { tag: "no accessibility bus", hasBus: false,
                  messages: Array(2).fill("Accessibility could not be switched on: the session's accessibility "
                                          + "bus (at-spi2-core) did not answer.") }
            ];
        }

        // Either banner's "Open Settings" switches the session's accessibility, so both banners then say what
        // follows; the window stays open and the banners stay until the browsers answer.
        function test_bannerActionSwitchesAccessibility(data) {
            const { harness, page } = makeFixture();
            if (!data.hasBus)
                harness.removeAccessibilityBus();
            harness.denyBrowser("com.google.Chrome", "Google Chrome", 0);
            harness.denyBrowser("org.mozilla.firefox", "Firefox", 10);

            const action = findChild(banners(page)[1], "action");
            compare(action.text, "Open Settings");
            mouseClick(action);
            const shown = banners(page);
            tryCompare(shown[0], "message", data.messages[0]);
            compare(shown.map(banner => banner.message), data.messages);
            compare(shown.map(banner => banner.title),
                    ["Web tracking paused for Google Chrome", "Web tracking paused for Firefox"]);
            compare(harness.openedLinks, []);
        }

        function test_pressedActionKeepsTheFocusWhenTheBannersAreMadeAnew_data() {
            return [
                { tag: "keyboard", press: action => { action.forceActiveFocus(Qt.TabFocusReason); keyClick(Qt.Key_Space); },
                  showsRing: true },
                { tag: "pointer", press: action => mouseClick(action), showsRing: false }
            ];
        }

        // The banners are made anew when "Open Settings" changes their message: the action of the banner made in
        // place of the one pressed has the focus, its ring shown as before.
        function test_pressedActionKeepsTheFocusWhenTheBannersAreMadeAnew(data) {
            const { harness, page } = makeFixture();
            harness.denyBrowser("com.google.Chrome", "Google Chrome", 0);
            harness.denyBrowser("org.mozilla.firefox", "Firefox", 10);
            const pressed = findChild(banners(page)[1], "action");
            data.press(pressed);
            tryVerify(() => banners(page)[1].message.startsWith("Accessibility is on"));

            const successor = findChild(banners(page)[1], "action");
            verify(successor !== pressed);
            verify(successor.activeFocus);
            compare(findChild(successor, "focusRing").visible, data.showsRing);
        }

        // The footer's age is kept current exactly while the page's window is shown.
        function test_timelineFollowsTheWindow() {
            const window = createTemporaryObject(windowComponent, root);
            const model = makeFixture(window.contentItem).harness.viewModel;
            verify(!model.isTimelineRunning);
            // The window announces its visibility on a later turn of the event loop.
            window.visible = true;
            tryCompare(model, "isTimelineRunning", true);
            window.visible = false;
            tryCompare(model, "isTimelineRunning", false);
        }

        function test_outsideTextIsPlain_data() {
            return [
                { tag: "user name", show: harness => harness.setUsername(markup),
                  shown: page => findChild(page, "Username") },
                { tag: "service message", show: harness => harness.setConnectionStatus("message", markup),
                  shown: page => findChild(page, "statusText") },
                { tag: "browser name", show: harness => harness.denyBrowser("org.example.browser", markup, 0),
                  shown: page => findChild(banners(page)[0], "title") }
            ];
        }

        function test_outsideTextIsPlain(data) {
            const { harness, page } = makeFixture();
            data.show(harness);
            const text = data.shown(page);
            verify(text.text.endsWith(markup), text.text);
            const reference = createTemporaryObject(plainText, root, { text: text.text, font: text.font });
            compare(text.implicitWidth, reference.implicitWidth);
        }
    }
}
