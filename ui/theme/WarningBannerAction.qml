import QtQuick
import Tarnwell.Theme

// One action of a warning banner: its button's text and look, and what a click does (`perform`). The action object
// itself is the identity of its button in the banner's row.
QtObject {
    property string label
    property int style: WarningBannerActionStyleKind.Primary

    signal perform
}
