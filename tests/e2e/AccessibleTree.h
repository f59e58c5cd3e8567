#pragma once

#include <QDBusConnection>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

namespace tarnwell::testing {

// The accessible objects that the programs of this session publish over AT-SPI, read the way a screen reader reads
// them: the accessibility bus is found through the session bus's org.a11y.Bus, and each program's objects are
// walked through org.a11y.atspi.Accessible from the registry's desktop. Asking for the bus starts it, so make this
// object before the program under test: Qt connects a program to that bus only when it is there.
// Every call blocks, which is safe because the objects live in other processes. Test thread only.
class AccessibleTree {
public:
    // AT-SPI's state bits (AtspiStateType) that the tests look at.
    enum class State : unsigned {
        enabled = 8,
        focused = 12,
        sensitive = 24,
        showing = 25,
    };

    // AT-SPI's roles (AtspiRole) of a password field and of a notification.
    static constexpr unsigned passwordTextRole = 40;
    static constexpr unsigned notificationRole = 101;

    // One accessible object, as it was when found.
    struct Item {
        QString service; // the program's unique name on the accessibility bus
        QString path;
        QString name;
        // Qt gives a text field its placeholder here.
        QString description;
    };

    AccessibleTree();
    ~AccessibleTree();
    AccessibleTree(const AccessibleTree&) = delete;
    AccessibleTree& operator=(const AccessibleTree&) = delete;

    // False when the session has no accessibility bus (at-spi2-core is not installed).
    bool isConnected() const { return connection_.isConnected(); }

    // The first object, depth first, of a program whose application object is named `application` that `matches`
    // accepts; none when there is none (yet).
    std::optional<Item> find(const QString& application, const std::function<bool(const Item&)>& matches) const;
    std::optional<Item> findNamed(const QString& application, const QString& name) const;

    // The object's bounds in screen coordinates; empty when it is gone.
    QRect extents(const Item& item) const;
    bool hasState(const Item& item, State state) const;
    // The object's AT-SPI role; 0 (invalid) when it is gone.
    unsigned role(const Item& item) const;
    // The object's text (its org.a11y.atspi.Text); empty when it has none or is gone.
    QString text(const Item& item) const;
    // Calls a method of the object's org.a11y.atspi.Text: its reply, or an error one when none came within `deadline`
    // milliseconds.
    QDBusMessage callText(const Item& item, const QString& method, const QVariantList& arguments, int deadline) const;
    // Where the object is in its parent's list of children; -1 when it is in none (or is gone).
    int indexInParent(const Item& item) const;
    // The object at the path of the program's unique name, as it is now.
    Item item(const QString& service, const QString& path) const;

private:
    QDBusMessage call(const QString& service, const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments = {}) const;
    QString property(const QString& service, const QString& path, const char* name) const;
    QList<std::pair<QString, QString>> children(const QString& service, const QString& path) const;
    std::optional<Item> findBelow(const Item& parent, const std::function<bool(const Item&)>& matches, int depth) const;

    QDBusConnection connection_;
};

} // namespace tarnwell::testing
