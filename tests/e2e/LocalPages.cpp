/*
 * Serves tiny HTML pages on loopback. The constructor listens on a free port and connects each
 * accepted socket to serve. serve answers one request line with a page whose title and body are
 * the requested name, then closes the connection.
 */
#include "tests/e2e/LocalPages.h"

#include <QTcpSocket>
#include <QUrl>

namespace tarnwell::testing {

LocalPages::LocalPages() {
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
        // One newConnection signal can stand for several connections, so the loop takes every
        // pending one.
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
            // The socket deletes itself once the peer disconnects, so nothing else has to own it.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    server_.listen(QHostAddress::LocalHost);
}

QString LocalPages::url(const QString& host, const QString& name) const {
    // Percent-encoding keeps spaces and slashes inside one path segment, e.g. "a b" becomes
    // "a%20b".
    const QString path = QString::fromLatin1(QUrl::toPercentEncoding(name));
    return QStringLiteral("http://%1:%2/%3").arg(host).arg(port()).arg(path);
}

void LocalPages::serve(QTcpSocket* socket) {
    // Until a whole request line has arrived, nothing is answered; the next readyRead calls serve
    // again.
    if (!socket->canReadLine())
        return;
    // "GET /<name> HTTP/1.1": the rest of the request does not matter.
    const QList<QByteArray> requestLine = socket->readLine().split(' ');
    socket->readAll();
    // mid(1) drops the leading '/'; a request line without a path gives an empty name.
    const QString path = requestLine.size() > 1 ? QUrl::fromPercentEncoding(requestLine[1].mid(1)) : QString();
    // Escaping keeps a name such as "<b>" as text instead of markup.
    const QByteArray name = path.toHtmlEscaped().toUtf8();
    const QByteArray page =
        "<!DOCTYPE html><html><head><title>" + name + "</title></head><body><p>" + name + "</p></body></html>";
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n"
                  "Content-Length: " +
                  QByteArray::number(page.size()) + "\r\n\r\n" + page);
    socket->disconnectFromHost();
}

} // namespace tarnwell::testing
