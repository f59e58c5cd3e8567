import QtQuick
import QtTest
import Tarnwell.Theme

// Names and messages come from outside (a browser's name, a category, the service's message): markup in them is
// shown as written, never interpreted.
TestCase {
    id: testCase

    name: "PlainText"
    width: 400
    height: 300

    readonly property string markup: "<b>Ann</b> &amp; <i>co</i>"

    Component {
        id: banner

        WarningBanner {
            width: 320
            actions: [
                WarningBannerAction {}
            ]
        }
    }
    Component {
        id: tile

        MetricTile {
            width: 320
        }
    }
    Component {
        id: plain

        Text {
            textFormat: Text.PlainText
        }
    }

    function test_markupIsShownAsWritten_data() {
        return [
            { tag: "banner title", component: banner, property: "title", text: "title" },
            { tag: "banner message", component: banner, property: "message", text: "message" },
            { tag: "tile label", component: tile, property: "label", text: "label" },
            { tag: "tile figure", component: tile, property: "primary", text: "primary" },
            { tag: "tile subtitle", component: tile, property: "subtitle", text: "subtitle" }
        ];
    }

    function test_markupIsShownAsWritten(data) {
        const properties = {};
        properties[data.property] = markup;
        const shown = createTemporaryObject(data.component, testCase, properties);
        const text = findChild(shown, data.text);
        compare(text.text, markup);
        const reference = createTemporaryObject(plain, testCase, { text: markup, font: text.font });
        compare(text.implicitWidth, reference.implicitWidth);
    }

    function test_actionLabelIsShownAsWritten() {
        const shown = createTemporaryObject(banner, testCase);
        shown.actions[0].label = markup;
        const label = findChild(findChild(shown, "actions"), "label");
        compare(label.text, markup);
        const reference = createTemporaryObject(plain, testCase, { text: markup, font: label.font });
        compare(label.implicitWidth, reference.implicitWidth);
    }
}
