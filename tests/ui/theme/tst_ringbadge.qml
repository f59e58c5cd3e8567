import QtQuick
import QtTest
import Tarnwell.Theme

TestCase {
    name: "RingBadge"

    Component {
        id: ring

        RingBadge {
            color: "teal"
            trackColor: "lightgray"
            size: 44
            lineWidth: 10
        }
    }

    function arcOf(badge, name) {
        return findChild(badge, name).pathElements[0];
    }

    function test_progressIsClampedAndStartsAtTheTop_data() {
        return [
            { tag: "below zero", progress: -0.2, sweep: 0 },
            { tag: "zero", progress: 0, sweep: 0 },
            { tag: "a quarter", progress: 0.25, sweep: 90 },
            { tag: "full", progress: 1, sweep: 360 },
            { tag: "above one", progress: 1.7, sweep: 360 }
        ];
    }

    function test_progressIsClampedAndStartsAtTheTop(data) {
        const badge = createTemporaryObject(ring, this, { progress: data.progress });
        const arc = arcOf(badge, "arc");
        compare(arc.startAngle, -90);
        compare(arc.sweepAngle, data.sweep);
        compare(arcOf(badge, "track").sweepAngle, 360);
    }

    // The stroke is centred on a circle inset by half the line width, so it lies wholly inside the square.
    function test_strokeStaysInsideTheSquare() {
        const badge = createTemporaryObject(ring, this, { progress: 0.5 });
        const arc = arcOf(badge, "arc");
        compare(arc.centerX, 22);
        compare(arc.radiusX + badge.lineWidth / 2, 22);
        compare(badge.width, 44);
    }

    function test_laterChangesAreClampedToo() {
        const badge = createTemporaryObject(ring, this, { progress: 0.5 });
        badge.progress = 3;
        compare(badge.clampedProgress, 1);
        badge.progress = -1;
        compare(badge.clampedProgress, 0);
    }
}
