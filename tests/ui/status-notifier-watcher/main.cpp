// A StatusNotifierWatcher with a host, as a desktop's shell or its extension provides them, in a process of its own on
// the session bus: it owns org.kde.StatusNotifierWatcher at /StatusNotifierWatcher, keeps the items that register and
// says when a host has registered. The test drives it with one command per line on the standard input and reads one
// line of answer each:
//   start <0|1>   takes the watcher's name, with a host registered at once (1) or not (0): "ok" or "failed"
//   host          a host registers with the watcher already there: "ok"
//   items         the bus names of the items that registered, separated by spaces
// It ends when its input closes. Out of the test's process, its answers never wait on the test's threads.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QObject>
#include <QSocketNotifier>
#include <QStringList>
#include <QTextStream>

#include <unistd.h>

namespace {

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

QString answer(StatusNotifierWatcherObject& watcher, const QString& command) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (command.startsWith(QLatin1String("start "))) {
        watcher.hostRegistered = command.endsWith(QLatin1Char('1'));
        const bool started =
            bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                               QDBusConnection::ExportScriptableContents | QDBusConnection::ExportAllProperties) &&
            bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
        return started ? QStringLiteral("ok") : QStringLiteral("failed");
    }
    if (command == QLatin1String("host")) {
        watcher.RegisterStatusNotifierHost(QStringLiteral("org.kde.StatusNotifierHost-test"));
        return QStringLiteral("ok");
    }
    if (command == QLatin1String("items"))
        return watcher.items.join(QLatin1Char(' '));
    return QStringLiteral("unknown command");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    StatusNotifierWatcherObject watcher;
    QTextStream input(stdin);
    QTextStream output(stdout);
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        QString command;
        if (!input.readLineInto(&command)) {
            QCoreApplication::quit();
            return;
        }
        output << answer(watcher, command.trimmed()) << Qt::endl;
    });
    return QCoreApplication::exec();
}

#include "main.moc"
