// A process with one Wayland window whose app id is the first argument, shown until the process is ended: the
// window a test's compositor activates. Its title is "<app id> window"; each line read from the standard input
// becomes its title.
#include <QGuiApplication>
#include <QRasterWindow>
#include <QSocketNotifier>

#include <unistd.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "wayland");
    QGuiApplication application(argc, argv);
    const QString appId = application.arguments().value(1);
    QGuiApplication::setDesktopFileName(appId);
    QRasterWindow window;
    window.setTitle(appId + QStringLiteral(" window"));
    window.resize(320, 200);
    window.show();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t size = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (size <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, size);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1))
            window.setTitle(QString::fromUtf8(pending.left(end)));
    });
    return application.exec();
}
