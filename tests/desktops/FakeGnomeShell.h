#pragma once

#include "tests/platform/BusPeer.h"

#include <QDBusServiceWatcher>
#include <QJSEngine>
#include <QObject>

#include <map>
#include <memory>
#include <optional>

namespace tarnwell::testing {

// A window as GNOME Shell 43 shows it to an extension: the parts ours reads.
struct ShellWindow {
    QString appId;               // the app Shell.WindowTracker matched it to; none when empty
    bool isWindowBacked = false; // an app the shell made up for a window without a desktop file ("window:N")
    QString wmClass;
    QString wmClassInstance;
    int pid = 0;
    bool isRemote = false;
    QString title;
};

// GNOME Shell as far as our extension needs it, on a bus connection of its own that owns org.gnome.Shell. The
// shipped extension runs in a JavaScript engine with stand-ins for what it imports: a Gio exported object becomes an
// object on this connection whose methods the extension answers through an invocation, as GJS calls a method's
// `<name>Async`; the signals it emits on the shell's connection go out from here, to their destination alone, each
// as the extension's interface XML declares it; a bus name it watches is reported as GIO reports it; global.display's
// focus window is the one the test focuses; and Shell.WindowTracker gives each window its app. Mistakes in the
// extension show in `scriptErrors`.
class FakeGnomeShell : public QObject {
    Q_OBJECT

public:
    // Uncaught JavaScript errors and breaches of the declared interface.
    QStringList scriptErrors;

    // Loads the extension (init()) without enabling it.
    FakeGnomeShell();
    ~FakeGnomeShell() override;

    void enableExtension();
    void disableExtension();
    // Moves the focus to the window (none: to no window) and tells the extension, as the shell does.
    void focus(const std::optional<ShellWindow>& window);
    // The focused window takes another title and tells the extension, as the shell does.
    void retitleFocusWindow(const QString& title);

    // Called by the engine's Gio.DBusExportedObject.wrapJSObject.
    Q_INVOKABLE QObject* wrapJSObject(const QString& interfaceXml, const QJSValue& object);
    // Called by the engine's Gio.DBus.session.emit_signal; a destination that is not a string sends to everyone.
    Q_INVOKABLE void emitSignal(const QJSValue& destination, const QString& path, const QString& interface,
                                const QString& name, const QJSValue& variant);
    // Called by the engine's Gio.bus_watch_name_on_connection and Gio.bus_unwatch_name.
    Q_INVOKABLE int watchName(const QString& name, const QJSValue& appeared, const QJSValue& vanished);
    Q_INVOKABLE void unwatchName(int id);

private:
    class ExportedObject;
    class Invocation;
    struct NameWatch {
        QString name;
        QJSValue appeared;
        QJSValue vanished;
        QDBusServiceWatcher watcher;
        // The owner last reported, empty when reported vanished; none before the first report.
        std::optional<QString> reported;
    };
    void ownerChanged(int id, const QString& owner, bool isInitialOwner);
    void check(const QJSValue& result);
    QJSValue windowValue(const std::optional<ShellWindow>& window);

    BusPeer peer_;
    QJSEngine engine_;
    QJSValue extension_;
    std::vector<std::unique_ptr<ExportedObject>> exported_;
    std::map<int, std::unique_ptr<NameWatch>> watches_;
    int nextWatch_ = 1;
};

} // namespace tarnwell::testing
