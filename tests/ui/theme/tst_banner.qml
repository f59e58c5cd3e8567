import QtQuick
import QtTest
import Tarnwell.Theme

TestCase {
    name: "Banner"
    width: 400
    height: 200

    Component {
        id: brandBanner

        TarnwellBrandBanner {
            width: 360
            bannerHeight: 70
            trailing: Rectangle {
                objectName: "trailing"
                width: 24
                height: 24
            }
        }
    }
    Component {
        id: wavyBanner

        WavyBanner {
            width: 360
            bannerHeight: 70
            waveDepth: 30

            Rectangle {
                objectName: "content"
                anchors.centerIn: parent
                width: 40
                height: 20
            }
        }
    }

    function test_waveGeometry_data() {
        return [{ tag: "wavy banner", component: wavyBanner }, { tag: "brand banner", component: brandBanner }];
    }

    // The flat part is 70 high and the wave adds 30; the outline meets the side edges at y 70 and dips to y 85 in the
    // middle, the lowest point of the curve.
    function test_waveGeometry(data) {
        const banner = createTemporaryObject(data.component, this);
        compare(banner.height, 100);
        const shape = findChild(banner, "wave");
        const middle = banner.width / 2;
        for (const x of [0.5, banner.width - 0.5]) {
            verify(shape.contains(Qt.point(x, 69.5)), "inside at the edge " + x);
            verify(!shape.contains(Qt.point(x, 70.5)), "outside at the edge " + x);
        }
        verify(shape.contains(Qt.point(middle, 84.5)));
        verify(!shape.contains(Qt.point(middle, 85.5)));
        verify(!shape.contains(Qt.point(middle - 60, 85)), "the middle is the lowest point");
    }

    function test_contentIsCentredOnTheFlatPart() {
        const banner = createTemporaryObject(wavyBanner, this);
        const content = findChild(banner, "content");
        const centre = content.mapToItem(banner, content.width / 2, content.height / 2);
        compare(centre.x, 180);
        compare(centre.y, 35);
    }

    // The trailing view's centre sits on the lockup's banner-row guide, 1.11 × 18 below the lockup's top.
    function test_trailingViewLinesUpWithTheLockup() {
        const banner = createTemporaryObject(brandBanner, this);
        const trailing = findChild(banner, "trailing");
        const lockup = findChild(banner, "lockup");
        compare(lockup.height, 27);
        const guide = lockup.mapToItem(banner, 0, 19.98).y;
        fuzzyCompare(trailing.mapToItem(banner, 0, 12).y, guide, 1e-9);
        compare(trailing.mapToItem(banner, 24, 0).x, 360 - 16);
        compare(lockup.mapToItem(banner, 0, 0).x, 16);
    }
}
