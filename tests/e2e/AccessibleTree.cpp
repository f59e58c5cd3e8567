/*
 * Reads the AT-SPI tree of the accessibility bus through its own named connection, every query a
 * blocking call. find walks the registry root's children, keeps the application objects whose Name
 * equals the one asked for, and searches each depth-first below it until a match. Item holds a
 * service, path, Name and Description, fetched as properties when the item is made. The per-item
 * queries return a neutral value, an empty rect, false, 0, an empty string or -1, when the answer
 * is not a reply or has no arguments.
 */
#include "tests/e2e/AccessibleTree.h"

#include "platform/atspi/AccessibilityBus.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace tarnwell::testing {

namespace {

const QString connectionName = QStringLiteral("tarnwell-test-accessibility");
const QString registry = QStringLiteral("org.a11y.atspi.Registry");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
// Qt's trees are a dozen levels deep at most; a cycle in a broken tree must not hang the test.
constexpr int maximumDepth = 64;

} // namespace

AccessibleTree::AccessibleTree()
    : connection_(QDBusConnection::connectToBus(AccessibilityBus::address(std::chrono::seconds(25)), connectionName)) {}

AccessibleTree::~AccessibleTree() {
    QDBusConnection::disconnectFromBus(connectionName);
}

// Applications sharing a name are tried in registry order; the next one is searched only when the
// one before has no match.
std::optional<AccessibleTree::Item> AccessibleTree::find(const QString& application,
                                                         const std::function<bool(const Item&)>& matches) const {
    // The registry's desktop holds one application object per program.
    for (const auto& [service, path] : children(registry, rootPath)) {
        const Item program = item(service, path);
        if (program.name != application)
            continue;
        if (std::optional<Item> found = findBelow(program, matches, 0))
            return found;
    }
    return std::nullopt;
}

std::optional<AccessibleTree::Item> AccessibleTree::findNamed(const QString& application, const QString& name) const {
    return find(application, [&name](const Item& candidate) { return candidate.name == name; });
}

QRect AccessibleTree::extents(const Item& item) const {
    // The coordinate type is sent as a uint, as GetExtents expects.
    constexpr uint screenCoordinates = 0; // ATSPI_COORD_TYPE_SCREEN
    const QDBusMessage reply = call(item.service, item.path, QStringLiteral("org.a11y.atspi.Component"),
                                    QStringLiteral("GetExtents"), {QVariant::fromValue(screenCoordinates)});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // The extents come as a structure of four ints in x, y, width, height order.
    const QDBusArgument bounds = reply.arguments().constFirst().value<QDBusArgument>();
    int x = 0, y = 0, width = 0, height = 0;
    bounds.beginStructure();
    bounds >> x >> y >> width >> height;
    bounds.endStructure();
    return QRect(x, y, width, height);
}

bool AccessibleTree::hasState(const Item& item, State state) const {
    const QDBusMessage reply = call(item.service, item.path, accessibleInterface, QStringLiteral("GetState"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // Two 32-bit words of state bits.
    const QList<uint> words = qdbus_cast<QList<uint>>(reply.arguments().constFirst());
    // Bit n lies in word n / 32 at position n % 32: bit 33 is bit 1 of word 1; a bit beyond the
    // words sent reads as false.
    const auto bit = static_cast<unsigned>(state);
    return words.size() > qsizetype(bit / 32) && ((words[bit / 32] >> (bit % 32)) & 1u) != 0;
}

unsigned AccessibleTree::role(const Item& item) const {
    const QDBusMessage reply = call(item.service, item.path, accessibleInterface, QStringLiteral("GetRole"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return 0;
    return reply.arguments().constFirst().toUInt();
}

QString AccessibleTree::text(const Item& item) const {
    // Offsets 0 to -1 ask for the whole text.
    const QDBusMessage reply =
        call(item.service, item.path, QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetText"), {0, -1});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst().toString();
}

// Returns the raw reply, errors included, and waits at most deadline milliseconds instead of the
// connection's default timeout.
QDBusMessage AccessibleTree::callText(const Item& item, const QString& method, const QVariantList& arguments,
                                      int deadline) const {
    QDBusMessage message =
        QDBusMessage::createMethodCall(item.service, item.path, QStringLiteral("org.a11y.atspi.Text"), method);
    message.setArguments(arguments);
    return connection_.call(message, QDBus::Block, deadline);
}

// -1 on failure, the same value the event log keeps for a source in no parent's list.
int AccessibleTree::indexInParent(const Item& item) const {
    const QDBusMessage reply = call(item.service, item.path, accessibleInterface, QStringLiteral("GetIndexInParent"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return -1;
    return reply.arguments().constFirst().toInt();
}

QDBusMessage AccessibleTree::call(const QString& service, const QString& path, const QString& interface,
                                  const QString& method, const QVariantList& arguments) const {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return connection_.call(message);
}

// Reads one Accessible property through org.freedesktop.DBus.Properties.Get; the value comes
// wrapped in a variant, and any failure gives an empty string.
QString AccessibleTree::property(const QString& service, const QString& path, const char* name) const {
    const QDBusMessage reply = call(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                    QStringLiteral("Get"), {accessibleInterface, QString::fromLatin1(name)});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toString();
}

// The reply is an array of (bus name, object path) structures, read one at a time into pairs.
QList<std::pair<QString, QString>> AccessibleTree::children(const QString& service, const QString& path) const {
    const QDBusMessage reply = call(service, path, accessibleInterface, QStringLiteral("GetChildren"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // An array of (bus name, object path) references.
    QList<std::pair<QString, QString>> found;
    const QDBusArgument references = reply.arguments().constFirst().value<QDBusArgument>();
    references.beginArray();
    while (!references.atEnd()) {
        QString childService;
        QDBusObjectPath childPath;
        references.beginStructure();
        references >> childService >> childPath;
        references.endStructure();
        found.append({childService, childPath.path()});
    }
    references.endArray();
    return found;
}

// Costs two property calls, Name and Description, for every item made, including every child find
// passes over.
AccessibleTree::Item AccessibleTree::item(const QString& service, const QString& path) const {
    return {service, path, property(service, path, "Name"), property(service, path, "Description")};
}

std::optional<AccessibleTree::Item>
AccessibleTree::findBelow(const Item& parent, const std::function<bool(const Item&)>& matches, int depth) const {
    // Children of the application are at depth 0, so levels 0 to 64 below it are searched and
    // anything deeper is never reached.
    if (depth > maximumDepth)
        return std::nullopt;
    for (const auto& [service, path] : children(parent.service, parent.path)) {
        const Item child = item(service, path);
        // A matching child is returned before its own children are examined; its siblings come
        // only after its whole subtree.
        if (matches(child))
            return child;
        if (std::optional<Item> found = findBelow(child, matches, depth + 1))
            return found;
    }
    return std::nullopt;
}

} // namespace tarnwell::testing
