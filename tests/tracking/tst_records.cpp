#include "tracking/configuration/UserDefaults.h"
#include "tracking/records/AppSession.h"
#include "tracking/records/MusicSession.h"
#include "tracking/records/SessionBatch.h"
#include "tracking/records/TrackedTime.h"
#include "tracking/records/UploadBodyWriter.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace tarnwell;

namespace {

const QDateTime start = QDateTime::fromString("2024-03-05T13:00:00Z", Qt::ISODate);

QDateTime at(int secondsAfterStart) {
    return start.addSecs(secondsAfterStart);
}

std::shared_ptr<WebSession> endedWebSession(const QString& domain, int endSeconds) {
    auto session = std::make_shared<WebSession>(domain, start);
    session->end(at(endSeconds));
    return session;
}

} // namespace

class RecordsTest : public QObject {
    Q_OBJECT

private slots:
    void appSessionFillsMissingNames_data() {
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<std::optional<QString>>("identifier");
        QTest::addColumn<QString>("expectedName");
        QTest::addColumn<QString>("expectedIdentifier");

        QTest::newRow("both") << std::optional<QString>("Mail") << std::optional<QString>("com.apple.mail") << "Mail"
                              << "com.apple.mail";
        QTest::newRow("neither") << std::optional<QString>() << std::optional<QString>() << "Unknown App"
                                 << "unknown.bundle.id";
        QTest::newRow("name only") << std::optional<QString>("Mail") << std::optional<QString>() << "Mail"
                                   << "unknown.bundle.id";
        QTest::newRow("identifier only") << std::optional<QString>() << std::optional<QString>("com.apple.mail")
                                         << "Unknown App"
                                         << "com.apple.mail";
    }
    void appSessionFillsMissingNames() {
        QFETCH(std::optional<QString>, name);
        QFETCH(std::optional<QString>, identifier);
        QFETCH(QString, expectedName);
        QFETCH(QString, expectedIdentifier);

        const AppSession session(name, identifier, start);
        QCOMPARE(session.appName(), expectedName);
        QCOMPARE(session.bundleIdentifier(), expectedIdentifier);
        QCOMPARE(session.desktopApp(), (DesktopApp{expectedName, expectedIdentifier}));
        QVERIFY(session.isActive());
        QVERIFY(session.webSessions().empty());
    }

    void endNeverPrecedesStart_data() {
        QTest::addColumn<QList<int>>("ends");
        QTest::addColumn<int>("expectedEnd");

        QTest::newRow("after start") << QList<int>{90} << 90;
        QTest::newRow("before start") << QList<int>{-30} << 0;
        QTest::newRow("moved later") << QList<int>{90, 120} << 120;
        QTest::newRow("moved earlier") << QList<int>{90, 45} << 45;
        QTest::newRow("moved before start") << QList<int>{90, -5} << 0;
    }
    void endNeverPrecedesStart() {
        QFETCH(QList<int>, ends);
        QFETCH(int, expectedEnd);

        WebSession session("example.com", start);
        for (int end : ends)
            session.end(at(end));
        QCOMPARE(session.endTime(), at(expectedEnd));
        QCOMPARE(session.duration(), double(expectedEnd));
        QVERIFY(!session.isActive());
    }

    void openRecordHasNoDurationAndEndsWhenWritten() {
        WebSession session("example.com", start);
        session.end(at(60));
        session.setEndTime(std::nullopt); // reopened
        QVERIFY(session.isActive());
        QCOMPARE(session.duration(), std::nullopt);
        QCOMPARE(session.effectiveEndTime(at(300)), at(300));
        // A clock that reads earlier than the start still never writes an end before it.
        QCOMPARE(session.effectiveEndTime(at(-300)), start);
    }

    void idIsLowerCaseCanonicalText() {
        UploadBodyWriter body({}, start);
        WebSession("example.com", start).write(body);
        const auto json = nlohmann::json::parse(body.take().toStdString());
        const auto id = QString::fromStdString(json.at("id").get<std::string>());
        QVERIFY2(
            QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$").match(id).hasMatch(),
            qPrintable(id));
        QCOMPARE(QUuid::fromString(id), QUuid::fromString(id.toUpper()));
    }

    void openWebSessionIsTheOldestOpenOne() {
        AppSession browser("Safari", "com.apple.Safari", start);
        QCOMPARE(browser.openWebSession(), nullptr);

        auto first = endedWebSession("a.com", 10);
        auto second = std::make_shared<WebSession>("b.com", at(10));
        auto third = std::make_shared<WebSession>("c.com", at(20));
        browser.webSessions() = {first, second, third};
        QCOMPARE(browser.openWebSession(), second);

        second->end(at(20));
        third->end(at(30));
        QCOMPARE(browser.openWebSession(), nullptr);
    }

    void removeSentWebSessionsTakesOnlyUnchangedEnds() {
        AppSession browser("Safari", "com.apple.Safari", start);
        auto sent = endedWebSession("a.com", 10);
        auto open = std::make_shared<WebSession>("b.com", at(10));
        auto endedAgain = endedWebSession("c.com", 20);
        auto endedLater = endedWebSession("d.com", 30);
        auto alsoSent = endedWebSession("e.com", 40);
        browser.webSessions() = {sent, open, endedAgain, endedLater, alsoSent};

        const EndTimeSnapshot snapshot{{sent->id(), at(10)}, {endedAgain->id(), at(20)}, {alsoSent->id(), at(40)}};
        // Reopened and ended again after the snapshot: its end no longer matches, so it stays to be sent again.
        endedAgain->setEndTime(std::nullopt);
        endedAgain->end(at(25));

        QCOMPARE(browser.removeSentWebSessions({}), AppSession::WebSessions{});
        QCOMPARE(browser.removeSentWebSessions(snapshot), (AppSession::WebSessions{sent, alsoSent}));
        QCOMPARE(browser.webSessions(), (AppSession::WebSessions{open, endedAgain, endedLater}));
    }

    void trackedTime() {
        AppSession app("Mail", "com.apple.mail", start);
        const TrackedTime whileOpen(app);
        QCOMPARE(whileOpen.appOrDomain, AppOrDomain::app);
        QCOMPARE(whileOpen.name, QStringLiteral("com.apple.mail"));
        QCOMPARE(whileOpen.seconds, 0.0);
        QCOMPARE(whileOpen.endTime, start);

        const auto web = endedWebSession("example.com", 75);
        const TrackedTime domain(*web);
        QCOMPARE(domain.appOrDomain, AppOrDomain::domain);
        QCOMPARE(domain.name, QStringLiteral("example.com"));
        QCOMPARE(domain.seconds, 75.0);
        QCOMPARE(domain.endTime, at(75));
    }

    void appOrDomainTextRoundTrips() {
        for (const AppOrDomain kind : {AppOrDomain::app, AppOrDomain::domain})
            QCOMPARE(appOrDomainFromText(appOrDomainText(kind)), kind);
        QCOMPARE(appOrDomainText(AppOrDomain::app), QStringLiteral("app"));
        QCOMPARE(appOrDomainText(AppOrDomain::domain), QStringLiteral("domain"));
        QCOMPARE(appOrDomainFromText("App"), std::nullopt);
    }

    void musicSessionIsMarkedSentWhenWritten() {
        MusicSession music({"Spotify", "com.spotify.client"}, start);
        QVERIFY(!music.wasSent());
        for (const int second : {30, 60}) {
            UploadBodyWriter body({}, at(second));
            music.write(body);
            QVERIFY(music.wasSent());
        }
    }

    void batchReadsDeviceOnce() {
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath("settings.ini"));

        const SessionBatch withoutDeviceId(defaults, "");
        QCOMPARE(withoutDeviceId.deviceId(), std::nullopt);
        QCOMPARE(withoutDeviceId.device(), QStringLiteral("Unknown Device"));

        defaults.setString("DeviceId", "5A0F5D43-11C6-4D3A-A3D0-2E0F66C3D2B7");
        const SessionBatch withDeviceId(defaults, "workstation");
        defaults.remove("DeviceId");
        QCOMPARE(withDeviceId.deviceId(), QStringLiteral("5A0F5D43-11C6-4D3A-A3D0-2E0F66C3D2B7"));
        QCOMPARE(withDeviceId.device(), QStringLiteral("workstation"));
        QCOMPARE(withDeviceId.appSwitchingCount(), 0);
        QCOMPARE(withDeviceId.appSwitchingTime(), 0.0);
    }
};

QTEST_GUILESS_MAIN(RecordsTest)
#include "tst_records.moc"
