#include "platform/crash/EnvelopeSender.h"

#include "platform/crash/CrashEnvelope.h"

#include <QNetworkReply>

namespace tarnwell {

namespace {

// An intake that stops answering must not hold up the reports behind it for long.
constexpr int transferTimeoutMilliseconds = 30000;
// Only the status of the intake's reply counts; its body (an event id or a short message) is never read. A body
// beyond this ends the transfer there, so a broken intake cannot fill memory or hold the queue with one. The event is
// done with either way.
constexpr qint64 maximumReplyBytes = 4096;

// Drops the reply's body as it arrives and aborts the transfer once the body declares or reaches more than the cap.
void capReplyBody(QNetworkReply* reply) {
    // Qt reads no further ahead than this, so the abort comes before much more than the cap has arrived.
    reply->setReadBufferSize(64 * 1024);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply] {
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid() && declared.toLongLong() > maximumReplyBytes)
            reply->abort();
    });
    QObject::connect(reply, &QIODevice::readyRead, reply, [reply, received = qint64(0)]() mutable {
        received += reply->skip(reply->bytesAvailable());
        if (received > maximumReplyBytes)
            reply->abort();
    });
}

} // namespace

EnvelopeSender::EnvelopeSender(Dependencies dependencies)
    : dependencies_(std::move(dependencies)),
      authorization_(QByteArrayLiteral("Sentry sentry_version=7, sentry_client=tarnwell-desktop/" TARNWELL_VERSION
                                       ", sentry_key=") +
                     dependencies_.dsn.publicKey.toUtf8()) {}

void EnvelopeSender::enqueue(CrashEvent event) {
    if (dependencies_.capacity <= 0)
        return;
    while (std::ssize(queue_) >= dependencies_.capacity)
        queue_.pop_front();
    queue_.push_back(std::move(event));
    scheduleNext();
}

void EnvelopeSender::scheduleNext() {
    if (scheduled_ || sending_ || queue_.empty())
        return;
    scheduled_ = true;
    QMetaObject::invokeMethod(
        &manager_,
        [this] {
            scheduled_ = false;
            sendNext();
        },
        Qt::QueuedConnection);
}

void EnvelopeSender::sendNext() {
    if (sending_ || queue_.empty())
        return;
    const CrashEvent event = std::move(queue_.front());
    queue_.pop_front();

    QNetworkRequest request(dependencies_.dsn.envelopeURL);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-sentry-envelope"));
    request.setRawHeader("X-Sentry-Auth", authorization_);
    request.setTransferTimeout(transferTimeoutMilliseconds);
    // A redirect is not followed: it ends the request like any other status outside 200 to 299.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = manager_.post(request, crashEnvelope(event, dependencies_.dsn.text, dependencies_.now()));
    sending_ = true;
    capReplyBody(reply);
    // Whatever the outcome, the event is done with: delivered, or dropped.
    QObject::connect(reply, &QNetworkReply::finished, &manager_, [this, reply] {
        reply->deleteLater();
        sending_ = false;
        scheduleNext();
    });
}

} // namespace tarnwell
