#include "tests/ui/ActiveAccessibilityBridge.h"
#include "ui/theme/EnabledStateAccessibility.h"
#include "ui/theme/MaskedTextAccessibility.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Tarnwell_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Tarnwell_MenuBarPlugin)
Q_IMPORT_QML_PLUGIN(Tarnwell_HarnessPlugin)

using namespace tarnwell;

namespace {

// How long the window manager may take to show or activate a window: a loaded machine has taken more than Qt
// Test's five seconds.
constexpr int windowManagerPatience = 30000;

// The menu-bar window as the application makes it, signed out, over the harness's fake service.
const QByteArray popover = R"(
import QtQuick
import Tarnwell.MenuBar
import Tarnwell.Harness

Item {
    readonly property MenuBarHarness harness: MenuBarHarness {}
    readonly property var window: MenuBarWindow { viewModel: harness.viewModel }
}
)";

// The signed-in banner with its account menu.
const QByteArray banner = R"(
import QtQuick
import Tarnwell.MenuBar

Window {
    width: 340; height: 200; visible: true
    MenuBarBanner { width: 340; versionText: "v1.0" }
}
)";

// What reached the platform's bridge, in order: each event's type and source, and for a state change whether it
// tells of the active or the disabled state.
struct Delivered {
    QAccessible::Event type;
    QObject* source;
    QAccessible::State changed;
};
std::vector<Delivered> delivered;

void deliver(QAccessibleEvent* event) {
    QAccessible::State changed;
    if (event->type() == QAccessible::StateChanged)
        changed = static_cast<QAccessibleStateChangeEvent*>(event)->changedStates();
    delivered.push_back({event->type(), event->object(), changed});
}

// The position of the first event after `from` that `matches`; -1 when none.
qsizetype firstDelivered(qsizetype from, const std::function<bool(const Delivered&)>& matches) {
    for (qsizetype at = from; at < qsizetype(delivered.size()); ++at)
        if (matches(delivered[size_t(at)]))
            return at;
    return -1;
}

QQuickItem* itemNamed(QObject* root, const QString& name) {
    return root->findChild<QQuickItem*>(name);
}

} // namespace

// The window's controls as assistive technologies meet them, in the program's process with Qt's bridge active (Qt
// Quick's controls publish their roles only then): the first control announced once the window is active, the Log
// In button published as enabled exactly while it is, and the account menu's items as menu items.
class TestWindowAccessibility : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void windowThatTurnsActiveAnnouncesItsFocusedControl();
    void logInButtonIsPublishedEnabledAsItShows_data();
    void logInButtonIsPublishedEnabledAsItShows();
    void accountMenuItemsAreMenuItems_data();
    void accountMenuItemsAreMenuItems();

private:
    QQmlEngine engine_;
    std::unique_ptr<QObject> popover_;
    QQuickWindow* window_ = nullptr;
};

void TestWindowAccessibility::initTestCase() {
    // Stands in for the platform's bridge, which takes the events the program's handler passes on.
    QAccessible::installUpdateHandler(&deliver);
    installMaskedTextAccessibility();
    installEnabledStateAccessibility();
    if (const QString inactive = testing::activateAccessibilityBridge(); !inactive.isEmpty())
        QSKIP(qPrintable(inactive));
    engine_.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine_);
    component.setData(popover, QUrl());
    popover_.reset(component.create());
    QVERIFY2(popover_, qPrintable(component.errorString()));
    window_ = qvariant_cast<QQuickWindow*>(popover_->property("window"));
    QVERIFY(window_);
}

// The e-mail field takes the focus as the window is made, before the window is active; once the desktop has heard
// that the window is active, it hears which control has the focus, so a screen reader presents it with the window.
void TestWindowAccessibility::windowThatTurnsActiveAnnouncesItsFocusedControl() {
    QQuickItem* email = itemNamed(window_, QStringLiteral("Email Input"));
    QVERIFY(email);
    delivered.clear();
    window_->show();
    window_->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(window_, windowManagerPatience));
    QTRY_VERIFY(email->hasActiveFocus());

    const qsizetype active = firstDelivered(0, [this](const Delivered& event) {
        return event.type == QAccessible::StateChanged && event.source == window_ && event.changed.active;
    });
    QVERIFY2(active >= 0, "the window's activation was not told");
    QTRY_VERIFY2(firstDelivered(active, [email](const Delivered& event) {
                     return event.type == QAccessible::Focus && event.source == email;
                 }) > active,
                 "the focused e-mail field was not told after the window's activation");
}

void TestWindowAccessibility::logInButtonIsPublishedEnabledAsItShows_data() {
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("isEnabled");
    QTest::newRow("both fields empty") << QString() << QString() << false;
    QTest::newRow("password too short") << QStringLiteral("ada@example.com") << QStringLiteral("1234567") << false;
    QTest::newRow("both long enough") << QStringLiteral("ada@example.com") << QStringLiteral("12345678") << true;
}

// A screen reader offers the Log In button as the user sees it: disabled (not enabled, not sensitive, not focusable)
// until both fields hold enough, and it is told when that changes.
void TestWindowAccessibility::logInButtonIsPublishedEnabledAsItShows() {
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(bool, isEnabled);
    const auto* harness = popover_->property("harness").value<QObject*>();
    auto* model = harness->property("viewModel").value<QObject*>()->property("loginViewModel").value<QObject*>();
    QVERIFY(model);
    QQuickItem* logIn = itemNamed(window_, QStringLiteral("Log In Button"));
    QVERIFY(logIn);
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(logIn);
    QVERIFY(button);
    // From the opposite state, so that the change is told.
    model->setProperty("username", isEnabled ? QString() : QStringLiteral("ada@example.com"));
    model->setProperty("password", isEnabled ? QString() : QStringLiteral("12345678"));
    QCOMPARE(logIn->isEnabled(), !isEnabled);
    delivered.clear();

    model->setProperty("username", username);
    model->setProperty("password", password);
    QCOMPARE(logIn->isEnabled(), isEnabled);
    QCOMPARE(button->role(), QAccessible::Button);
    QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Log In"));
    QCOMPARE(button->state().disabled, !isEnabled);
    QCOMPARE(button->state().focusable, isEnabled);
    QVERIFY2(firstDelivered(0,
                            [logIn](const Delivered& event) {
                                return event.type == QAccessible::StateChanged && event.source == logIn &&
                                       event.changed.disabled;
                            }) >= 0,
             "the change of the button's state was not told");
}

void TestWindowAccessibility::accountMenuItemsAreMenuItems_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("name");
    QTest::newRow("Log Out") << QStringLiteral("logOutItem") << QStringLiteral("Log Out");
    QTest::newRow("Quit") << QStringLiteral("quitItem") << QStringLiteral("Quit");
}

// A screen reader says of each item of the open account menu that it is a menu item, and its text.
void TestWindowAccessibility::accountMenuItemsAreMenuItems() {
    QFETCH(QString, item);
    QFETCH(QString, name);
    QQmlComponent component(&engine_);
    component.setData(banner, QUrl());
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
    QVERIFY2(window, qPrintable(component.errorString()));
    QVERIFY(QTest::qWaitForWindowExposed(window.get(), windowManagerPatience));
    QObject* menu = window->findChild<QObject*>(QStringLiteral("accountMenu"));
    QVERIFY(menu);
    QMetaObject::invokeMethod(menu, "open");
    QQuickItem* entry = itemNamed(window.get(), item);
    QVERIFY(entry);
    QTRY_VERIFY(entry->isVisible());

    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(entry);
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::MenuItem);
    QCOMPARE(face->text(QAccessible::Name), name);
}

QTEST_MAIN(TestWindowAccessibility)
#include "tst_windowaccessibility.moc"
