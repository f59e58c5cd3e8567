#include "tests/desktops/FakeGnomeShell.h"

#include <QDBusVirtualObject>
#include <QFile>
#include <QXmlStreamReader>

namespace tarnwell::testing {

namespace {

// Shell.WindowTracker, global.display and the other parts of GNOME Shell 43 that the extension reaches.
const QString shellStandIns = QStringLiteral(R"(
    var imports = {
        gi: {
            Gio: {
                DBus: { session: 'session' },
                DBusExportedObject: {
                    wrapJSObject: function (xml, object) {
                        var exported = shell.wrapJSObject(xml, object);
                        return {
                            export: function (connection, path) { exported.exportAt(path); },
                            unexport: function () { exported.unexport(); },
                            emit_signal: function (name, variant) { exported.emitSignal(name, variant); },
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
    QString name;
    QHash<QString, QString> methods;
    QHash<QString, QString> signalSignatures;
};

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
    if (type == QLatin1Char('s') && value.isString())
        return value.toString();
    if (type == QLatin1Char('i') && value.isNumber() && value.toNumber() == value.toInt())
        return value.toInt();
    return {};
}

} // namespace

// An object the extension exported: method calls go to the extension's object, signals go out on the bus.
class FakeGnomeShell::ExportedObject : public QDBusVirtualObject {
    Q_OBJECT

public:
    ExportedObject(const QString& xml, QJSValue object, QJSEngine& engine, QDBusConnection bus, QStringList& errors)
        : xml_(xml), declared_(readInterface(xml)), object_(std::move(object)), engine_(engine), bus_(std::move(bus)),
          errors_(errors) {}
    ~ExportedObject() override { unexport(); }

    Q_INVOKABLE void exportAt(const QString& path) {
        path_ = path;
        bus_.registerVirtualObject(path, this);
    }
    Q_INVOKABLE void unexport() {
        if (!path_.isEmpty())
            bus_.unregisterObject(path_);
        path_.clear();
    }
    Q_INVOKABLE void emitSignal(const QString& name, const QJSValue& variant) {
        const QString declared = QStringLiteral("(%1)").arg(declared_.signalSignatures.value(name));
        if (!declared_.signalSignatures.contains(name) ||
            variant.property(QStringLiteral("signature")).toString() != declared) {
            errors_.append(QStringLiteral("signal %1 sent as %2, declared %3")
                               .arg(name, variant.property(QStringLiteral("signature")).toString(), declared));
            return;
        }
        auto signal = QDBusMessage::createSignal(path_, declared_.name, name);
        signal.setArguments(
            arguments(declared_.signalSignatures.value(name), variant.property(QStringLiteral("values"))));
        bus_.send(signal);
        roundTrip(bus_);
    }

    QString introspect(const QString&) const override { return xml_; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != declared_.name || !declared_.methods.contains(message.member()))
            return false;
        const QString outTypes = declared_.methods.value(message.member());
        QJSValue result = object_.property(message.member()).callWithInstance(object_);
        if (result.isError()) {
            errors_.append(result.toString());
            return false;
        }
        // GJS takes an array for several out arguments, the value itself for one.
        if (outTypes.size() == 1) {
            QJSValue single = engine_.newArray(1);
            single.setProperty(0, result);
            result = single;
        }
        connection.send(message.createReply(arguments(outTypes, result)));
        return true;
    }

private:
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
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    engine_.globalObject().setProperty(QStringLiteral("shell"), engine_.newQObject(this));
    check(engine_.evaluate(shellStandIns));
    const QString path = QStringLiteral(TARNWELL_GNOME_EXTENSION_DIR "/extension.js");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        scriptErrors.append(QStringLiteral("cannot read ") + path);
    check(engine_.evaluate(QString::fromUtf8(file.readAll()), path));
    extension_ = engine_.globalObject().property(QStringLiteral("init")).call();
    check(extension_);
}

FakeGnomeShell::~FakeGnomeShell() = default;

void FakeGnomeShell::enableExtension() {
    check(extension_.property(QStringLiteral("enable")).callWithInstance(extension_));
}

void FakeGnomeShell::disableExtension() {
    check(extension_.property(QStringLiteral("disable")).callWithInstance(extension_));
}

void FakeGnomeShell::focus(const std::optional<ShellWindow>& window) {
    check(engine_.globalObject().property(QStringLiteral("focus")).call({windowValue(window)}));
}

void FakeGnomeShell::retitleFocusWindow(const QString& title) {
    check(engine_.globalObject().property(QStringLiteral("retitleFocusWindow")).call({title}));
}

QObject* FakeGnomeShell::wrapJSObject(const QString& interfaceXml, const QJSValue& object) {
    exported_.push_back(std::make_unique<ExportedObject>(interfaceXml, object, engine_, peer_.bus(), scriptErrors));
    QJSEngine::setObjectOwnership(exported_.back().get(), QJSEngine::CppOwnership);
    return exported_.back().get();
}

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
