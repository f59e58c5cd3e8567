#include "platform/gnome/GnomeDesktop.h"
#include "tests/desktops/DesktopPrograms.h"
#include "tests/desktops/HeadlessCompositor.h"
#include "tests/desktops/RecordedWarnings.h"
#include "tests/platform/BusPeer.h"
#include "tests/platform/InstalledApplications.h"

#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

// A bus daemon of the test's own in place of the system bus, which GNOME Shell needs to start (logind, polkit and
// the rest are simply absent from it).
class StandInSystemBus {
public:
    StandInSystemBus() {
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        daemon_.waitForReadyRead();
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~StandInSystemBus() {
        daemon_.terminate();
        daemon_.waitForFinished();
    }
    QString address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};

// Installs our extension for the user, as a package installs it for all users, and enables it.
void installExtension(const QString& home) {
    const QString target = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/gnome-shell/extensions/") +
                           GnomeShellWorkspace::extensionUuid;
    QVERIFY(QDir().mkpath(target));
    const QDir source(QStringLiteral(TARNWELL_GNOME_EXTENSION_DIR));
    for (const QString& file : source.entryList(QDir::Files))
        QVERIFY(QFile::copy(source.filePath(file), target + QLatin1Char('/') + file));
    const QString settings = home + QStringLiteral("/.config/glib-2.0/settings");
    QVERIFY(QDir().mkpath(settings));
    QFile keyfile(settings + QStringLiteral("/keyfile"));
    QVERIFY(keyfile.open(QIODevice::WriteOnly));
    keyfile.write("[org/gnome/shell]\nenabled-extensions=['" + GnomeShellWorkspace::extensionUuid.toUtf8() + "']\n");
}

// The extension's answer to a question about the focus asked on `bus`: "answered", or the error's name.
QString focusAnswer(const QDBusConnection& bus) {
    const QDBusMessage reply = bus.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Shell"), QStringLiteral("/com/tarnwell/Tarnwell/FocusReporter"),
        QStringLiteral("com.tarnwell.Tarnwell.FocusReporter"), QStringLiteral("GetFocus")));
    return reply.type() == QDBusMessage::ReplyMessage ? QStringLiteral("answered") : reply.errorName();
}

const QString refused = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");

} // namespace

// Our extension in the real GNOME Shell 43 and Mutter's idle monitor, headless. (Windows opened in the headless
// shell did not get the focus, so focus changes are tested against the stand-in shell only.)
class GnomeShellHeadlessTest : public QObject {
    Q_OBJECT

private slots:
    void runsTheExtensionAndMeasuresTheIdleTime() {
        InstalledApplications installed; // a private XDG_DATA_HOME, where the extension is installed
        StandInSystemBus systemBus;
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), systemBus.address());
        environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
        QElapsedTimer started;
        started.start();
        HeadlessCompositor shell(QStringLiteral("gnome-shell"),
                                 {QStringLiteral("--headless"), QStringLiteral("--wayland"), QStringLiteral("--no-x11"),
                                  QStringLiteral("--virtual-monitor"), QStringLiteral("1024x768"),
                                  QStringLiteral("--wayland-display"), QStringLiteral("tarnwell-shell")},
                                 QStringLiteral("tarnwell-shell"), environment,
                                 [](const QString& home) { installExtension(home); });
        // Until the program owns its bus name, the extension tells no one where the focus is.
        BusPeer otherProgram(QStringLiteral("other-program"));
        QTRY_VERIFY2_WITH_TIMEOUT(focusAnswer(otherProgram.bus()) == refused, shell.log().constData(), 60000);
        qInfo("GNOME Shell answered through the extension after %lld ms", started.elapsed());

        // The workspace takes the extension's answer as it is: a wrong signature would be a warning.
        RecordedWarnings log;
        NotificationCenter center;
        GnomeDesktop desktop(QDBusConnection::sessionBus(), center);
        // Nobody has touched the headless shell's input since it started.
        QTRY_VERIFY_WITH_TIMEOUT(
            desktop.eventSource().secondsSinceLastEventType(EventSourceState::hidSystemState, anyInputEventType) >= 1.0,
            20000);
        QCOMPARE(focusAnswer(QDBusConnection::sessionBus()), QStringLiteral("answered"));
        QCOMPARE(focusAnswer(otherProgram.bus()), refused);
        QCOMPARE(log.warnings, QStringList());
    }
};

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return runDesktopTest<GnomeShellHeadlessTest>(missingDesktopProgram(QStringLiteral("gnome-shell")), argc, argv);
}

#include "tst_gnomeshellheadless.moc"
