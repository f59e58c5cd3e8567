import QtQuick
import QtTest
import Tarnwell.Theme

TestCase {
    name: "StatusPill"
    when: windowShown

    Component {
        id: pill

        StatusPill {}
    }

    function test_statusDecidesLookAndPulse_data() {
        return [
            { tag: "active", status: StatusPill.Active, label: "Active", tint: Color.statusGreen, pulsing: true,
              scale: 1.3, opacity: 0.6 },
            { tag: "error", status: StatusPill.Error, label: "Error", tint: Color.errorRed, pulsing: false, scale: 1,
              opacity: 1 }
        ];
    }

    function test_statusDecidesLookAndPulse(data) {
        const shown = createTemporaryObject(pill, this, { status: data.status });
        compare(findChild(shown, "label").text, data.label);
        compare(findChild(shown, "label").color, data.tint);
        compare(findChild(shown, "dot").color, data.tint);
        // The pulse is switched on a later turn of the event loop, never while the pill is being made.
        verify(!shown.isPulsing);
        wait(0);
        compare(shown.isPulsing, data.pulsing);
        compare(shown.dotTargetScale, data.scale);
        compare(shown.dotTargetOpacity, data.opacity);
    }

    function test_changingStatusStopsAndRestartsThePulse() {
        const shown = createTemporaryObject(pill, this, { status: StatusPill.Active });
        wait(0);
        verify(shown.isPulsing);
        shown.status = StatusPill.Error;
        compare(findChild(shown, "label").text, "Error");
        wait(0);
        verify(!shown.isPulsing);
        compare(shown.dotTargetScale, 1);
        compare(shown.dotTargetOpacity, 1);
        shown.status = StatusPill.Active;
        wait(0);
        verify(shown.isPulsing);
        compare(shown.dotTargetScale, 1.3);
    }
}
