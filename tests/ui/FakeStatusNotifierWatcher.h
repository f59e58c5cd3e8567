#pragma once

#include <QCoreApplication>
#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QThread>

namespace tarnwell::testing {

// The watcher's side on the bus: org.kde.StatusNotifierWatcher at /StatusNotifierWatcher. Lives in the stand-in's
// thread.
class StatusNotifierWatcherObject final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered MEMBER hostRegistered)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems MEMBER items)
    Q_PROPERTY(int ProtocolVersion MEMBER protocolVersion)

public:
    bool hostRegistered = false;
    QStringList items;
    int protocolVersion = 0;

public slots:
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString& item) {
        items.append(item);
        emit StatusNotifierItemRegistered(item);
    }
    Q_SCRIPTABLE void RegisterStatusNotifierHost(const QString&) {
        hostRegistered = true;
        emit StatusNotifierHostRegistered();
    }

signals:
    Q_SCRIPTABLE void StatusNotifierItemRegistered(const QString& item);
    Q_SCRIPTABLE void StatusNotifierHostRegistered();
};

// A StatusNotifierWatcher with a host, as a desktop's shell or its extension provides them, on a connection of its
// own to the test's session bus: it owns org.kde.StatusNotifierWatcher, keeps the items that register and says when
// a host has registered. It answers from a thread of its own, since Qt asks the watcher with blocking calls from the
// test's thread. The methods are called from the test's thread.
class FakeStatusNotifierWatcher {
public:
    static inline const QString service = QStringLiteral("org.kde.StatusNotifierWatcher");

    FakeStatusNotifierWatcher()
        : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("status-notifier-watcher"))) {
        watcher_.moveToThread(&thread_);
        thread_.start();
    }
    ~FakeStatusNotifierWatcher() {
        bus_.unregisterService(service);
        // Back in the test's thread, where it is destroyed.
        run([&] {
            bus_.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
            watcher_.moveToThread(QCoreApplication::instance()->thread());
        });
        QDBusConnection::disconnectFromBus(bus_.name());
        thread_.quit();
        thread_.wait();
    }
    FakeStatusNotifierWatcher(const FakeStatusNotifierWatcher&) = delete;
    FakeStatusNotifierWatcher& operator=(const FakeStatusNotifierWatcher&) = delete;

    // Takes the watcher's name, with a host registered at once or not.
    bool start(bool withHost) {
        bool registered = false;
        run([&] {
            watcher_.hostRegistered = withHost;
            registered =
                bus_.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher_,
                                    QDBusConnection::ExportScriptableContents | QDBusConnection::ExportAllProperties);
        });
        return registered && bus_.registerService(service);
    }

    // A host registers with the watcher already there (an extension enabled later).
    void registerHost() {
        run([&] { watcher_.RegisterStatusNotifierHost(QStringLiteral("org.kde.StatusNotifierHost-test")); });
    }

    // The bus names of the items that registered.
    QStringList items() {
        QStringList items;
        run([&] { items = watcher_.items; });
        return items;
    }

private:
    template <typename Work>
    void run(Work work) {
        QMetaObject::invokeMethod(&watcher_, work, Qt::BlockingQueuedConnection);
    }

    QDBusConnection bus_;
    QThread thread_;
    StatusNotifierWatcherObject watcher_;
};

} // namespace tarnwell::testing
