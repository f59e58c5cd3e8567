#pragma once

#include <QTcpServer>

namespace tarnwell::testing {

// Tiny web pages served on a free loopback port, for a real browser to show: a request for "/<name>" gets a page
// titled <name> (percent-decoded), whichever host name the browser used (127.0.0.1 or localhost reach the same
// server). Test thread;
// pages are served while the event loop runs.
class LocalPages {
public:
    LocalPages();

    quint16 port() const { return server_.serverPort(); }
    // The page's address on the given loopback host name, as the browser has it.
    QString url(const QString& host, const QString& name) const;

private:
    void serve(QTcpSocket* socket);

    QTcpServer server_;
};

} // namespace tarnwell::testing
