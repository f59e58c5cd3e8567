#include "platform/atspi/AccessibleObjects.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace tarnwell {

namespace {

const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");

// What a program answers for a child it has not made yet.
const QString nullPath = QStringLiteral("/org/a11y/atspi/null");

QList<AccessibleReference> references(const QDBusMessage& reply) {
    QList<AccessibleReference> found;
    const QDBusArgument array = reply.arguments().constFirst().value<QDBusArgument>();
    array.beginArray();
    while (!array.atEnd()) {
        QString service;
        QDBusObjectPath path;
        array.beginStructure();
        array >> service >> path;
        array.endStructure();
        if (path.path() != nullPath)
            found.append({service, path.path()});
    }
    array.endArray();
    return found;
}

AccessibleCallError::Kind kindOf(const QDBusMessage& errorReply) {
    switch (QDBusError(errorReply).type()) {
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
        return AccessibleCallError::Kind::timedOut;
    case QDBusError::ServiceUnknown:
        return AccessibleCallError::Kind::applicationGone;
    default:
        return errorReply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")
                   ? AccessibleCallError::Kind::applicationGone
                   : AccessibleCallError::Kind::failed;
    }
}

} // namespace

AccessibleObjects::AccessibleObjects(QDBusConnection connection, QDeadlineTimer deadline)
    : connection_(std::move(connection)), deadline_(deadline) {}

QList<AccessibleReference> AccessibleObjects::applications() const {
    return children({QStringLiteral("org.a11y.atspi.Registry"), rootPath});
}

qint64 AccessibleObjects::processOf(const QString& service) const {
    const QDBusMessage reply =
        call(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
             QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"), "u", {service});
    return reply.arguments().constFirst().toLongLong();
}

QList<AccessibleReference> AccessibleObjects::children(const AccessibleReference& object) const {
    return references(call(object.service, object.path, accessibleInterface, QStringLiteral("GetChildren"), "a(so)"));
}

AccessibleObjects::StateSet AccessibleObjects::states(const AccessibleReference& object) const {
    const QDBusMessage reply = call(object.service, object.path, accessibleInterface, QStringLiteral("GetState"), "au");
    const QList<uint> words = qdbus_cast<QList<uint>>(reply.arguments().constFirst());
    return {words.value(0), words.value(1)};
}

void AccessibleObjects::touch(const AccessibleReference& object) const {
    call(object.service, object.path, accessibleInterface, QStringLiteral("GetAttributes"), "a{ss}");
}

int AccessibleObjects::indexInParent(const AccessibleReference& object) const {
    return call(object.service, object.path, accessibleInterface, QStringLiteral("GetIndexInParent"), "i")
        .arguments()
        .constFirst()
        .toInt();
}

unsigned AccessibleObjects::role(const AccessibleReference& object) const {
    return call(object.service, object.path, accessibleInterface, QStringLiteral("GetRole"), "u")
        .arguments()
        .constFirst()
        .toUInt();
}

QString AccessibleObjects::name(const AccessibleReference& object) const {
    return call(object.service, object.path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                "v", {accessibleInterface, QStringLiteral("Name")})
        .arguments()
        .constFirst()
        .value<QDBusVariant>()
        .variant()
        .toString();
}

QString AccessibleObjects::documentAttribute(const AccessibleReference& document, const QString& name) const {
    return call(document.service, document.path, QStringLiteral("org.a11y.atspi.Document"),
                QStringLiteral("GetAttributeValue"), "s", {name})
        .arguments()
        .constFirst()
        .toString();
}

QDBusMessage AccessibleObjects::call(const QString& service, const QString& path, const QString& interface,
                                     const QString& method, const char* signature,
                                     const QVariantList& arguments) const {
    const qint64 remaining = deadline_.remainingTime();
    if (remaining == 0)
        throw AccessibleCallError{AccessibleCallError::Kind::timedOut};
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = connection_.call(
        message, QDBus::Block, remaining < 0 ? -1 : static_cast<int>(qMin<qint64>(remaining, INT_MAX)));
    if (reply.type() == QDBusMessage::ErrorMessage)
        throw AccessibleCallError{kindOf(reply)};
    // Whatever else a program on the bus answers is read as a refusal, never parsed.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String(signature))
        throw AccessibleCallError{AccessibleCallError::Kind::failed};
    return reply;
}

} // namespace tarnwell
