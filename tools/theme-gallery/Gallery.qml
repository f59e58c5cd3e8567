import QtQuick
import QtQuick.Window
import Tarnwell.Theme

// Every theme component in its main states, one shot at a time on the popover's background. main.cpp steps through
// `shots`, points at `hoverAt` (pressing when `press` is set) and saves each picture as <name>.png.
Window {
    id: window

    property int currentShot: 0
    readonly property var shot: shots[currentShot]
    readonly property int shotCount: shots.length
    readonly property Item stage: loader.item
    readonly property real margin: 16

    readonly property var shots: [
        { name: "brand-banner-popover", component: popoverBanner },
        { name: "brand-banner-sign-in", component: signInBanner },
        { name: "brand-lockup", component: lockups },
        { name: "dot-spectrum", component: dots },
        { name: "status-pill-active", component: activePill },
        { name: "status-pill-error", component: errorPill },
        { name: "ring-badges", component: rings },
        { name: "metric-tiles", component: tiles },
        { name: "metric-tile-hovered", component: tiles, hoverAt: Qt.point(60, 40) },
        { name: "hero-icon-buttons", component: heroButtons },
        { name: "hero-icon-button-pressed", component: heroButtons, hoverAt: Qt.point(12, 12), press: true },
        { name: "primary-button-enabled", component: primaryButton },
        { name: "primary-button-disabled", component: disabledPrimaryButton },
        { name: "primary-button-pressed", component: primaryButton, hoverAt: Qt.point(150, 20), press: true },
        { name: "ghost-buttons", component: ghostButtons },
        { name: "ghost-button-hovered", component: ghostButtons, hoverAt: Qt.point(30, 8) },
        { name: "tool-tip", component: hintedButton, hoverAt: Qt.point(88, 62) },
        { name: "menu", component: menu },
        { name: "menu-item-hovered", component: menu, hoverAt: Qt.point(40, 20) },
        { name: "warning-banner-error", component: errorBanner },
        { name: "warning-banner-warning", component: warningBanner },
        { name: "warning-banner-info", component: infoBanner },
        { name: "warning-banner-action-pressed", component: errorBanner, hoverAt: Qt.point(60, 62), press: true },
        { name: "symbols", component: symbols },
        { name: "images", component: images }
    ]

    width: Math.max(loader.width + 2 * margin, 120)
    height: Math.max(loader.height + 2 * margin, 60)
    color: Color.backgroundWarm

    Loader {
        id: loader

        x: window.margin
        y: window.margin
        sourceComponent: window.shot.component
    }

    Component {
        id: popoverBanner

        TarnwellBrandBanner {
            width: 360
            bannerHeight: 70
            trailing: Row {
                spacing: 6

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "v1.4.2"
                    color: Color.bannerLabel
                    font: ThemeFont.inter(10, Font.Medium)
                }
                HeroIconButtonStyle {
                    icon.name: "gearshape"
                    symbolWeight: Font.Bold
                    isActive: true
                }
                HeroIconButtonStyle {
                    icon.name: "rectangle.portrait.and.arrow.right"
                    symbolWeight: Font.Bold
                }
            }
        }
    }
    Component {
        id: signInBanner

        TarnwellBrandBanner {
            width: 360
            bannerHeight: 70
            trailing: Row {
                spacing: 6

                HeroIconButtonStyle {
                    icon.name: "minus.circle.fill"
                }
                HeroIconButtonStyle {
                    icon.name: "xmark.circle.fill"
                }
            }
        }
    }
    Component {
        id: lockups

        Row {
            spacing: 24

            Repeater {
                model: [18, 36]

                BrandLockup {
                    required property real modelData

                    size: modelData
                    markAsset: "AppLogoOnBanner"
                    inkColor: Color.bannerInk
                    accentColor: Color.brandTeal
                }
            }
        }
    }
    Component {
        id: dots

        DotSpectrum {
            opacities: [0.2, 0.4, 0.7, 0.9, 0.5]
        }
    }
    Component {
        id: activePill

        StatusPill {
            status: StatusPill.Active
        }
    }
    Component {
        id: errorPill

        StatusPill {
            status: StatusPill.Error
        }
    }
    Component {
        id: rings

        Column {
            spacing: 12

            Repeater {
                model: [11, 44]

                Row {
                    id: ringRow

                    required property real modelData

                    spacing: 12

                    Repeater {
                        model: [-0.2, 0.25, 0.6, 1.7]

                        RingBadge {
                            required property real modelData

                            progress: modelData
                            color: Color.brandTeal
                            trackColor: Color.withOpacity(Color.brandTeal, 0.2)
                            size: ringRow.modelData
                            lineWidth: ringRow.modelData * 2.5 / 11
                        }
                    }
                }
            }
        }
    }
    Component {
        id: tiles

        Row {
            spacing: 8

            MetricTile {
                width: 164
                iconSystemName: "clock"
                iconColor: Color.statusGreen
                label: "Screen time today"
                primary: "4h 12m"
                ringProgress: 0.62
                ringColor: Color.statusGreen
                subtitle: "62% productive"

                HoverHalo {
                    cornerRadius: Metrics.cardCornerRadius
                }
            }
            MetricTile {
                width: 164
                iconSystemName: "target"
                iconColor: Color.brandTeal
                label: "Focus tools"
                primary: "3 active"
                ringProgress: 0.25
                ringColor: Color.brandTeal
                subtitle: "1 scheduled"

                HoverHalo {
                    cornerRadius: Metrics.cardCornerRadius
                }
            }
        }
    }
    Component {
        id: heroButtons

        Rectangle {
            width: 100
            height: 40
            color: Color.bannerGradientStart

            Row {
                anchors.centerIn: parent
                spacing: 6

                HeroIconButtonStyle {
                    icon.name: "gearshape"
                    symbolWeight: Font.Bold
                }
                HeroIconButtonStyle {
                    icon.name: "gearshape"
                    symbolWeight: Font.Bold
                    isActive: true
                }
                HeroIconButtonStyle {
                    icon.name: "chevron.left"
                    symbolSize: 12
                    symbolWeight: Font.Bold
                }
            }
        }
    }
    Component {
        id: hintedButton

        Rectangle {
            width: 180
            height: 80
            color: Color.bannerGradientStart

            HeroIconButtonStyle {
                id: button

                x: 78
                y: 50
                icon.name: "gearshape"
                symbolWeight: Font.Bold
                hoverEnabled: true

                ToolTipStyle {
                    text: "Log Out or Quit"
                    visible: button.hovered
                    delay: 0
                }
            }
        }
    }
    Component {
        id: menu

        Item {
            width: 160
            height: 90

            MenuStyle {
                Component.onCompleted: open()

                MenuItemStyle {
                    text: "Log Out"
                    hoverEnabled: true
                }
                MenuItemStyle {
                    text: "Quit"
                    hoverEnabled: true
                }
            }
        }
    }
    Component {
        id: primaryButton

        PrimaryButtonStyle {
            width: 300
            text: "Log In"
        }
    }
    Component {
        id: disabledPrimaryButton

        PrimaryButtonStyle {
            width: 300
            text: "Log In"
            enabled: false
        }
    }
    Component {
        id: ghostButtons

        Column {
            spacing: 8

            GhostButtonStyle {
                text: "Forgot your password?"
            }
            GhostButtonStyle {
                text: "No account? Sign up here"
            }
        }
    }
    Component {
        id: errorBanner

        WarningBanner {
            width: 320
            severity: WarningBannerSeverity.Error
            title: "Web tracking paused for <b>Firefox</b>"
            message: "Tarnwell needs Automation access in System Settings."
            actions: [
                WarningBannerAction {
                    label: "Open Settings"
                }
            ]
        }
    }
    Component {
        id: warningBanner

        WarningBanner {
            width: 320
            severity: WarningBannerSeverity.Warning
            title: "Web tracking paused for Chromium"
            message: "Tarnwell needs Automation access in System Settings."
            actions: [
                WarningBannerAction {
                    label: "Open Settings"
                },
                WarningBannerAction {
                    label: "Later"
                    style: WarningBannerActionStyleKind.Secondary
                }
            ]
        }
    }
    Component {
        id: infoBanner

        WarningBanner {
            width: 320
            severity: WarningBannerSeverity.Info
            title: "A new version is ready, with a title long enough to wrap onto a second line and then be cut short"
            actions: [
                WarningBannerAction {
                    label: "Details"
                    style: WarningBannerActionStyleKind.Secondary
                }
            ]
        }
    }
    Component {
        id: symbols

        Grid {
            columns: 7
            spacing: 12

            Repeater {
                model: ["gearshape", "rectangle.portrait.and.arrow.right", "chevron.left", "chevron.right",
                    "person.fill", "clock", "target", "envelope", "lock", "minus.circle.fill", "xmark.circle.fill",
                    "exclamationmark.triangle.fill", "info.circle.fill"]

                SystemImage {
                    required property string modelData

                    systemName: modelData
                    color: Color.primary
                    size: 24
                }
            }
        }
    }
    Component {
        id: images

        Row {
            spacing: 16

            Image {
                source: AssetCatalog.imageUrl("AppLogoOnBanner")
                sourceSize: Qt.size(36, 60)
            }
            Repeater {
                model: ["white", "#2b2b2b"]

                Rectangle {
                    id: panel

                    required property string modelData

                    width: 120
                    height: 60
                    color: modelData

                    Grid {
                        anchors.centerIn: parent
                        columns: 2
                        spacing: 10
                        verticalItemAlignment: Grid.AlignVCenter

                        Repeater {
                            model: [["StatusBarIcon", 16], ["StatusBarIcon", 22], ["StatusBarIconLoggedOut", 16],
                                ["StatusBarIconLoggedOut", 22]]

                            Image {
                                required property var modelData

                                source: AssetCatalog.imageUrl(modelData[0])
                                sourceSize: Qt.size(modelData[1], modelData[1])
                            }
                        }
                    }
                }
            }
        }
    }
}
