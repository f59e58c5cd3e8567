#include "ui/app/MenuBarExtra.h"

#include "sync/auth/AccountState.h"
#include "tracking/services/FreedMemory.h"
#include "ui/app/AppDelegate.h"
#include "ui/app/CheckForUpdatesView.h"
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
    : QObject(parent), dependencies_(dependencies),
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
                .accessibilitySwitch = dependencies.accessibilitySwitch}),
      trayHost_(dependencies.sessionBus) {
    // Every window of the program (this one, the updater's message) carries the program's icon, not a generic one.
    QGuiApplication::setWindowIcon(QIcon(AssetCatalog::imagePath(QStringLiteral("StatusBarIcon"))));
    AppDelegate& appDelegate = dependencies.appDelegate;
    // Queued, as every item here, so the menu has gone before its command runs.
    menu_.addAction(tr("Open Tarnwell"), this, &MenuBarExtra::openFromMenu, Qt::QueuedConnection);
    menu_.addSeparator();
    updateCommand_ = new CheckForUpdatesView(appDelegate.checkForUpdatesViewModel(),
                                             appDelegate.updaterController().updater(), &menu_);
    menu_.addAction(updateCommand_);
    menu_.addSeparator();
    menu_.addAction(tr("Quit"), &appDelegate, &AppDelegate::applicationShouldTerminate, Qt::QueuedConnection);
    connect(&menu_, &QMenu::aboutToShow, this, [this] { menuShown_ = true; });
    connect(&menu_, &QMenu::aboutToHide, this, &MenuBarExtra::menuHidden);
    connect(&dependencies.account, &AccountState::signedInChanged, this, &MenuBarExtra::updateIcon);
    connect(&dependencies.statusBarIconState, &StatusBarIconState::showsWarningChanged, this,
            &MenuBarExtra::updateIcon);

    if (trayHost_.hasHost()) {
        showIcon();
        return;
    }
    // Until a tray shows, its menu is out of reach: the window's account menu offers the update command.
    popover_.setUpdateCommand(updateCommand_);
    // Queued: the host is seen inside the handling of an X11 event, where no icon is made.
    connect(&trayHost_, &TrayHostWatcher::hostAppeared, this, &MenuBarExtra::showIcon, Qt::QueuedConnection);
    showWindow();
}

MenuBarExtra::~MenuBarExtra() = default;

void MenuBarExtra::showIcon() {
    if (trayIcon_)
        return;
    trayIcon_ = std::make_unique<QSystemTrayIcon>();
    trayIcon_->setContextMenu(&menu_);
    trayIcon_->setToolTip(QStringLiteral("Tarnwell"));
    connect(trayIcon_.get(), &QSystemTrayIcon::activated, this, &MenuBarExtra::iconActivated);
    updateIcon();
    // Closing the window only puts it away while the icon can bring it back.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    trayIcon_->show();
    hostActivation_.emplace();
    popover_.setUpdateCommand(nullptr);
}

void MenuBarExtra::toggleWindow() {
    // Without an icon there is no status item to click, and nothing that could bring a closed window back.
    if (!hasIcon())
        return;
    ensureWindow();
    if (!button_->isOn()) {
        openedFromMenu_ = false;
        prepareToShow();
    }
    toggleMenuBarExtraWindow({{QStringLiteral("QSystemTrayIcon"), button_.get()}});
}

void MenuBarExtra::openFromMenu() {
    if (!window_ || !window_->isVisible())
        openedFromMenu_ = true;
    showWindow();
}

void MenuBarExtra::showWindow() {
    QQuickWindow& window = ensureWindow();
    prepareToShow();
    window.showNormal();
    window.raise();
    window.requestActivate();
}

void MenuBarExtra::minimizeWindow() {
    if (hasIcon())
        toggleWindow();
    else if (window_)
        window_->showMinimized();
}

void MenuBarExtra::hideWindow() {
    if (window_ && hasIcon())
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
    if (trayIcon_)
        trayIcon_->setIcon(QIcon(AssetCatalog::imagePath(name)));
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
    // The window the user already sees keeps its kind: a normal window shown before a tray appeared is not turned
    // into a menu under their hands.
    if (window_->isVisible())
        return;
    polishTree(*window_->contentItem());
    if (!hasIcon()) {
        window_->setFlags(Qt::Window);
        placement_.reset();
        return;
    }
    window_->setFlags(popupFlags);
    keepOutOfTaskbar(*window_);
    const QRect iconGeometry = trayIcon_->geometry();
    // A StatusNotifierItem host gives no icon geometry, but says where the icon was activated; the pointer is the
    // last resort (a second launch, or a host that has not activated the icon yet).
    const QPoint point = hostActivation_->lastPoint().value_or(QCursor::pos());
    QScreen* screen = QGuiApplication::screenAt(iconGeometry.isEmpty() ? point : iconGeometry.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    placement_ = MenuBarWindowAnchor{iconGeometry, point, screen->geometry(), screen->availableGeometry()};
    placeUnderIcon();
}

void MenuBarExtra::placeUnderIcon() {
    if (!window_ || !placement_)
        return;
    window_->setPosition(menuBarWindowPosition(*placement_, window_->size()));
}

void MenuBarExtra::windowActiveChanged() {
    // A normal window is no menu: the user looking at another window does not dismiss it.
    if (!isUnderIcon())
        return;
    if (window_->isActive()) {
        if (!menuShown_)
            openedFromMenu_ = false;
        return;
    }
    // Under the icon the window is a menu: it goes when the user turns to something else, but not when the closing
    // menu it was opened from takes the focus.
    if (!window_->isVisible() || !hasIcon() || openedFromMenu_)
        return;
    window_->hide();
    closedByFocusLoss_.start();
}

void MenuBarExtra::menuHidden() {
    menuShown_ = false;
    if (!openedFromMenu_ || !window_ || !window_->isVisible())
        return;
    // With the menu gone, a window that has the focus is the user's, and goes when they turn away; one whose focus
    // the closing menu took gets it back, since the user asked for it.
    if (window_->isActive())
        openedFromMenu_ = false;
    else
        window_->requestActivate();
}

} // namespace tarnwell
