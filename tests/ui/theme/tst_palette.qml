import QtQuick
import QtTest
import Tarnwell.Theme

TestCase {
    name: "Palette"

    function test_everyAssetNameHasAColour_data() {
        return ["BannerGradientStart", "BannerGradientEnd", "BannerInk", "BannerLabel", "BannerChip", "BannerSpeck",
            "BrandTeal", "StatusGreen", "SurfaceColor", "TitleInk", "ActionFill", "AccentColor",
            "ActionFillDisabled", "LinkColor", "SubtitleGray", "TextSecondary", "FieldBackground", "ErrorRed",
            "BackgroundWarm", "MetricLabel"].map(name => ({ tag: name, name: name }));
    }

    function test_everyAssetNameHasAColour(data) {
        verify(Color.named(data.name).valid, data.name);
    }
}
