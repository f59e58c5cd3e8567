#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QPoint>
#include <QTest>

#include <optional>

namespace tarnwell::testing {

// What a StatusNotifierItem host calls on the program's tray item, registered as the bus name `item`: the clicks on
// its icon and, through the item's com.canonical.dbusmenu interface, the menu it draws. Each answers whether the call
// was answered. Test thread only.
class StatusNotifierHostCalls {
public:
    explicit StatusNotifierHostCalls(QString item) : item_(std::move(item)) {}

    // A click on the icon at `point`, in screen coordinates.
    bool activate(const QPoint& point) {
        QDBusMessage call = QDBusMessage::createMethodCall(item_, QStringLiteral("/StatusNotifierItem"),
                                                           QStringLiteral("org.kde.StatusNotifierItem"),
                                                           QStringLiteral("Activate"));
        call.setArguments({point.x(), point.y()});
        return replyTo(call).type() == QDBusMessage::ReplyMessage;
    }

    // The host is about to show the menu.
    bool menuAboutToShow() { return menuCall(QStringLiteral("AboutToShow"), {0}); }

    // The user clicked the menu's entry labelled `label`.
    bool clickMenuEntry(const QString& label) {
        const std::optional<int> id = menuEntry(label);
        return id && menuEvent(*id, QStringLiteral("clicked"));
    }

    // The host closed the menu.
    bool menuClosed() { return menuEvent(0, QStringLiteral("closed")); }

private:
    // The reply to a call of the program's own objects: the event loop turns meanwhile, since this thread serves them.
    static QDBusMessage replyTo(const QDBusMessage& call) {
        QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(call);
        if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 10000))
            return {};
        return pending.reply();
    }

    // The id of the entry labelled `label` in a dbusmenu layout node (an id, its properties, its children) or below.
    static std::optional<int> entryIn(const QDBusArgument& node, const QString& label) {
        int id = 0;
        QVariantMap properties;
        QVariantList children;
        node.beginStructure();
        node >> id >> properties >> children;
        node.endStructure();
        if (properties.value(QStringLiteral("label")).toString() == label)
            return id;
        for (const QVariant& child : children)
            if (const std::optional<int> found = entryIn(child.value<QDBusArgument>(), label))
                return found;
        return std::nullopt;
    }

    // The object path of the item's menu.
    std::optional<QString> menuPath() {
        QDBusMessage question =
            QDBusMessage::createMethodCall(item_, QStringLiteral("/StatusNotifierItem"),
                                           QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        question.setArguments({QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Menu")});
        const QDBusMessage reply = replyTo(question);
        if (reply.type() != QDBusMessage::ReplyMessage)
            return std::nullopt;
        return reply.arguments().value(0).value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
    }

    std::optional<int> menuEntry(const QString& label) {
        QDBusMessage layout;
        if (!menuCall(QStringLiteral("GetLayout"), {0, -1, QStringList{QStringLiteral("label")}}, &layout))
            return std::nullopt;
        return entryIn(layout.arguments().value(1).value<QDBusArgument>(), label);
    }

    bool menuEvent(int id, const QString& eventId) {
        return menuCall(QStringLiteral("Event"), {id, eventId, QVariant::fromValue(QDBusVariant(0)), 0u});
    }

    bool menuCall(const QString& method, const QVariantList& arguments, QDBusMessage* reply = nullptr) {
        const std::optional<QString> menu = menuPath();
        if (!menu)
            return false;
        QDBusMessage call =
            QDBusMessage::createMethodCall(item_, *menu, QStringLiteral("com.canonical.dbusmenu"), method);
        call.setArguments(arguments);
        const QDBusMessage answer = replyTo(call);
        if (reply)
            *reply = answer;
        return answer.type() == QDBusMessage::ReplyMessage;
    }

    QString item_;
};

} // namespace tarnwell::testing
