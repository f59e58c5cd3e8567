#include "tests/desktops/FakeGnomeShell.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVirtualObject>
#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <functional>
#include <utility>

namespace tarnwell::testing {

namespace {

// Shell.WindowTracker, global.display and the other parts of GNOME Shell 43 that the extension reaches.
const QString shellStandIns = QStringLiteral(R"(
    var imports = {
        gi: {
            Gio: {
                DBus: {
                    session: {
                        emit_signal: function (destination, path, interfaceName, name, variant) {
                            shell.emitSignal(destination, path, interfaceName, name, variant);
                            return true;
                        },
                    },
                },
                BusNameWatcherFlags: { NONE: 0 },
                bus_watch_name_on_connection: function (connection, name, flags, appeared, vanished) {
                    if (connection !== imports.gi.Gio.DBus.session)
                        throw new Error('a name watched on another connection than the shell\'s');
                    return shell.watchName(name, appeared, vanished);
                },
                bus_unwatch_name: function (id) { shell.unwatchName(id); },
                DBusExportedObject: {
                    wrapJSObject: function (xml, object) {
                        var exported = shell.wrapJSObject(xml, object);
                        return {
                            export: function (connection, path) { exported.exportAt(path); },
                            unexport: function () { exported.unexport(); },
                        };
                    },
                },
            },
            GLib: { Variant: function (signature, values) { this.signature = signature; this.values = values; } },
            Shell: {
                WindowTracker: {
                    get_default: function () { return { get_window_app: function (window) { return window.app; } }; },
                },
            },
        },
    };
    var global = {
        display: {
            focus_window: null,
            handlers: {},
            nextHandler: 1,
            connect: function (name, handler) {
                this.handlers[this.nextHandler] = { name: name, handler: handler };
                return this.nextHandler++;
            },
            disconnect: function (id) { delete this.handlers[id]; },
        },
    };
    function focus(window) {
        global.display.focus_window = window;
        for (var id in global.display.handlers)
            if (global.display.handlers[id].name === 'notify::focus-window')
                global.display.handlers[id].handler(global.display, null);
    }
    function makeWindow(d) {
        var app = d.appId === '' ? null
            : { get_id: function () { return d.appId; }, is_window_backed: function () { return d.isWindowBacked; } };
        return {
            app: app,
            get_wm_class: function () { return d.wmClass === '' ? null : d.wmClass; },
            get_wm_class_instance: function () { return d.wmClassInstance === '' ? null : d.wmClassInstance; },
            get_pid: function () { return d.pid; },
            is_remote: function () { return d.isRemote; },
            get_title: function () { return d.title === '' ? null : d.title; },
            titleHandlers: {},
            connect: function (name, handler) {
                if (name !== 'notify::title')
                    throw new Error('the extension followed ' + name + ' of a window');
                this.titleHandlers[global.display.nextHandler] = handler;
                return global.display.nextHandler++;
            },
            disconnect: function (id) { delete this.titleHandlers[id]; },
            retitle: function (title) {
                d.title = title;
                for (var id in this.titleHandlers)
                    this.titleHandlers[id](this, null);
            },
        };
    }
    function retitleFocusWindow(title) { global.display.focus_window.retitle(title); })");

// The D-Bus type signature of each member of the interface XML, its out arguments for a method.
struct DeclaredInterface {
    // The name of the last <interface> element read; exports() and handleMessage compare against
    // it.
    QString name;
    // Maps each method to the concatenated types of its out arguments; out arguments of types s
    // and i give "si", and a method with none maps to an empty string.
    QHash<QString, QString> methods;
    // For signals every arg counts, because their args carry no direction="in".
    QHash<QString, QString> signalSignatures;
};

// Reads start elements only. Each arg belongs to the most recent method or signal, and args seen
// before any method or signal are skipped because members is still null.
DeclaredInterface readInterface(const QString& xml) {
    DeclaredInterface declared;
    QXmlStreamReader reader(xml);
    QHash<QString, QString>* members = nullptr;
    QString member;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto attributes = reader.attributes();
        if (reader.name() == QLatin1String("interface")) {
            declared.name = attributes.value(QLatin1String("name")).toString();
        } else if (reader.name() == QLatin1String("method") || reader.name() == QLatin1String("signal")) {
            members = reader.name() == QLatin1String("method") ? &declared.methods : &declared.signalSignatures;
            // The next line inserts the member with an empty signature, so a method or signal
            // without out args still counts as declared.
            member = attributes.value(QLatin1String("name")).toString();
            (*members)[member];
        } else if (reader.name() == QLatin1String("arg") && members &&
                   attributes.value(QLatin1String("direction")) != QLatin1String("in")) {
            (*members)[member] += attributes.value(QLatin1String("type")).toString();
        }
    }
    return declared;
}

// A JavaScript value as the basic D-Bus type that GLib would make of it; an invalid QVariant for a mismatch.
QVariant toDBus(const QJSValue& value, QChar type) {
    // Only these two basic types convert; any other type code gives an invalid QVariant, which
    // arguments() records.
    if (type == QLatin1Char('s') && value.isString())
        return value.toString();
    // A number counts as an int only when toInt keeps it unchanged: 3 passes, but 3.5 fails
    // because toInt gives 3.
    if (type == QLatin1Char('i') && value.isNumber() && value.toNumber() == value.toInt())
        return value.toInt();
    return {};
}

} // namespace

// A method call handed to the extension's `<method>Async`, as GJS hands a Gio.DBusMethodInvocation: the extension
// answers it with a value or a D-Bus error, once.
class FakeGnomeShell::Invocation : public QObject {
    Q_OBJECT

public:
    // `reply` makes the reply's arguments of the value the extension returns, or records why it cannot.
    Invocation(QDBusMessage call, QDBusConnection bus,
               std::function<std::optional<QVariantList>(const QJSValue&)> reply, QStringList& errors, QObject* parent)
        : QObject(parent), call_(std::move(call)), bus_(std::move(bus)), reply_(std::move(reply)), errors_(errors) {}

    // The sender of the incoming call, which is what the extension gets from get_sender.
    Q_INVOKABLE QString get_sender() const { return call_.service(); }
    // A second answer skips reply_ entirely. reply_ gives none when the value does not match the
    // declared out types, after recording why, and then no reply is sent.
    Q_INVOKABLE void return_value(const QJSValue& variant) {
        if (const auto arguments = answering() ? reply_(variant) : std::nullopt)
            bus_.send(call_.createReply(*arguments));
    }
    Q_INVOKABLE void return_dbus_error(const QString& name, const QString& message) {
        if (answering())
            bus_.send(call_.createErrorReply(name, message));
    }

private:
    // Returns true only the first time; each later attempt is recorded in errors_ and sends
    // nothing.
    bool answering() {
        if (answered_)
            errors_.append(QStringLiteral("%1 answered twice").arg(call_.member()));
        return !std::exchange(answered_, true);
    }

    QDBusMessage call_;
    QDBusConnection bus_;
    std::function<std::optional<QVariantList>(const QJSValue&)> reply_;
    // Refers to the shell's scriptErrors, which the shell passes in.
    QStringList& errors_;
    bool answered_ = false;
};

// An object the extension exported: method calls go to the extension's object, its signals go out on the bus.
class FakeGnomeShell::ExportedObject : public QDBusVirtualObject {
    Q_OBJECT

public:
    // The XML is parsed once here and also kept verbatim for introspection.
    ExportedObject(const QString& xml, QJSValue object, QJSEngine& engine, QDBusConnection bus, QStringList& errors)
        : xml_(xml), declared_(readInterface(xml)), object_(std::move(object)), engine_(engine), bus_(std::move(bus)),
          errors_(errors) {}
    // Unregisters the path, so the bus does not keep this object registered after it is destroyed.
    ~ExportedObject() override { unexport(); }

    // Registers this object as the virtual object for the path.
    Q_INVOKABLE void exportAt(const QString& path) {
        path_ = path;
        bus_.registerVirtualObject(path, this);
    }
    // Does nothing when not exported, so the destructor can call it after the script already has.
    Q_INVOKABLE void unexport() {
        if (!path_.isEmpty())
            bus_.unregisterObject(path_);
        path_.clear();
    }

    // Matches only while exported, and only on the exact path and the interface name read from the
    // XML.
    bool exports(const QString& path, const QString& interface) const {
        return !path_.isEmpty() && path == path_ && interface == declared_.name;
    }

    // As GDBus sends it: to the destination alone, or to every client that listens when there is none.
    void emitSignal(const QJSValue& destination, const QString& name, const QJSValue& variant) {
        // A declared signal whose value has the wrong type records two errors: packed's own, then
        // the one below.
        const auto arguments = declared_.signalSignatures.contains(name)
                                   ? packed(declared_.signalSignatures.value(name), variant)
                                   : std::nullopt;
        if (!arguments) {
            errors_.append(QStringLiteral("signal %1 is not declared as sent").arg(name));
            return;
        }
        // A string destination gives a targeted signal; null, or any other non-string, broadcasts
        // the signal.
        auto signal = destination.isString()
                          ? QDBusMessage::createTargetedSignal(destination.toString(), path_, declared_.name, name)
                          : QDBusMessage::createSignal(path_, declared_.name, name);
        signal.setArguments(*arguments);
        bus_.send(signal);
        roundTrip(bus_);
    }

    // Returns the whole XML, whatever path is asked about.
    QString introspect(const QString&) const override { return xml_; }

    // As GJS's wrapper calls the object's `<member>Async` (the extension has no method GJS would call first).
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Returning false leaves calls to other interfaces and to undeclared members unhandled by
        // this object.
        if (message.interface() != declared_.name || !declared_.methods.contains(message.member()))
            return false;
        // A call to Foo looks for FooAsync on the exported JavaScript object.
        const QJSValue method = object_.property(message.member() + QStringLiteral("Async"));
        if (!method.isCallable()) {
            errors_.append(QStringLiteral("no handler %1Async for %1").arg(message.member()));
            return false;
        }
        // Parented to this object, so the invocation outlives handleMessage and the script can
        // answer later. The lambda copies the method's out types.
        auto* invocation = new Invocation(
            message, connection,
            [this, outTypes = declared_.methods.value(message.member())](const QJSValue& variant) {
                return packed(outTypes, variant);
            },
            errors_, this);
        // Kept by this object: the engine frees nothing it owns when it goes.
        QJSEngine::setObjectOwnership(invocation, QJSEngine::CppOwnership);
        // The call's arguments arrive as one array, followed by the invocation wrapped as a
        // QObject whose Q_INVOKABLE methods the script calls.
        const QJSValue result = method.callWithInstance(
            object_, {engine_.toScriptValue(message.arguments()), engine_.newQObject(invocation)});
        // A throw in the handler is recorded, but the call still counts as handled.
        if (result.isError())
            errors_.append(result.toString());
        return true;
    }

private:
    // The arguments of a GLib.Variant of the tuple of `types`; none when it is of another type.
    std::optional<QVariantList> packed(const QString& types, const QJSValue& variant) {
        const QString signature = variant.property(QStringLiteral("signature")).toString();
        if (signature != QStringLiteral("(%1)").arg(types)) {
            errors_.append(QStringLiteral("a value of type %1 where (%2) is declared").arg(signature, types));
            return std::nullopt;
        }
        return arguments(types, variant.property(QStringLiteral("values")));
    }

    // Converts by position. A count mismatch is recorded, but the loop still walks the declared
    // types, so a missing value reads as undefined and fails toDBus, while extra values are
    // dropped.
    QVariantList arguments(const QString& types, const QJSValue& values) {
        QVariantList converted;
        const int count = values.property(QStringLiteral("length")).toInt();
        if (count != types.size())
            errors_.append(QStringLiteral("%1 values for the types %2").arg(count).arg(types));
        for (int index = 0; index < types.size(); ++index) {
            converted.append(toDBus(values.property(quint32(index)), types.at(index)));
            if (!converted.last().isValid())
                errors_.append(QStringLiteral("value %1 is not of type %2")
                                   .arg(values.property(quint32(index)).toString(), types.at(index)));
        }
        return converted;
    }

    QString xml_;
    DeclaredInterface declared_;
    QJSValue object_;
    QJSEngine& engine_;
    QDBusConnection bus_;
    QStringList& errors_;
    QString path_;
};

FakeGnomeShell::FakeGnomeShell() : peer_(QStringLiteral("fake-gnome-shell")) {
    peer_.bus().registerService(QStringLiteral("org.gnome.Shell"));
    // Keeps the engine from deleting this object, which is wrapped on the next line.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    engine_.globalObject().setProperty(QStringLiteral("shell"), engine_.newQObject(this));
    check(engine_.evaluate(shellStandIns));
    const QString path = QStringLiteral(TARNWELL_GNOME_EXTENSION_DIR "/extension.js");
    QFile file(path);
    // A missing file is recorded, and evaluation goes on with empty text.
    if (!file.open(QIODevice::ReadOnly))
        scriptErrors.append(QStringLiteral("cannot read ") + path);
    check(engine_.evaluate(QString::fromUtf8(file.readAll()), path));
    // enable and disable are later called on the object that init returns.
    extension_ = engine_.globalObject().property(QStringLiteral("init")).call();
    check(extension_);
}

FakeGnomeShell::~FakeGnomeShell() = default;

void FakeGnomeShell::enableExtension() {
    // Uses the init result as `this`.
    check(extension_.property(QStringLiteral("enable")).callWithInstance(extension_));
}

void FakeGnomeShell::disableExtension() {
    // Uses the init result as `this`, as enableExtension does.
    check(extension_.property(QStringLiteral("disable")).callWithInstance(extension_));
}

void FakeGnomeShell::focus(const std::optional<ShellWindow>& window) {
    check(engine_.globalObject().property(QStringLiteral("focus")).call({windowValue(window)}));
}

void FakeGnomeShell::retitleFocusWindow(const QString& title) {
    check(engine_.globalObject().property(QStringLiteral("retitleFocusWindow")).call({title}));
}

void FakeGnomeShell::emitSignal(const QJSValue& destination, const QString& path, const QString& interface,
                                const QString& name, const QJSValue& variant) {
    const auto exported =
        std::ranges::find_if(exported_, [&](const auto& object) { return object->exports(path, interface); });
    if (exported == exported_.end()) {
        scriptErrors.append(QStringLiteral("signal %1 of %2 at %3, which is not exported").arg(name, interface, path));
        return;
    }
    (*exported)->emitSignal(destination, name, variant);
}

int FakeGnomeShell::watchName(const QString& name, const QJSValue& appeared, const QJSValue& vanished) {
    const int id = nextWatch_++;
    // Each watch is held by unique_ptr, so its QDBusServiceWatcher keeps its address while the map
    // changes.
    auto& watch = *watches_.emplace(id, std::make_unique<NameWatch>()).first->second;
    watch.name = name;
    watch.appeared = appeared;
    watch.vanished = vanished;
    watch.watcher.setConnection(peer_.bus());
    watch.watcher.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    watch.watcher.addWatchedService(name);
    // The lambda captures the id rather than the watch, so a change that arrives after unwatchName
    // finds nothing and is ignored.
    connect(&watch.watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this, id](const QString&, const QString&, const QString& owner) { ownerChanged(id, owner, false); });
    // As GIO: the first report comes from the event loop, once the bus has said who owns the name. Qt may hand over
    // a change of owner before that answer: the change is the newer news then.
    auto* initialOwner =
        new QDBusPendingCallWatcher(peer_.bus().interface()->asyncCall(QStringLiteral("GetNameOwner"), name), this);
    // The pending-call watcher deletes itself later. An error reply, as when the name has no
    // owner, counts as no owner.
    connect(initialOwner, &QDBusPendingCallWatcher::finished, this, [this, id, initialOwner] {
        initialOwner->deleteLater();
        const QDBusPendingReply<QString> reply = *initialOwner;
        ownerChanged(id, reply.isError() ? QString() : reply.value(), true);
    });
    return id;
}

void FakeGnomeShell::unwatchName(int id) {
    // Erasing destroys the service watcher, which stops owner changes; a pending initial lookup
    // still finishes but finds no watch.
    if (watches_.erase(id) == 0)
        scriptErrors.append(QStringLiteral("unwatched name watch %1, which is not watching").arg(id));
}

// reported stays none until the first report. The initial lookup is dropped once a change was
// reported, and a repeat of the reported owner is dropped. For example, none then initial ""
// reports vanished; "" then ":1.5" reports appeared; ":1.5" then ":1.7" reports vanished, then
// appeared.
void FakeGnomeShell::ownerChanged(int id, const QString& owner, bool isInitialOwner) {
    const auto found = watches_.find(id);
    if (found == watches_.end())
        return;
    NameWatch& watch = *found->second;
    if ((isInitialOwner && watch.reported) || watch.reported == owner)
        return;
    const QJSValue connection = engine_.globalObject()
                                    .property(QStringLiteral("imports"))
                                    .property(QStringLiteral("gi"))
                                    .property(QStringLiteral("Gio"))
                                    .property(QStringLiteral("DBus"))
                                    .property(QStringLiteral("session"));
    // GIO reports a new owner that replaced another as the name vanishing, then appearing.
    if (!watch.reported.value_or(QString()).isEmpty() && !owner.isEmpty())
        check(watch.vanished.call({connection, watch.name}));
    // Set before the callback runs, so a report the callback causes compares against the new
    // owner.
    watch.reported = owner;
    check(owner.isEmpty() ? watch.vanished.call({connection, watch.name})
                          : watch.appeared.call({connection, watch.name, owner}));
}

// Owned by exported_ for the shell's lifetime and handed to the script, which calls exportAt and
// unexport on it.
QObject* FakeGnomeShell::wrapJSObject(const QString& interfaceXml, const QJSValue& object) {
    exported_.push_back(std::make_unique<ExportedObject>(interfaceXml, object, engine_, peer_.bus(), scriptErrors));
    QJSEngine::setObjectOwnership(exported_.back().get(), QJSEngine::CppOwnership);
    return exported_.back().get();
}

// Records a script error with the line number the error carries, instead of throwing.
void FakeGnomeShell::check(const QJSValue& result) {
    if (result.isError())
        scriptErrors.append(QStringLiteral("line %1: %2")
                                .arg(result.property(QStringLiteral("lineNumber")).toString(), result.toString()));
}

QJSValue FakeGnomeShell::windowValue(const std::optional<ShellWindow>& window) {
    if (!window)
        return QJSValue(QJSValue::NullValue);
    QJSValue description = engine_.newObject();
    description.setProperty(QStringLiteral("appId"), window->appId);
    description.setProperty(QStringLiteral("isWindowBacked"), window->isWindowBacked);
    description.setProperty(QStringLiteral("wmClass"), window->wmClass);
    description.setProperty(QStringLiteral("wmClassInstance"), window->wmClassInstance);
    description.setProperty(QStringLiteral("pid"), window->pid);
    description.setProperty(QStringLiteral("isRemote"), window->isRemote);
    description.setProperty(QStringLiteral("title"), window->title);
    return engine_.globalObject().property(QStringLiteral("makeWindow")).call({description});
}

} // namespace tarnwell::testing

#include "FakeGnomeShell.moc"
