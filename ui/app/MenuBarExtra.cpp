#include "ui/app/MenuBarExtra.h"

#include "tracking/configuration/UserDefaults.h"
#include "tracking/services/FreedMemory.h"
#include "ui/app/AppDelegate.h"
#include "ui/app/CheckForUpdatesView.h"
#include "ui/app/MenuBarWindowPlacement.h"
#include "ui/app/StatusBarIconState.h"
#include "ui/theme/AssetCatalog.h"

#include <QCursor>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

namespace tarnwell {

namespace {

const QString loggedInKey = QStringLiteral("loggedIn");
// How long a click on the icon after the window closed by losing the focus counts as the click that took it.
constexpr qint64 focusLossClickMilliseconds = 250;
// How often, and how many times, a desktop without a tray is asked again.
constexpr int trayLookoutMilliseconds = 2000;
constexpr int trayLooks = 5;
const Qt::WindowFlags popupFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;

// Layouts and positioners work out their implicit size only when polished, which happens as a frame is drawn; a
// window sized by its content would otherwise be mapped at no height, and placed as if it had none. Children first,
// since a parent's size follows theirs.
void polishTree(QQuickItem& item) {
    for (QQuickItem* child : item.childItems())
        polishTree(*child);
    item.ensurePolished();
}

} // namespace

MenuBarExtra::MenuBarExtra(Dependencies dependencies, QObject* parent)
    : QObject(parent),
      dependencies_(dependencies),
      popover_({.userActivityController = dependencies.userActivityController,
                .defaults = dependencies.defaults,
                .configuration = dependencies.configuration,
                .timerProvider = dependencies.timerProvider,
                .desktop = {.openURL = dependencies.openURL,
                            .toggleMenuBarExtraWindow = [this] { toggleWindow(); },
                            .hideApplication = [this] { if (window_) window_->close(); },
                            .terminate = [this] { dependencies_.appDelegate.applicationShouldTerminate(); }},
                .accessibilitySwitch = dependencies.accessibilitySwitch}) {
    AppDelegate& appDelegate = dependencies.appDelegate;
    menu_.addAction(new CheckForUpdatesView(appDelegate.checkForUpdatesViewModel(),
                                            appDelegate.updaterController().updater(), &menu_));
    menu_.addSeparator();
    // Queued, so the menu has closed before the quit path runs.
    menu_.addAction(QStringLiteral("Quit"), &appDelegate, &AppDelegate::applicationShouldTerminate,
                    Qt::QueuedConnection);
    trayIcon_.setContextMenu(&menu_);
    trayIcon_.setToolTip(QStringLiteral("Tarnwell"));
    connect(&trayIcon_, &QSystemTrayIcon::activated, this, &MenuBarExtra::iconActivated);
    connect(&dependencies.defaults, &UserDefaults::changed, this, [this](const QString& key) {
        if (key == loggedInKey)
            updateIcon();
    });
    connect(&dependencies.statusBarIconState, &StatusBarIconState::showsWarningChanged, this,
            &MenuBarExtra::updateIcon);
    updateIcon();

    connect(&trayLookout_, &QTimer::timeout, this, &MenuBarExtra::lookForTray);
    trayLookout_.setInterval(trayLookoutMilliseconds);
    trayLooksLeft_ = trayLooks;
    lookForTray();
    if (!trayIcon_.isVisible())
        showWindow();
}

MenuBarExtra::~MenuBarExtra() = default;

void MenuBarExtra::toggleWindow() {
    ensureWindow();
    if (!button_->isOn())
        prepareToShow();
    toggleMenuBarExtraWindow({{QStringLiteral("QSystemTrayIcon"), button_.get()}});
}

void MenuBarExtra::showWindow() {
    QQuickWindow& window = ensureWindow();
    prepareToShow();
    window.showNormal();
    window.raise();
    window.requestActivate();
}

void MenuBarExtra::iconActivated(QSystemTrayIcon::ActivationReason reason) {
    if (reason != QSystemTrayIcon::Trigger)
        return;
    if (closedByFocusLoss_.isValid() && closedByFocusLoss_.elapsed() < focusLossClickMilliseconds) {
        closedByFocusLoss_.invalidate();
        return;
    }
    toggleWindow();
}

void MenuBarExtra::updateIcon() {
    const bool loggedIn = dependencies_.defaults.boolValue(loggedInKey).value_or(false);
    const QString name = StatusBarIconState::imageName(loggedIn, dependencies_.statusBarIconState.showsWarning());
    trayIcon_.setIcon(QIcon(AssetCatalog::imagePath(name)));
}

void MenuBarExtra::lookForTray() {
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        trayLookout_.stop();
        // Closing the window only puts it away while the icon can bring it back.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        trayIcon_.show();
        return;
    }
    if (trayLooksLeft_-- > 0)
        trayLookout_.start();
    else
        trayLookout_.stop();
}

QQuickWindow& MenuBarExtra::ensureWindow() {
    if (window_)
        return *window_;
    engine_ = std::make_unique<QQmlEngine>();
    engine_->addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(engine_.get(), QUrl(QStringLiteral("qrc:/Tarnwell/MenuBar/qml/shell/MenuBarWindow.qml")));
    window_.reset(qobject_cast<QQuickWindow*>(
        component.createWithInitialProperties({{QStringLiteral("viewModel"), QVariant::fromValue(&popover_)}})));
    // The window is compiled into the program: failing to make it is a broken build, not a condition to run with.
    if (!window_)
        qFatal("The menu-bar window cannot be made: %s", qPrintable(component.errorString()));
    button_ = std::make_unique<MenuBarExtraButton>(window_.get());
    connect(window_.get(), &QWindow::activeChanged, this, &MenuBarExtra::windowActiveChanged);
    // Queued: the window is not destroyed inside its own signal.
    connect(window_.get(), &QWindow::visibleChanged, this, &MenuBarExtra::releaseHiddenWindow, Qt::QueuedConnection);
    return *window_;
}

// A closed window is made anew when it is next shown (its state lives in the view models): until then the tray
// program holds no items, no scene, no engine, and returns the memory they took to the system.
void MenuBarExtra::releaseHiddenWindow() {
    if (!window_ || window_->isVisible())
        return;
    button_.reset();
    window_.reset();
    engine_.reset();
    returnFreedMemory();
}

void MenuBarExtra::prepareToShow() {
    polishTree(*window_->contentItem());
    if (!trayIcon_.isVisible()) {
        window_->setFlags(Qt::Window);
        return;
    }
    window_->setFlags(popupFlags);
    const QRect iconGeometry = trayIcon_.geometry();
    const QPoint pointer = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(iconGeometry.isEmpty() ? pointer : iconGeometry.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    window_->setPosition(menuBarWindowPosition(iconGeometry, window_->size(), screen->availableGeometry(), pointer));
}

void MenuBarExtra::windowActiveChanged() {
    // Under the icon the window is a menu: it goes when the user turns to something else.
    if (window_->isActive() || !window_->isVisible() || !trayIcon_.isVisible())
        return;
    window_->hide();
    closedByFocusLoss_.start();
}

} // namespace tarnwell
