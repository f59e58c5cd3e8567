#include "tests/e2e/DesktopUser.h"

#include <QProcess>
#include <QTest>

namespace tarnwell::testing {

namespace {

// Runs xdotool on the test's display and waits for it; true when it succeeded.
bool xdotool(const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(patience)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

const QString DesktopUser::applicationName = QStringLiteral("Tarnwell");

bool DesktopUser::click(const QPoint& point) {
    // Moves with --sync, so the click comes where the pointer went; but --sync waits for a motion, and so forever when
    // the pointer is there already (a second click on the same icon): then it only clicks.
    QProcess location;
    location.start(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation"), QStringLiteral("--shell")});
    const bool there = location.waitForFinished(patience) &&
                       location.readAllStandardOutput().startsWith(
                           QStringLiteral("X=%1\nY=%2\n").arg(point.x()).arg(point.y()).toLatin1());
    if (there)
        return xdotool({QStringLiteral("click"), QStringLiteral("1")});
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(point.x()),
                    QString::number(point.y()), QStringLiteral("click"), QStringLiteral("1")});
}

bool DesktopUser::typeText(const QString& text) {
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

bool DesktopUser::selectAll() {
    return pressKeys(QStringLiteral("ctrl+a"));
}

bool DesktopUser::pressKeys(const QString& keys) {
    return xdotool({QStringLiteral("key"), keys});
}

bool DesktopUser::activate(xcb_window_t window) {
    return xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window)});
}

std::optional<AccessibleTree::Item>
DesktopUser::waitForItem(const std::function<bool(const AccessibleTree::Item&)>& matches) {
    std::optional<AccessibleTree::Item> found;
    if (QTest::qWaitFor([&] { return (found = accessibility_.find(applicationName, matches)).has_value(); }, patience))
        return found;
    return std::nullopt;
}

std::optional<AccessibleTree::Item> DesktopUser::waitForItemNamed(const QString& name) {
    return waitForItem([&name](const AccessibleTree::Item& item) { return item.name == name; });
}

bool DesktopUser::clickItem(const AccessibleTree::Item& item) {
    QRect bounds;
    const auto inActiveWindow = [&] {
        bounds = accessibility_.extents(item);
        return !bounds.isEmpty() && desktop_.activeWindowBounds().contains(bounds);
    };
    return QTest::qWaitFor(inActiveWindow, patience) && click(bounds.center());
}

QString DesktopUser::fillIn(const AccessibleTree::Item& field, const QString& text) {
    if (!clickItem(field))
        return QStringLiteral("cannot click the field ") + field.name;
    if (!QTest::qWaitFor([&] { return accessibility_.hasState(field, AccessibleTree::State::focused); }, patience))
        return QStringLiteral("the field ") + field.name + QStringLiteral(" did not take the focus");
    // Typed over whatever the field holds.
    return selectAll() && typeText(text) ? QString() : QStringLiteral("xdotool could not type");
}

QString DesktopUser::signIn(const QString& email, const QString& password) {
    const std::optional<AccessibleTree::Item> emailField = waitForItemNamed(QStringLiteral("Email"));
    if (!emailField)
        return QStringLiteral("the sign-in screen's e-mail field did not appear");
    if (QString failure = fillIn(*emailField, email); !failure.isEmpty())
        return failure;
    if (!QTest::qWaitFor([&] { return accessibility_.text(*emailField) == email; }, patience))
        return QStringLiteral("the e-mail field does not hold what was typed");

    // The screen's one field of the password kind.
    const std::optional<AccessibleTree::Item> passwordField = waitForItem([this](const AccessibleTree::Item& item) {
        return accessibility_.role(item) == AccessibleTree::passwordTextRole;
    });
    if (!passwordField)
        return QStringLiteral("the sign-in screen's password field did not appear");
    if (QString failure = fillIn(*passwordField, password); !failure.isEmpty())
        return failure;

    // Found by what it shows, as a screen reader names it; enabled once both fields hold text.
    const std::optional<AccessibleTree::Item> logIn = waitForItemNamed(QStringLiteral("Log In"));
    if (!logIn)
        return QStringLiteral("the sign-in screen's Log In button did not appear");
    if (!QTest::qWaitFor([&] { return accessibility_.hasState(*logIn, AccessibleTree::State::enabled); }, patience))
        return QStringLiteral("the Log In button stayed disabled");
    return clickItem(*logIn) ? QString() : QStringLiteral("cannot click the Log In button");
}

} // namespace tarnwell::testing
