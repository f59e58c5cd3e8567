/*
 * Tests ApprovedListStore by driving refreshIfNeeded against a FakeURLSession that sends scripted
 * replies, a ManualClock that the test moves by hand, and a cache file in a temporary folder.
 * StoreFixture builds the store from those parts and counts how many requests each refresh sends.
 * The tests check when a fetch happens (a day after success, an hour after a failure while a list
 * is held) and that If-None-Match carries the held entity tag. They also check how the cache file
 * is read, written and kept when the disk is full or its content is corrupt. Finally they check
 * that a second refresh during a pending one sends nothing, and that a refresh which outlives its
 * store sends nothing more.
 */
#include "sync/approvedlist/ApprovedListStore.h"
#include "sync/approvedlist/CachedApprovedList.h"
#include "sync/approvedlist/HashedName.h"
#include "sync/network/CrossHostRedirectGuard.h"
#include "tests/support/FakeURLSession.h"
#include "tests/support/FullDisk.h"
#include "tests/support/ManualClock.h"
#include "tests/support/RecordingErrorLogger.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

// Lists "example.com" only.
QByteArray listBody() {
    // The site key is hashedName of the domain rather than the plain name, so
    // listsSite("example.com") only matches if the store hashes the name the same way.
    return QByteArray(R"({"sites":{")") + hashedName("example.com").toLatin1() + R"(":{"sensitive":false}},"apps":{}})";
}

// The ETag header is added only when a tag is given, so passing nullopt produces a list reply with
// no entity tag.
URLSessionResult listReply(std::optional<QByteArray> etag) {
    URLSessionResult result = FakeURLSession::http(200, listBody());
    if (etag)
        result.response->headers.append({"ETag", *etag});
    return result;
}

} // namespace

// Registers the type so that QTest::addColumn<URLSessionResult> can carry whole replies as rows in
// failures_data.
Q_DECLARE_METATYPE(URLSessionResult)

// A store over scripted replies, a hand-moved clock and a cache file in a temporary folder.
class StoreFixture {
public:
    // Members are initialised in declaration order. dir must exist before cachePath is built from
    // dir.path(), and session, clock and cachePath must exist before store's initialiser calls
    // dependencies(), which reads them.
    QTemporaryDir dir;
    ManualClock clock;
    std::shared_ptr<FakeURLSession> session = std::make_shared<FakeURLSession>();
    QString cachePath;
    ApprovedListStore store;

    // The cache file lies in `cacheFolder`, or in the fixture's own folder when it is empty.
    explicit StoreFixture(bool withCache = true, const QString& cacheFolder = QString())
        : cachePath((cacheFolder.isEmpty() ? dir.path() : cacheFolder) + QStringLiteral("/data/approved-list.json")),
          store(dependencies(withCache)) {}

    // What the fixture's store is made of; another store made of them shares its session, clock and file.
    ApprovedListStore::Dependencies dependencies(bool withCache = true) {
        // Every call makes a fresh redirect guard and logger but hands out the same session, clock
        // and path. When withCache is false, filePath is nullopt and the store gets no cache file.
        return {.urlSession = session,
                .redirectGuard = std::make_shared<CrossHostRedirectGuard>(std::make_shared<RecordingErrorLogger>()),
                .approvedListURL = QUrl("https://tarnwell.test/api/v1/approved_list"),
                .now = clock.clock(),
                .filePath = withCache ? std::optional(cachePath) : std::nullopt};
    }

    // Refreshes with one scripted reply; returns how many requests went out.
    std::size_t refresh(std::optional<URLSessionResult> reply = std::nullopt) {
        // session->sent keeps growing over the whole test, so the count is taken as a difference.
        // For example, a store that decides not to fetch yields 0.
        const std::size_t before = session->sent.size();
        if (reply)
            session->enqueue(std::move(*reply));
        // waitFor runs an event loop until the refresh coroutine finishes, so the reply and any
        // cache write are done when this returns.
        QCoro::waitFor(store.refreshIfNeeded());
        return session->sent.size() - before;
    }

    // Reads the last request sent; it uses back(), so at least one request must have gone out
    // before this is called.
    std::optional<QByteArray> lastIfNoneMatch() const {
        for (const auto& [name, value] : session->sent.back().request.headers)
            if (name == "If-None-Match")
                return value;
        return std::nullopt;
    }

    std::optional<CachedApprovedList> cacheFile() const {
        // A missing or unreadable file gives nullopt, which lets tests assert that no file was
        // written.
        QFile file(cachePath);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return CachedApprovedList::decode(file.readAll());
    }

    void writeCacheFile(const QByteArray& content) {
        // Creates the data folder first, because the cache path sits one folder below the
        // fixture's folder.
        QDir().mkpath(dir.filePath("data"));
        QFile file(cachePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
};

class ApprovedListStoreTest : public QObject {
    Q_OBJECT

private slots:
    void firstFetchHoldsAndCachesTheList() {
        StoreFixture fixture;
        QCOMPARE(fixture.refresh(listReply("\"v1\"")), std::size_t(1));

        const auto& sent = fixture.session->sent.back();
        QCOMPARE(sent.request.url, QUrl("https://tarnwell.test/api/v1/approved_list"));
        QCOMPARE(sent.request.httpMethod, QStringLiteral("GET"));
        QCOMPARE(sent.request.timeoutSeconds, 30);
        // An empty header list shows that the first request sends neither an authorisation header
        // nor If-None-Match.
        QVERIFY(sent.request.headers.isEmpty()); // no authorisation, no entity tag yet
        QVERIFY(fixture.store.current() && fixture.store.current()->listsSite("example.com"));
        QCOMPARE(fixture.store.etag(), QStringLiteral("\"v1\""));
        // 86400 seconds is one day, the delay after a successful fetch.
        QCOMPARE(fixture.store.nextRefreshAt(), fixture.clock.now().addSecs(86400));
        QCOMPARE(fixture.cacheFile(), (CachedApprovedList{QStringLiteral("\"v1\""), listBody()}));
    }

    void schedule_data() {
        QTest::addColumn<double>("secondsLater");
        QTest::addColumn<bool>("fetches");

        // 86399 seconds stays inside the one-day window and sends nothing, while exactly 86400
        // sends a request. A negative advance, with the clock set back, also sends one.
        QTest::newRow("a second short of a day") << 86399.0 << false;
        QTest::newRow("a day") << 86400.0 << true;
        QTest::newRow("clock set back by an hour") << -3600.0 << true;
    }
    void schedule() {
        QFETCH(double, secondsLater);
        QFETCH(bool, fetches);

        StoreFixture fixture;
        fixture.refresh(listReply("\"v1\""));
        fixture.clock.advance(secondsLater);
        // A 304 is scripted so that a fetch succeeds without a new body; the reply stays unused
        // when no fetch happens.
        QCOMPARE(fixture.refresh(FakeURLSession::http(304)), std::size_t(fetches ? 1 : 0));
        if (fetches)
            QCOMPARE(fixture.lastIfNoneMatch(), QByteArray("\"v1\""));
    }

    void aFullDiskKeepsTheEarlierCache() {
        // FullDisk needs a small mounted file system; fill() then makes further writes fail.
        FullDisk disk;
        if (!disk.isMounted())
            QSKIP("mounting a small file system needs root");
        StoreFixture fixture(true, disk.path());
        fixture.refresh(listReply("\"v1\""));
        const std::optional<CachedApprovedList> cached = fixture.cacheFile();
        QVERIFY(cached);

        QVERIFY(disk.fill());
        fixture.clock.advance(86400);
        fixture.refresh(listReply("\"v2\""));
        QCOMPARE(fixture.store.etag(), QStringLiteral("\"v2\"")); // the list is held all the same
        // The failed write must leave the v1 file whole; the store is not allowed to truncate it
        // or replace it with a partial one.
        QCOMPARE(fixture.cacheFile(), cached);
    }

    void notModifiedKeepsTheListAndTheFile() {
        StoreFixture fixture;
        fixture.refresh(listReply("\"v1\""));
        // Deleting the file makes any write visible: if the 304 caused a write, the file would
        // exist again.
        QFile::remove(fixture.cachePath); // a write would bring it back
        fixture.clock.advance(86400);

        fixture.refresh(FakeURLSession::http(304));
        QVERIFY(fixture.store.current());
        QCOMPARE(fixture.store.etag(), QStringLiteral("\"v1\""));
        QCOMPARE(fixture.store.nextRefreshAt(), fixture.clock.now().addSecs(86400));
        QVERIFY(!QFile::exists(fixture.cachePath));
    }

    void notModifiedWithoutAListIsAFailure() {
        StoreFixture fixture;
        // A cache whose list is refused: neither its list nor its entity tag is taken.
        fixture.writeCacheFile(CachedApprovedList{QStringLiteral("\"stale\""), "{\"sites\":{}}"}.encode());

        fixture.refresh(FakeURLSession::http(304));
        // The refused cache's tag is not sent, so the 304 has no list to confirm. Both the list
        // and the next refresh time stay empty, and the following call fetches at once.
        QCOMPARE(fixture.lastIfNoneMatch(), std::nullopt);
        QCOMPARE(fixture.store.current(), std::nullopt);
        QCOMPARE(fixture.store.nextRefreshAt(), std::nullopt);
        QCOMPARE(fixture.refresh(listReply("\"v1\"")), std::size_t(1));
    }

    void failures_data() {
        QTest::addColumn<URLSessionResult>("reply");
        QTest::addColumn<bool>("listHeld");

        // Each failure kind appears twice, once with a list held and once without. In these cases
        // "ABC" is a site key the store refuses, 1e400 overflows a double, and a 302 is not
        // followed.
        const auto cases = {std::pair("server error", FakeURLSession::http(500)),
                            std::pair("transport failure", FakeURLSession::transportFailure()),
                            std::pair("refused list", FakeURLSession::http(200, R"({"sites":{"ABC":{}},"apps":{}})")),
                            std::pair("number beyond a double",
                                      FakeURLSession::http(200, R"({"sites":{},"apps":{},"version":1e400})")),
                            std::pair("redirect left standing", FakeURLSession::http(302))};
        for (const auto& [name, reply] : cases) {
            QTest::addRow("%s, list held", name) << reply << true;
            QTest::addRow("%s, no list", name) << reply << false;
        }
    }
    void failures() {
        QFETCH(URLSessionResult, reply);
        QFETCH(bool, listHeld);

        StoreFixture fixture;
        if (listHeld) {
            fixture.refresh(listReply("\"v1\""));
            fixture.clock.advance(86400);
        }
        fixture.refresh(reply);
        QCOMPARE(bool(fixture.store.current()), listHeld);
        QCOMPARE(fixture.store.nextRefreshAt(),
                 listHeld ? std::optional(fixture.clock.now().addSecs(3600)) : std::nullopt);
        if (!listHeld)
            QCOMPARE(fixture.refresh(FakeURLSession::http(500)), std::size_t(1)); // no back-off without a list
    }

    void listWithoutEntityTagIsCachedWithoutOne() {
        StoreFixture fixture;
        fixture.refresh(listReply(std::nullopt));
        QCOMPARE(fixture.store.etag(), std::nullopt);
        // The cache file stores the missing tag as nullopt, so a later request also goes out
        // without If-None-Match.
        QCOMPARE(fixture.cacheFile()->etag, std::nullopt);

        fixture.clock.advance(86400);
        fixture.refresh(FakeURLSession::http(304));
        QCOMPARE(fixture.lastIfNoneMatch(), std::nullopt);
    }

    void cacheIsHeldBeforeTheFirstFetchReturns() {
        StoreFixture fixture;
        fixture.writeCacheFile(CachedApprovedList{QStringLiteral("\"cached\""), listBody()}.encode());
        // holdsReplies keeps each request pending until completeNext, which lets the test observe
        // the store while the fetch is outstanding.
        fixture.session->holdsReplies = true;

        auto refresh = fixture.store.refreshIfNeeded();
        // QTRY_COMPARE spins the event loop until the request is pending. By then the cache has
        // already given the store a list and its tag.
        QTRY_COMPARE(fixture.session->waiting(), std::size_t(1));
        QVERIFY(fixture.store.current() && fixture.store.current()->listsSite("example.com"));
        QCOMPARE(fixture.lastIfNoneMatch(), QByteArray("\"cached\""));

        // A second call while the first awaits the network returns at once and sends nothing.
        QCoro::waitFor(fixture.store.refreshIfNeeded());
        QCOMPARE(fixture.session->sent.size(), std::size_t(1));

        fixture.session->enqueue(FakeURLSession::http(304));
        fixture.session->completeNext();
        QCoro::waitFor(std::move(refresh));
        // Completing the held 304 confirms the cached list and schedules the next fetch a day
        // later.
        QCOMPARE(fixture.store.nextRefreshAt(), fixture.clock.now().addSecs(86400));
    }

    void corruptCacheIsIgnoredAndReplaced_data() {
        QTest::addColumn<QByteArray>("content");

        QTest::newRow("not JSON") << QByteArray("not json");
        // "e30=" is valid base64, so this row fails only because of the overflowing number in the
        // envelope.
        QTest::newRow("envelope with a number beyond a double")
            << QByteArray(R"({"body":"e30=","written":1e400})");
        QTest::newRow("list with a number beyond a double")
            << CachedApprovedList{std::nullopt, R"({"sites":{},"apps":{},"version":-1e400})"}.encode();
    }
    void corruptCacheIsIgnoredAndReplaced() {
        QFETCH(QByteArray, content);

        StoreFixture fixture;
        fixture.writeCacheFile(content);

        // A corrupt cache gives no list, so the request still goes out. After the 500 reply there
        // is still no list, and the next good reply rewrites the file.
        QCOMPARE(fixture.refresh(FakeURLSession::http(500)), std::size_t(1));
        QCOMPARE(fixture.store.current(), std::nullopt);
        QCOMPARE(fixture.refresh(listReply("\"v2\"")), std::size_t(1));
        QCOMPARE(fixture.cacheFile(), (CachedApprovedList{QStringLiteral("\"v2\""), listBody()}));
    }
    // A refresh that outlives its store (dropped while the cache is read, the reply awaited or the list decoded on a
    // worker) ends where it resumes and touches nothing of the store.
    void refreshOutlivingTheStoreTouchesNothing_data() {
        QTest::addColumn<QString>("stage");

        QTest::newRow("reading the cache") << QStringLiteral("cache");
        QTest::newRow("awaiting the reply") << QStringLiteral("reply");
        QTest::newRow("decoding the list") << QStringLiteral("decode");
    }
    void refreshOutlivingTheStoreTouchesNothing() {
        QFETCH(QString, stage);

        StoreFixture fixture;
        fixture.writeCacheFile(CachedApprovedList{QStringLiteral("\"cached\""), listBody()}.encode());
        fixture.session->holdsReplies = true;
        // A separate store from the same parts can be destroyed mid-refresh while the fixture
        // keeps the session and clock alive.
        auto store = std::make_unique<ApprovedListStore>(fixture.dependencies());
        QObject context;
        bool finished = false;
        // The lambda sets finished once the coroutine completes; context ties the callback to a
        // QObject that outlives the store.
        QCoro::connect(store->refreshIfNeeded(), &context, [&finished] { finished = true; });
        // In the "cache" stage the store is dropped before waiting for a request, so it may still
        // be reading the file.
        if (stage != QLatin1String("cache"))
            QTRY_COMPARE(fixture.session->waiting(), std::size_t(1));
        fixture.session->enqueue(listReply("\"v2\""));
        if (stage == QLatin1String("decode")) {
            fixture.session->completeNext();
            // One event-loop pass lets the fetch receive the reply and pass the body to a
            // thread-pool worker for decoding.
            QCoreApplication::processEvents(); // the fetch takes the reply and hands the list to a worker
        }

        const std::size_t sentWhileTheStoreLived = fixture.session->sent.size();
        store.reset();
        // Waits for any cache read or decode still running on the global pool, so nothing resumes
        // after the checks below.
        QThreadPool::globalInstance()->waitForDone();
        // A cache read that finished at once has already sent the request.
        while (fixture.session->waiting() > 0)
            fixture.session->completeNext();
        QTRY_VERIFY(finished);
        // The request count must not grow after the store is gone; resumed work has to stop
        // instead of fetching or writing.
        QCOMPARE(fixture.session->sent.size(), sentWhileTheStoreLived);
    }


    void withoutACacheFileNothingIsReadOrWritten() {
        StoreFixture fixture(/*withCache=*/false);
        fixture.refresh(listReply("\"v1\""));
        QVERIFY(fixture.store.current());
        // With no filePath the fixture's cachePath is still computed, and it must stay absent
        // after a successful fetch.
        QVERIFY(!QFile::exists(fixture.cachePath));
    }
};

// Builds main on QCoreApplication without a GUI. The moc include is needed because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(ApprovedListStoreTest)
#include "tst_approvedliststore.moc"
