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

    function near(actual, expected) {
        return Math.abs(actual - expected) < 1e-9;
    }

    function test_statusDecidesLookAndPulse_data() {
        return [
            { tag: "active", status: StatusPill.Active, label: "Active", tint: Color.statusGreen, pulsing: true },
            { tag: "error", status: StatusPill.Error, label: "Error", tint: Color.errorRed, pulsing: false }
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
        compare(findChild(shown, "breath").running, data.pulsing);
    }

    // At the top of a breath the dot is 1.3 times its size at opacity 0.6; then it comes back to the still dot.
    function test_activeDotBreathesOutAndBack() {
        const dot = findChild(createTemporaryObject(pill, this), "dot");
        compare(dot.scale, 1);
        tryVerify(() => near(dot.scale, 1.3));
        verify(near(dot.opacity, 0.6));
        tryVerify(() => dot.scale === 1);
        compare(dot.opacity, 1);
    }

    function test_changingStatusStopsAndRestartsThePulse() {
        const shown = createTemporaryObject(pill, this, { status: StatusPill.Active });
        const breath = findChild(shown, "breath");
        const dot = findChild(shown, "dot");
        wait(0);
        verify(breath.running);
        tryVerify(() => dot.scale > 1);
        shown.status = StatusPill.Error;
        compare(findChild(shown, "label").text, "Error");
        wait(0);
        verify(!shown.isPulsing);
        verify(!breath.running);
        // It settles once, back to the still dot, and takes no further step.
        tryVerify(() => !breath.isStepping);
        compare(dot.scale, 1);
        compare(dot.opacity, 1);
        shown.status = StatusPill.Active;
        wait(0);
        verify(breath.running);
    }
}
