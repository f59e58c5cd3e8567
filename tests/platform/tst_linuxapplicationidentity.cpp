#include "platform/x11/X11Workspace.h"
#include "tests/platform/InstalledApplications.h"
#include "tests/platform/X11TestWindow.h"

#include <QFileInfo>
#include <QTest>

Q_DECLARE_METATYPE(tarnwell::testing::X11TestWindow::Properties)

using namespace tarnwell;
using tarnwell::testing::InstalledApplications;
using tarnwell::testing::X11TestWindow;

namespace {

// A browser with web apps of its own (a Chromium web app's window has the instance crx_<app id> and the browser's
// class), a player packaged under an id the player's vendor does not use, and a launcher of the test's own program.
void installApplications(InstalledApplications& applications) {
    applications.install(QStringLiteral("google-chrome.desktop"),
                         "[Desktop Entry]\nType=Application\nName=Google Chrome\n"
                         "Exec=/usr/bin/google-chrome-stable %U\n");
    applications.install(QStringLiteral("chrome-fmgjjmmmlfnkbppncabfkddbjimcfncm-Default.desktop"),
                         "[Desktop Entry]\nType=Application\nName=Gmail\n"
                         "Exec=/opt/google/chrome/google-chrome --profile-directory=Default "
                         "--app-id=fmgjjmmmlfnkbppncabfkddbjimcfncm\n"
                         "StartupWMClass=crx_fmgjjmmmlfnkbppncabfkddbjimcfncm\n");
    applications.install(QStringLiteral("spotify_spotify.desktop"),
                         "[Desktop Entry]\nType=Application\nName=Spotify\nStartupWMClass=spotify\n"
                         "Exec=env BAMF_DESKTOP_FILE_HINT=spotify_spotify.desktop /snap/bin/spotify %U\n");
    applications.install(QStringLiteral("work-profile.desktop"),
                         "[Desktop Entry]\nType=Application\nName=Work Profile\nExec=\"" +
                             QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().toUtf8() +
                             "\" --profile-directory=Work\n");
}

X11TestWindow::Properties windowOf(const QByteArray& instance, const QByteArray& windowClass, bool withPid = false) {
    return {instance, windowClass, {}, withPid, "Inbox"};
}

} // namespace

class TestLinuxApplicationIdentity : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QTRY_VERIFY_WITH_TIMEOUT(X11TestWindow::windowManagerIsRunning(), 5000); }

    void identifiesTheApplicationOfTheActiveWindow_data() {
        QTest::addColumn<X11TestWindow::Properties>("window");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("identifier");

        QTest::newRow("web app with a desktop entry of its own")
            << windowOf("crx_fmgjjmmmlfnkbppncabfkddbjimcfncm", "Google-chrome") << "Gmail"
            << "chrome-fmgjjmmmlfnkbppncabfkddbjimcfncm-Default";
        QTest::newRow("the browser beside its web apps")
            << windowOf("google-chrome", "Google-chrome") << "Google Chrome"
            << "com.google.Chrome";
        QTest::newRow("web app without a desktop entry is the browser")
            << windowOf("crx_aghbiahbpaijignceidepookljebhfak", "Google-chrome") << "Google Chrome"
            << "com.google.Chrome";
        // The browsers' Linux builds of their other channels, without desktop entries.
        QTest::newRow("Chrome's beta channel") << windowOf("google-chrome-beta", "Google-chrome-beta")
                                               << "Google Chrome" << "com.google.Chrome";
        QTest::newRow("Chrome's unstable channel") << windowOf("google-chrome-unstable", "Google-chrome-unstable")
                                                   << "Google Chrome Canary" << "com.google.Chrome.canary";
        QTest::newRow("Edge's dev channel") << windowOf("microsoft-edge-dev", "Microsoft-edge-dev")
                                            << "Microsoft Edge" << "com.microsoft.edgemac";
        QTest::newRow("Vivaldi's snapshots") << windowOf("vivaldi-snapshot", "Vivaldi-snapshot") << "Vivaldi"
                                             << "com.vivaldi.Vivaldi";
        QTest::newRow("Brave's nightly channel") << windowOf("brave-browser-nightly", "Brave-browser-nightly")
                                                 << "Brave Browser" << "com.brave.Browser";
        QTest::newRow("player whose entry has an id of its own") << windowOf("spotify", "Spotify") << "Spotify"
                                                                 << "com.spotify.client";
        // Only the program links the window to that entry; the browser's class says more.
        QTest::newRow("launcher of the same program is not the browser's entry")
            << windowOf("brave-browser", "Brave-browser", true) << "Brave Browser"
            << "com.brave.Browser";
        QTest::newRow("launcher of the same program, nothing else known")
            << windowOf("worker", "Worker", true) << "Work Profile"
            << "work-profile";
    }

    void identifiesTheApplicationOfTheActiveWindow() {
        QFETCH(X11TestWindow::Properties, window);
        QFETCH(QString, name);
        QFETCH(QString, identifier);
        InstalledApplications applications;
        installApplications(applications);
        X11TestWindow previous(windowOf("previous", "Previous"));
        QVERIFY(previous.activate());
        NotificationCenter center;
        QList<RunningApplication> activations;
        center.addObserver(WorkspaceNotification::didActivateApplication, [&](const Notification& notification) {
            activations.append(
                notification.userInfo.value(WorkspaceNotification::applicationKey).value<RunningApplication>());
        });
        X11Workspace workspace(center);

        X11TestWindow testWindow(window);
        QVERIFY(testWindow.activate());

        QTRY_COMPARE(activations.size(), 1);
        QCOMPARE(activations.first().localizedName.value_or(QString()), name);
        QCOMPARE(activations.first().bundleIdentifier.value_or(QString()), identifier);
    }
};

QTEST_GUILESS_MAIN(TestLinuxApplicationIdentity)
#include "tst_linuxapplicationidentity.moc"
