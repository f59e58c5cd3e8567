#include "tests/support/FakeServiceProcess.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkReply>
#include <QRegularExpression>

namespace tarnwell::testing {

FakeServiceProcess::FakeServiceProcess() {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QCoreApplication::applicationDirPath() + QStringLiteral("/fake-service"),
                   {QStringLiteral("--port"), QStringLiteral("0")});
    // The first line names the port it chose.
    while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {
    }
    static const QRegularExpression listening(QStringLiteral("listening on http://127\\.0\\.0\\.1:([0-9]+)"));
    const QRegularExpressionMatch match = listening.match(QString::fromUtf8(process_.readLine()));
    if (match.hasMatch())
        port_ = match.captured(1).toInt();
}

FakeServiceProcess::~FakeServiceProcess() {
    process_.kill();
    process_.waitForFinished();
}

QUrl FakeServiceProcess::url(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path));
}

void FakeServiceProcess::scriptReply(const nlohmann::json& reply) {
    control("POST", QStringLiteral("/_control/replies"), QByteArray::fromStdString(reply.dump()));
}

void FakeServiceProcess::expireTokens() {
    control("POST", QStringLiteral("/_control/expire-tokens"));
}

nlohmann::json FakeServiceProcess::requests() {
    return nlohmann::json::parse(control("GET", QStringLiteral("/_control/requests")).toStdString());
}

QByteArray FakeServiceProcess::control(const QByteArray& method, const QString& path, const QByteArray& body) {
    QNetworkRequest request(url(path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply* reply = manager_.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray answer = reply->readAll();
    reply->deleteLater();
    return answer;
}

} // namespace tarnwell::testing
