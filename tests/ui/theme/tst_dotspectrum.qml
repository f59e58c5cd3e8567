import QtQuick
import QtTest
import Tarnwell.Theme

TestCase {
    name: "DotSpectrum"

    Component {
        id: spectrum

        DotSpectrum {
            opacities: [0.2, 0.4, 0.7, 0.9, 0.5, 1]
        }
    }

    // Five dots from leading to trailing at the first five opacities; a sixth entry is never drawn.
    function test_fiveDotsAtTheGivenOpacities() {
        const row = createTemporaryObject(spectrum, this);
        const dots = Array.from(row.children).filter(child => child instanceof Rectangle);
        compare(dots.map(dot => dot.opacity), [0.2, 0.4, 0.7, 0.9, 0.5]);
        verify(dots.every((dot, index) => index === 0 || dot.x > dots[index - 1].x));
        compare(row.width, 49);
        compare(row.height, 13);
    }
}
