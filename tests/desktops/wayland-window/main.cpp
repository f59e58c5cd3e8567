// A process with one Wayland window whose app id is the first argument, shown until the process is ended: the
// window a test's compositor activates.
#include <QGuiApplication>
#include <QRasterWindow>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "wayland");
    QGuiApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(application.arguments().value(1));
    QRasterWindow window;
    window.resize(320, 200);
    window.show();
    return application.exec();
}
