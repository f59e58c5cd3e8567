import QtQuick
import Tarnwell.Theme

// The brand banner of the popover and the sign-in screen: the lockup at the leading end and the `trailing` view at
// the trailing end of a row on the banner's flat part. The trailing view's vertical centre lines up with the
// lockup's banner-row guide.
WavyBanner {
    id: banner

    property Component trailing

    readonly property real horizontalPadding: 16
    // The row holds whichever of the two reaches furthest above and below the shared guide; it is centred on the
    // flat part.
    readonly property real aboveGuide: Math.max(lockup.bannerRowGuide, trailingView.height / 2)
    readonly property real belowGuide: Math.max(lockup.height - lockup.bannerRowGuide, trailingView.height / 2)
    readonly property real guideY: (bannerHeight - aboveGuide - belowGuide) / 2 + aboveGuide

    waveDepth: Metrics.waveDepth

    BrandLockup {
        id: lockup

        objectName: "lockup"
        x: banner.horizontalPadding
        y: banner.guideY - bannerRowGuide
        size: 18
        markAsset: "AppLogoOnBanner"
        inkColor: Color.bannerInk
        accentColor: Color.brandTeal
    }
    Loader {
        id: trailingView

        x: banner.width - banner.horizontalPadding - width
        y: banner.guideY - height / 2
        sourceComponent: banner.trailing
    }
}
