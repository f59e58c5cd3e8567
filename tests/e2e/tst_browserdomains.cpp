#include "platform/atspi/AccessibilityBus.h"
#include "platform/atspi/AtspiScriptLibrary.h"
#include "platform/x11/X11Workspace.h"
#include "tests/e2e/AccessibleTree.h"
#include "tests/e2e/ChromiumBrowser.h"
#include "tests/e2e/DesktopUser.h"
#include "tests/e2e/LocalPages.h"
#include "tests/support/RecordingErrorLogger.h"
#include "tracking/web/AppleScriptService.h"
#include "tracking/web/WebAppleScriptGenerator.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>

using namespace tarnwell;
using namespace tarnwell::testing;
using namespace std::chrono_literals;

namespace {

const QString chromeName = QStringLiteral("Google Chrome");
const QString loopback = QStringLiteral("127.0.0.1");
const QString localhost = QStringLiteral("localhost");

// What a front-tab query answered: the page's URL, or the number of its failure.
struct Answer {
    QString url;
    std::optional<int> errorNumber;

    bool operator==(const Answer&) const = default;
};

char* toString(const Answer& answer) {
    return QTest::toString(answer.errorNumber ? QStringLiteral("error %1").arg(*answer.errorNumber) : answer.url);
}

Answer page(const QString& url) {
    return {url, std::nullopt};
}

Answer failure(int number) {
    return {QString(), number};
}

} // namespace

// Debian's Chromium, under the identity of Google Chrome, on a private X display with a window manager and a private
// accessibility bus, showing tiny pages served on loopback: the browser's front tab as the real script library finds
// it over the accessibility bus, and the web sessions that tracking makes of it.
class BrowserDomainsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void queryAnswersWhatTheFrontTabShows_data();
    void queryAnswersWhatTheFrontTabShows();

private:
    // Runs one front-tab query through the script service, as tracking runs it, and waits for its outcome.
    Answer query(const std::shared_ptr<ScriptLibraryProtocol>& script);
    std::shared_ptr<ScriptLibraryProtocol> chromeScript() const {
        return scriptType_(WebAppleScriptGenerator::script(chromeName));
    }
    // Brings the window to the front and waits until the workspace sees its process there.
    void activate(xcb_window_t window, qint64 pid);

    std::unique_ptr<LocalPages> pages_;
    std::unique_ptr<X11Workspace> workspace_;
    ScriptType scriptType_;
    std::unique_ptr<ChromiumBrowser> chrome_;
    xcb_window_t chromeWindow_ = XCB_WINDOW_NONE;
    std::unique_ptr<AccessibleTree> accessibility_;
    AppleScriptService service_;
    std::shared_ptr<RecordingErrorLogger> errorLogger_ = std::make_shared<RecordingErrorLogger>();
};

void BrowserDomainsTest::initTestCase() {
    if (!ChromiumBrowser::isInstalled())
        QSKIP("Chromium is not installed");
    // The accessibility bus must run before the browser starts, or the browser never joins it.
    accessibility_ = std::make_unique<AccessibleTree>();
    QVERIFY(accessibility_->isConnected());
    pages_ = std::make_unique<LocalPages>();
    QVERIFY(pages_->port() != 0);
    workspace_ = std::make_unique<X11Workspace>();
    scriptType_ = AtspiScriptLibrary::scriptType(workspace_->frontmostProcess());
    chrome_ = std::make_unique<ChromiumBrowser>(
        true, QStringList{pages_->url(loopback, QStringLiteral("first")), pages_->url(localhost, QStringLiteral("second"))});
    chromeWindow_ = chrome_->waitForWindow();
    QVERIFY(chromeWindow_ != XCB_WINDOW_NONE);
    activate(chromeWindow_, chrome_->pid());
    QCOMPARE(workspace_->frontmostProcess()->get().applicationName, chromeName);
}

void BrowserDomainsTest::cleanupTestCase() {
    chrome_.reset();
}

void BrowserDomainsTest::activate(xcb_window_t window, qint64 pid) {
    QVERIFY(DesktopUser::activate(window));
    QTRY_COMPARE_WITH_TIMEOUT(workspace_->frontmostProcess()->get().pid, pid, patience);
}

Answer BrowserDomainsTest::query(const std::shared_ptr<ScriptLibraryProtocol>& script) {
    std::optional<Answer> answer;
    service_.execute(script, chromeName, errorLogger_,
                     [&answer](std::shared_ptr<ScriptLibraryResponseProtocol> reply,
                               std::shared_ptr<const ReportableError> error) {
                         if (const auto* failed = dynamic_cast<const ScriptExecutionError*>(error.get()))
                             answer = failure(failed->errorNumber.value_or(0));
                         else
                             answer = page(reply ? reply->stringValue().value_or(QString()) : QString());
                     });
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, patience))
        return failure(1);
    return *answer;
}

void BrowserDomainsTest::queryAnswersWhatTheFrontTabShows_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("url");

    // One journey through the browser, each row going on from the one before.
    QTest::newRow("first tab") << QString() << QString() << pages_->url(loopback, QStringLiteral("first"));
    QTest::newRow("tab switch") << QStringLiteral("ctrl+2") << QString() << pages_->url(localhost, QStringLiteral("second"));
    QTest::newRow("typing in the address bar") << QStringLiteral("ctrl+l")
                                               << pages_->url(loopback, QStringLiteral("typed"))
                                               << pages_->url(localhost, QStringLiteral("second"));
    QTest::newRow("navigation") << QStringLiteral("Return") << QString()
                                << pages_->url(loopback, QStringLiteral("typed"));
    QTest::newRow("back to the first tab") << QStringLiteral("ctrl+1") << QString()
                                           << pages_->url(loopback, QStringLiteral("first"));
}

void BrowserDomainsTest::queryAnswersWhatTheFrontTabShows() {
    QFETCH(QString, keys);
    QFETCH(QString, typed);
    QFETCH(QString, url);

    if (!keys.isEmpty())
        QVERIFY(DesktopUser::pressKeys(keys));
    const auto script = chromeScript();
    if (!typed.isEmpty()) {
        QVERIFY(DesktopUser::typeText(typed));
        // The address bar has taken every key before the query runs.
        QTRY_VERIFY_WITH_TIMEOUT(accessibility_->find(QStringLiteral("Chromium"), [&](const AccessibleTree::Item& item) {
            return accessibility_->text(item) == typed;
        }).has_value(), patience);
        QCOMPARE(query(script), page(url));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(query(script), page(url), patience);
    }
}

QTEST_GUILESS_MAIN(BrowserDomainsTest)
#include "tst_browserdomains.moc"
