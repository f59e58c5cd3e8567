#include "tests/platform/X11WindowProcess.h"

#include "platform/x11/X11Connection.h"

#include <QTest>

#include <cstring>

namespace tarnwell::testing {

X11WindowProcess::X11WindowProcess(const QByteArray& instance, const QByteArray& windowClass) {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(TARNWELL_X11_WINDOW_OWNER),
                   {QString::fromLatin1(instance), QString::fromLatin1(windowClass)});
    QByteArray line;
    if (readLine(line))
        window_ = line.trimmed().toUInt();
}

X11WindowProcess::~X11WindowProcess() {
    quit();
}

bool X11WindowProcess::closeWindow() {
    process_.write("close\n");
    QByteArray line;
    return readLine(line) && line.trimmed() == "closed" && waitUntilUnlisted();
}

bool X11WindowProcess::quit() {
    if (process_.state() == QProcess::NotRunning)
        return true;
    process_.closeWriteChannel();
    return process_.waitForFinished(5000) && waitUntilUnlisted();
}

bool X11WindowProcess::waitUntilUnlisted() const {
    const auto connection = X11Connection::open();
    // The display itself has gone, and with it every window.
    if (!connection)
        return true;
    const xcb_atom_t clientList = connection->atom("_NET_CLIENT_LIST");
    return QTest::qWaitFor([&] {
        const QByteArray listed = connection->property(connection->root(), clientList, XCB_ATOM_WINDOW);
        for (qsizetype offset = 0; offset + qsizetype(sizeof(xcb_window_t)) <= listed.size();
             offset += sizeof(xcb_window_t)) {
            xcb_window_t window;
            std::memcpy(&window, listed.constData() + offset, sizeof window);
            if (window == window_)
                return false;
        }
        return true;
    });
}

bool X11WindowProcess::readLine(QByteArray& line) {
    while (!process_.canReadLine())
        if (!process_.waitForReadyRead(5000))
            return false;
    line = process_.readLine();
    return true;
}

} // namespace tarnwell::testing
