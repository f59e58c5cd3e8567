#include "tests/support/FakeServiceProcess.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTest>

#include <sys/prctl.h>

#include <csignal>

#include <httplib.h>

namespace tarnwell::testing {

FakeServiceProcess::FakeServiceProcess(const FakeServiceOptions& options) {
    process_.setProcessChannelMode(options.capturesErrorOutput ? QProcess::SeparateChannels
                                                               : QProcess::ForwardedErrorChannel);
    // A test that crashes never reaches the destructor; the service then goes with it instead of holding the test's
    // output open for ctest until the time-out.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process_.start(QCoreApplication::applicationDirPath() + QStringLiteral("/fake-service"),
                   QStringList{QStringLiteral("--port"), QString::number(options.port)} + options.arguments);
    // The first line names the port it chose.
    while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {
    }
    static const QRegularExpression listening(QStringLiteral("listening on http://127\\.0\\.0\\.1:([0-9]+)"));
    const QRegularExpressionMatch match = listening.match(QString::fromUtf8(process_.readLine()));
    if (match.hasMatch())
        port_ = match.captured(1).toInt();
}

FakeServiceProcess::~FakeServiceProcess() {
    const QStringList unexpected = isRunning() ? takeViolations() : QStringList();
    if (!unexpected.isEmpty()) {
        const QString message =
            QStringLiteral("the fake service saw requests the client may not send:\n") + unexpected.join('\n');
        // Outside a test function (an object that QML deletes later, or one that outlives the test run) a failure
        // would count for nothing: the run stops instead.
        if (QTest::currentTestFunction())
            QTest::qFail(qPrintable(message), __FILE__, __LINE__);
        else
            qFatal("%s", qPrintable(message));
    }
    process_.kill();
    process_.waitForFinished();
}

QUrl FakeServiceProcess::url(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path));
}

QByteArray FakeServiceProcess::errorOutput() {
    errorOutput_ += process_.readAllStandardError();
    return errorOutput_;
}

int FakeServiceProcess::exitStatus() {
    if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(60000))
        return -1;
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

void FakeServiceProcess::scriptReply(const nlohmann::json& reply) {
    control("POST", QStringLiteral("/_control/replies"), QByteArray::fromStdString(reply.dump()));
}

void FakeServiceProcess::withdrawScriptedReplies() {
    control("DELETE", QStringLiteral("/_control/replies"));
}

void FakeServiceProcess::expireTokens() {
    control("POST", QStringLiteral("/_control/expire-tokens"));
}

nlohmann::json FakeServiceProcess::requests() {
    return nlohmann::json::parse(control("GET", QStringLiteral("/_control/requests")).toStdString());
}

nlohmann::json FakeServiceProcess::streams() {
    return nlohmann::json::parse(control("GET", QStringLiteral("/_control/streams")).toStdString());
}

QStringList FakeServiceProcess::takeViolations() {
    const nlohmann::json logged = nlohmann::json::parse(
        control("GET", QStringLiteral("/_control/violations")).toStdString(), nullptr, /*allow_exceptions=*/false);
    if (!logged.is_array())
        return {QStringLiteral("the fake service did not answer for its violations: it stopped")};
    QStringList taken;
    for (auto violation = logged.begin() + violationsTaken_; violation != logged.end(); ++violation)
        taken.append(QString::fromStdString((*violation)["method"].get<std::string>() + " " +
                                            (*violation)["path"].get<std::string>() + ": " +
                                            (*violation)["violation"].get<std::string>()));
    violationsTaken_ = qsizetype(logged.size());
    return taken;
}

// Blocking, without an event loop: the service is also asked from the destructor, which may run while Qt delivers a
// deferred deletion, and a nested event loop there would hold back the other deletions for good.
QByteArray FakeServiceProcess::control(const QByteArray& method, const QString& path, const QByteArray& body) {
    httplib::Client client("127.0.0.1", port_);
    // The service answers at once, but a loaded machine (a sanitizer build, two cores) may hold it for seconds.
    client.set_read_timeout(60);
    client.set_write_timeout(60);
    const std::string target = path.toStdString();
    const httplib::Result answer = method == "GET"      ? client.Get(target)
                                   : method == "DELETE" ? client.Delete(target)
                                                        : client.Post(target, body.toStdString(), "application/json");
    return answer ? QByteArray::fromStdString(answer->body) : QByteArray();
}

} // namespace tarnwell::testing
