#include "platform/linux/DesktopSession.h"

#include <QTest>

using namespace tarnwell;

Q_DECLARE_METATYPE(DesktopSession)

// Which desktop's sources tracking listens to, from the session's environment.
class DesktopSessionTest : public QObject {
    Q_OBJECT

private slots:
    void chosenFromTheEnvironment_data() {
        QTest::addColumn<QString>("sessionType");
        QTest::addColumn<QString>("waylandDisplay");
        QTest::addColumn<QString>("currentDesktop");
        QTest::addColumn<DesktopSession>("session");

        QTest::newRow("X11 session") << "x11" << "" << "XFCE" << DesktopSession::x11;
        QTest::newRow("nothing said") << "" << "" << "" << DesktopSession::x11;
        // Xwayland's DISPLAY is set too in a Wayland session: it sees only the X11 programs.
        QTest::newRow("GNOME on Wayland") << "wayland" << "wayland-0" << "GNOME" << DesktopSession::gnome;
        QTest::newRow("Ubuntu's GNOME") << "wayland" << "wayland-0" << "ubuntu:GNOME" << DesktopSession::gnome;
        QTest::newRow("GNOME on X11") << "x11" << "" << "GNOME" << DesktopSession::x11;
        QTest::newRow("Plasma on Wayland") << "wayland" << "wayland-0" << "KDE" << DesktopSession::kde;
        QTest::newRow("Plasma on X11") << "x11" << "" << "KDE" << DesktopSession::x11;
        QTest::newRow("sway") << "wayland" << "wayland-1" << "sway" << DesktopSession::wlroots;
        QTest::newRow("a compositor started by hand") << "tty" << "wayland-1" << "" << DesktopSession::wlroots;
        QTest::newRow("a Wayland session without a display name") << "wayland" << "" << "" << DesktopSession::wlroots;
        // A desktop is named whole: "KDEConnect" is not KDE.
        QTest::newRow("a name that only starts like KDE") << "wayland" << "wayland-0" << "KDEConnect"
                                                           << DesktopSession::wlroots;
    }
    void chosenFromTheEnvironment() {
        QFETCH(QString, sessionType);
        QFETCH(QString, waylandDisplay);
        QFETCH(QString, currentDesktop);
        QFETCH(DesktopSession, session);
        QCOMPARE(desktopSession(sessionType, waylandDisplay, currentDesktop), session);
    }
};

QTEST_GUILESS_MAIN(DesktopSessionTest)
#include "tst_desktopsession.moc"
