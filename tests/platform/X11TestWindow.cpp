#include "tests/platform/X11TestWindow.h"

#include <QCoreApplication>
#include <QProcess>

namespace tarnwell::testing {

bool runXdotool(const QStringList& arguments) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    if (!xdotool.waitForFinished(5000)) {
        xdotool.kill();
        xdotool.waitForFinished();
        return false;
    }
    return xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

X11TestWindow::X11TestWindow(const Properties& properties) : connection_(X11Connection::open()) {
    window_ = xcb_generate_id(connection_->get());
    xcb_create_window(connection_->get(), XCB_COPY_FROM_PARENT, window_, connection_->root(), 0, 0, 200, 150, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    if (!properties.instance.isEmpty() || !properties.windowClass.isEmpty())
        setProperty("WM_CLASS", "STRING", properties.instance + '\0' + properties.windowClass + '\0');
    if (!properties.applicationId.isEmpty())
        setProperty("_GTK_APPLICATION_ID", "UTF8_STRING", properties.applicationId);
    if (properties.withPid) {
        const auto pid = static_cast<uint32_t>(QCoreApplication::applicationPid());
        setProperty("_NET_WM_PID", "CARDINAL", QByteArray(reinterpret_cast<const char*>(&pid), sizeof pid), 32);
    }
    setProperty("WM_NAME", "STRING", properties.title);
    setProperty("_NET_WM_NAME", "UTF8_STRING", properties.title);
    xcb_flush(connection_->get());
    runXdotool({QStringLiteral("windowmap"), QStringLiteral("--sync"), QString::number(window_)});
}

bool X11TestWindow::activate() const {
    return runXdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window_)});
}

void X11TestWindow::announceActiveWindow(xcb_window_t window) {
    const auto connection = X11Connection::open();
    xcb_change_property(connection->get(), XCB_PROP_MODE_REPLACE, connection->root(),
                        connection->atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1, &window);
    xcb_flush(connection->get());
}

bool X11TestWindow::windowManagerIsRunning() {
    const auto connection = X11Connection::open();
    return connection &&
           !connection->property(connection->root(), connection->atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW)
                .isEmpty();
}

void X11TestWindow::setProperty(const char* name, const char* type, const QByteArray& value, uint8_t format) {
    xcb_change_property(connection_->get(), XCB_PROP_MODE_REPLACE, window_, connection_->atom(name),
                        connection_->atom(type), format, static_cast<uint32_t>(value.size() / (format / 8)),
                        value.constData());
}

} // namespace tarnwell::testing
