#include "ui/app/MenuBarExtra.h"

#include "sync/auth/AccountState.h"
#include "tracking/services/FreedMemory.h"
#include "ui/app/AppDelegate.h"
#include "ui/app/CheckForUpdatesView.h"
#include "ui/app/MenuBarWindowPlacement.h"
#include "ui/app/StatusBarIconState.h"
#include "ui/app/TaskbarHint.h"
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
                .account = dependencies.account,
                .defaults = dependencies.defaults,
                .configuration = dependencies.configuration,
                .timerProvider = dependencies.timerProvider,
                .desktop = {.openURL = dependencies.openURL,
                            .toggleMenuBarExtraWindow = [this] { toggleWindow(); },
                            .minimizeWindow = [this] { minimizeWindow(); },
                            .hideApplication = [this] { hideWindow(); },
                            .terminate = [this] { dependencies_.appDelegate.applicationShouldTerminate(); }},
                .accessibilitySwitch = dependencies.accessibilitySwitch}) {
    // Every window of the program (this one, the updater's message) carries the program's icon, not a generic one.
    QGuiApplication::setWindowIcon(QIcon(AssetCatalog::imagePath(QStringLiteral("StatusBarIcon"))));
    AppDelegate& appDelegate = dependencies.appDelegate;
    updateCommand_ = new CheckForUpdatesView(appDelegate.checkForUpdatesViewModel(),
                                             appDelegate.updaterController().updater(), &menu_);
    menu_.addAction(updateCommand_);
    menu_.addSeparator();
    // Queued, so the menu has closed before the quit path runs.
    menu_.addAction(tr("Quit"), &appDelegate, &AppDelegate::applicationShouldTerminate, Qt::QueuedConnection);
    trayIcon_.setContextMenu(&menu_);
    trayIcon_.setToolTip(QStringLiteral("Tarnwell"));
    connect(&trayIcon_, &QSystemTrayIcon::activated, this, &MenuBarExtra::iconActivated);
    connect(&dependencies.account, &AccountState::signedInChanged, this, &MenuBarExtra::updateIcon);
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
    // Without an icon there is no status item to click, and nothing that could bring a closed window back.
    if (!trayIcon_.isVisible())
        return;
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

void MenuBarExtra::minimizeWindow() {
    if (trayIcon_.isVisible())
        toggleWindow();
    else if (window_)
        window_->showMinimized();
}

void MenuBarExtra::hideWindow() {
    if (window_ && trayIcon_.isVisible())
        window_->close();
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
    const QString name = StatusBarIconState::imageName(dependencies_.account.isSignedIn(),
                                                       dependencies_.statusBarIconState.showsWarning());
    trayIcon_.setIcon(QIcon(AssetCatalog::imagePath(name)));
}

void MenuBarExtra::lookForTray() {
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        trayLookout_.stop();
        // Closing the window only puts it away while the icon can bring it back.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        trayIcon_.show();
        popover_.setUpdateCommand(nullptr);
        return;
    }
    // Until the tray shows, its menu is out of reach: the window's account menu offers the update command.
    popover_.setUpdateCommand(updateCommand_);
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
    placement_.reset();
    // A window whose content grows or shrinks while it is open (the sign-in) stays against the panel it opened
    // from: above a bottom panel its bottom edge stays, below a top panel its top edge.
    connect(window_.get(), &QWindow::heightChanged, this, &MenuBarExtra::placeUnderIcon);
    connect(window_.get(), &QWindow::widthChanged, this, &MenuBarExtra::placeUnderIcon);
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
        placement_.reset();
        return;
    }
    window_->setFlags(popupFlags);
    keepOutOfTaskbar(*window_);
    const QRect iconGeometry = trayIcon_.geometry();
    const QPoint pointer = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(iconGeometry.isEmpty() ? pointer : iconGeometry.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    placement_ = {iconGeometry, screen->availableGeometry(), pointer};
    placeUnderIcon();
}

void MenuBarExtra::placeUnderIcon() {
    if (!window_ || !placement_)
        return;
    window_->setPosition(menuBarWindowPosition(placement_->iconGeometry, window_->size(), placement_->availableGeometry,
                                               placement_->pointer));
}

void MenuBarExtra::windowActiveChanged() {
    // Under the icon the window is a menu: it goes when the user turns to something else.
    if (window_->isActive() || !window_->isVisible() || !trayIcon_.isVisible())
        return;
    window_->hide();
    closedByFocusLoss_.start();
}

} // namespace tarnwell
