#include "platform/dbus/AccessibilitySwitch.h"

#include <QCoroTask>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace tarnwell;

namespace {

const QString launcherName = QStringLiteral("org.a11y.Bus");

// Where Debian and other distributions install at-spi2-core's launcher.
QString launcherProgram() {
    for (const char* path : {"/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher"}) {
        if (QFile::exists(QLatin1String(path)))
            return QLatin1String(path);
    }
    return {};
}

// A launcher whose switch cannot be written: the property is read-only, so setting it is refused.
class ReadOnlyStatus : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.Status")
    Q_PROPERTY(bool IsEnabled READ isEnabled)

public:
    bool isEnabled() const { return false; }
};

// A launcher that accepts the switch but whose settings store cannot save it (GNOME's dconf failing to commit): the
// switch reads on until the store's failure turns it back off, on the next turn of the event loop.
class UnsavedStatus : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.Status")
    Q_PROPERTY(bool IsEnabled READ isEnabled WRITE setEnabled)

public:
    bool isEnabled() const { return isEnabled_; }
    void setEnabled(bool enabled) {
        isEnabled_ = enabled;
        QTimer::singleShot(0, this, [this] { isEnabled_ = false; });
    }

private:
    bool isEnabled_ = false;
};

// A session bus of its own on which nothing can be started: a session where at-spi2-core is not installed.
class BusWithoutServices {
public:
    BusWithoutServices() {
        QFile config(dir_.filePath(QStringLiteral("session.conf")));
        if (!config.open(QIODevice::WriteOnly))
            qFatal("cannot write the bus configuration");
        // Only what a session bus needs: no service directories, so no name can be started on demand.
        config.write(QStringLiteral("<busconfig>\n"
                                    "  <type>session</type>\n"
                                    "  <listen>unix:dir=%1</listen>\n"
                                    "  <auth>EXTERNAL</auth>\n"
                                    "  <policy context=\"default\">\n"
                                    "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                    "    <allow eavesdrop=\"true\"/>\n"
                                    "    <allow own=\"*\"/>\n"
                                    "  </policy>\n"
                                    "</busconfig>\n")
                         .arg(dir_.path())
                         .toUtf8());
        config.close();
        daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config.fileName(),
                                                      QStringLiteral("--print-address"), QStringLiteral("--nofork")});
        if (!daemon_.waitForReadyRead(20000))
            qFatal("dbus-daemon did not start");
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }

    ~BusWithoutServices() {
        for (const QString& name : std::as_const(connections_))
            QDBusConnection::disconnectFromBus(name);
        daemon_.kill();
        daemon_.waitForFinished();
    }

    // A client connection of its own, closed with the bus.
    QDBusConnection connect(const QString& name) {
        connections_ << name;
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
    QStringList connections_;
};

} // namespace

// The switch against at-spi2-core's real launcher on the private session bus of dbus-run-session, and against
// sessions where it cannot work. The launcher keeps its settings in memory, never in the user's settings.
class AccessibilitySwitchTest : public QObject {
    Q_OBJECT

private slots:
    void switchesTheRealLauncherOn() {
        const QString program = launcherProgram();
        if (program.isEmpty())
            QSKIP("at-spi2-core is not installed (scripts/bootstrap installs it)");
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.isConnected());
        QVERIFY(!bus.interface()->isServiceRegistered(launcherName));

        QProcess launcher;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        environment.remove(QStringLiteral("DISPLAY"));
        launcher.setProcessEnvironment(environment);
        launcher.start(program, {});
        QVERIFY(launcher.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(bus.interface()->isServiceRegistered(launcherName), 20000);

        AccessibilitySwitch accessibility(bus);
        QCOMPARE(QCoro::waitFor(accessibility.isOn()), std::optional<bool>(false));
        QVERIFY(QCoro::waitFor(accessibility.switchOn()));
        QCOMPARE(QCoro::waitFor(accessibility.isOn()), std::optional<bool>(true));
        // Switching again, as a second press does, is taken too.
        QVERIFY(QCoro::waitFor(accessibility.switchOn()));

        launcher.terminate();
        QVERIFY(launcher.waitForFinished());
    }

    void unreachableSessions_data() {
        QTest::addColumn<QString>("session");
        QTest::newRow("at-spi2-core not installed") << QStringLiteral("bus without services");
        QTest::newRow("launcher refuses the switch") << QStringLiteral("read-only launcher");
        QTest::newRow("launcher accepts the switch but cannot save it") << QStringLiteral("unsaved launcher");
        QTest::newRow("no session bus") << QStringLiteral("no bus");
    }

    // Nothing to ask, a launcher that refuses, or one that cannot keep the switch: the read answers nothing (or
    // what the launcher said) and the switch fails.
    void unreachableSessions() {
        QFETCH(QString, session);
        BusWithoutServices busWithoutServices;
        ReadOnlyStatus readOnlyStatus;
        UnsavedStatus unsavedStatus;
        std::optional<bool> expectedRead;
        if (session != QLatin1String("bus without services") && session != QLatin1String("no bus")) {
            QDBusConnection launcher = busWithoutServices.connect(QStringLiteral("launcher"));
            QObject* status = session == QLatin1String("read-only launcher") ? static_cast<QObject*>(&readOnlyStatus)
                                                                             : &unsavedStatus;
            QVERIFY(
                launcher.registerObject(QStringLiteral("/org/a11y/bus"), status, QDBusConnection::ExportAllProperties));
            QVERIFY(launcher.registerService(launcherName));
            expectedRead = false;
        }
        QDBusConnection bus =
            session == QLatin1String("no bus")
                ? QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("no-bus"))
                : busWithoutServices.connect(QStringLiteral("client"));
        QCOMPARE(bus.isConnected(), session != QLatin1String("no bus"));

        AccessibilitySwitch accessibility(bus);
        QCOMPARE(QCoro::waitFor(accessibility.isOn()), expectedRead);
        QVERIFY(!QCoro::waitFor(accessibility.switchOn()));
        QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
    }
};

QTEST_GUILESS_MAIN(AccessibilitySwitchTest)
#include "tst_accessibilityswitch.moc"
