#include "platform/wayland/ForeignToplevelWorkspace.h"
#include "tests/e2e/AccessibleTree.h"
#include "tests/e2e/ChromiumBrowser.h"
#include "tests/e2e/FrontTabQueries.h"
#include "tests/e2e/LocalPages.h"

#include <algorithm>

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

const QString chromeName = QStringLiteral("Google Chrome");
const QString braveName = QStringLiteral("Brave Browser");
const QString loopback = QStringLiteral("127.0.0.1");
const QString localhost = QStringLiteral("localhost");
const BrowserAppearance nativeChrome{QStringLiteral("google-chrome"), {QStringLiteral("--ozone-platform=wayland")}, {}};
const BrowserAppearance nativeBrave{QStringLiteral("brave-browser"), {QStringLiteral("--ozone-platform=wayland")}, {}};

} // namespace

// Debian's Chromium run native on Wayland (which marks none of its windows ACTIVE) in a private headless sway with a
// private accessibility bus: the front window's page as the real script library finds it from what sway's
// foreign-toplevel management says of the front window, with two browsers of different classes and two windows of
// one browser raised in turn, also when the pages of both windows have the same title. The query must answer the
// front window's page, or no page, and never the page of a window behind it.
class WaylandBrowserDomainsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (!ChromiumBrowser::isInstalled())
            QSKIP("Chromium is not installed");
        // The accessibility bus must run before the browsers start, or they never join it.
        accessibility_ = std::make_unique<AccessibleTree>();
        QVERIFY(accessibility_->isConnected());
        QVERIFY(pages_.port() != 0);
        connection_ = WaylandConnection::open();
        QVERIFY(connection_ && ForeignToplevelWorkspace::isOfferedBy(*connection_));
        workspace_ = std::make_unique<ForeignToplevelWorkspace>(connection_.get(), center_);
    }

    void eachBrowserAnswersItsOwnFrontWindow() {
        const QString chromePage = pages_.url(loopback, QStringLiteral("chrome"));
        const QString bravePage = pages_.url(localhost, QStringLiteral("brave"));
        ChromiumBrowser chrome(true, {chromePage}, nativeChrome);
        ChromiumBrowser brave(true, {bravePage}, nativeBrave);
        const auto chromeScript = scriptOf(chromeName);
        const auto braveScript = scriptOf(braveName);
        QList<qint64> afterRaise;
        for (int round = 0; round < 3; ++round) {
            raise(QStringLiteral("brave"), braveName);
            afterRaise.append(timed([&] { expectPage(braveScript, bravePage, chromePage); }));
            raise(QStringLiteral("chrome"), chromeName);
            afterRaise.append(timed([&] { expectPage(chromeScript, chromePage, bravePage); }));
        }
        QList<qint64> knownPage;
        for (int run = 0; run < 9; ++run)
            knownPage.append(timed([&] { QCOMPARE(answerOf(chromeScript), chromePage); }));
        qInfo("a query costs %s us on a known page, %s us on the first polls after a browser was raised (median, "
              "worst)",
              qPrintable(figures(knownPage)), qPrintable(figures(afterRaise)));
    }

    // Two windows of one process: the front one is told by its title, as the browser marks neither ACTIVE on Wayland.
    void windowsOfOneBrowserAnswerTheirOwnPage() {
        const QString firstPage = pages_.url(loopback, QStringLiteral("first"));
        const QString secondPage = pages_.url(localhost, QStringLiteral("second"));
        ChromiumBrowser chrome(true, {firstPage}, nativeChrome);
        raise(QStringLiteral("first"), chromeName);
        const auto script = scriptOf(chromeName);
        expectPage(script, firstPage, secondPage);
        chrome.openWindow(secondPage);
        raise(QStringLiteral("second"), chromeName);
        expectPage(script, secondPage, firstPage);
        // Both windows' objects are built: from now on the first poll after a raise answers the front window's page.
        for (int round = 0; round < 2; ++round) {
            raise(QStringLiteral("first"), chromeName);
            QCOMPARE(answerOf(script), firstPage);
            raise(QStringLiteral("second"), chromeName);
            QCOMPARE(answerOf(script), secondPage);
        }
    }

    // Two windows of one browser whose pages have the same title, on different hosts: sway names both windows alike
    // and the browser marks neither ACTIVE, so nothing tells which of them is in front. Whichever window's page was
    // found before, each query answers the front window's page or no page, never the page of the window behind.
    void windowsOfOneBrowserWithTheSameTitle() {
        const QString title = QStringLiteral("same");
        const QString firstPage = pages_.url(loopback, title);
        const QString secondPage = pages_.url(localhost, title);
        ChromiumBrowser chrome(true, {firstPage}, nativeChrome);
        raise(title, chromeName);
        const QString firstWindow = front().windowId;
        QVERIFY(swaymsg({QStringLiteral("mark"), QStringLiteral("tarnwell-first")}));
        const auto script = scriptOf(chromeName);
        // The only window of its title: its page is found, and kept for the next query.
        expectPage(script, firstPage, secondPage);
        chrome.openWindow(secondPage);
        // sway focuses the new window.
        QTRY_VERIFY_WITH_TIMEOUT(front().windowId != firstWindow && front().windowTitle.startsWith(title + u' '),
                                 patience);
        const QString secondWindow = front().windowId;
        QVERIFY(swaymsg({QStringLiteral("mark"), QStringLiteral("tarnwell-second")}));
        for (int round = 0; round < 2; ++round) {
            expectPageOrNone(script, secondPage, firstPage);
            focusMarked(QStringLiteral("tarnwell-first"), firstWindow);
            expectPageOrNone(script, firstPage, secondPage);
            focusMarked(QStringLiteral("tarnwell-second"), secondWindow);
        }
    }

    // The user's key switches tabs in the front window: the query answers the new tab's page once the window's title
    // says so, and never the tab left behind.
    void aTabSwitchAnswersTheNewTab() {
        const QString firstTab = pages_.url(loopback, QStringLiteral("one"));
        const QString secondTab = pages_.url(localhost, QStringLiteral("two"));
        ChromiumBrowser chrome(true, {firstTab, secondTab}, nativeChrome);
        raise(QStringLiteral("one"), chromeName);
        const auto script = scriptOf(chromeName);
        expectPage(script, firstTab, secondTab);
        QList<qint64> afterSwitch;
        QList<qint64> freshQuery;
        for (int round = 0; round < 3; ++round) {
            switchTab(QStringLiteral("two"));
            afterSwitch.append(timed([&] { expectPage(script, secondTab, firstTab); }));
            switchTab(QStringLiteral("one"));
            afterSwitch.append(timed([&] { expectPage(script, firstTab, secondTab); }));
            // A query that has found nothing yet walks the window: what every tab switch would cost without the
            // page already found.
            freshQuery.append(timed([&] { QCOMPARE(answerOf(scriptOf(chromeName)), firstTab); }));
        }
        qInfo("a query costs %s us on the first polls after a tab switch, %s us when it walks the window (median, "
              "worst)",
              qPrintable(figures(afterSwitch)), qPrintable(figures(freshQuery)));
    }

private:
    // Presses Ctrl+Tab in the front window and waits until its title is the tab's page. wtype's virtual keyboard
    // needs a moment after it announces its keymap before the browser takes its keys.
    void switchTab(const QString& pageName) {
        QCOMPARE(QProcess::execute(QStringLiteral("wtype"),
                                   {QStringLiteral("-s"), QStringLiteral("1500"), QStringLiteral("-M"),
                                    QStringLiteral("ctrl"), QStringLiteral("-k"), QStringLiteral("Tab"),
                                    QStringLiteral("-m"), QStringLiteral("ctrl")}),
                 0);
        QTRY_VERIFY_WITH_TIMEOUT(workspace_->frontmostProcess()->get().windowTitle.startsWith(pageName + u' '),
                                 patience);
    }

    template <typename Work>
    static qint64 timed(Work work) {
        QElapsedTimer timer;
        timer.start();
        work();
        return timer.nsecsElapsed() / 1000;
    }
    static QString figures(QList<qint64> times) {
        std::ranges::sort(times);
        return QStringLiteral("%1, %2").arg(times[times.size() / 2]).arg(times.last());
    }

    std::shared_ptr<ScriptLibraryProtocol> scriptOf(const QString& browser) const {
        return frontTabQuery(workspace_->frontmostProcess(), browser);
    }

    FrontmostProcess::Snapshot front() const { return workspace_->frontmostProcess()->get(); }

    static bool swaymsg(const QStringList& arguments) {
        return QProcess::execute(QStringLiteral("swaymsg"), arguments) == 0;
    }

    // Focuses the window that carries sway's mark, and waits until the workspace sees that window in front.
    void focusMarked(const QString& mark, const QString& windowId) {
        QVERIFY(swaymsg({QStringLiteral("[con_mark=\"%1\"] focus").arg(mark)}));
        QTRY_COMPARE_WITH_TIMEOUT(front().windowId, windowId, patience);
    }

    // Focuses the window whose page is `pageName` and waits until the workspace sees it in front.
    void raise(const QString& pageName, const QString& application) {
        const QString criteria = QStringLiteral("[title=\"^%1 \"] focus").arg(pageName);
        QTRY_VERIFY_WITH_TIMEOUT(QProcess::execute(QStringLiteral("swaymsg"), {criteria}) == 0, patience);
        QTRY_VERIFY_WITH_TIMEOUT(workspace_->frontmostProcess()->get().applicationName == application &&
                                     workspace_->frontmostProcess()->get().windowTitle.startsWith(pageName + u' '),
                                 patience);
    }

    std::unique_ptr<AccessibleTree> accessibility_;
    LocalPages pages_;
    NotificationCenter center_;
    std::unique_ptr<WaylandConnection> connection_;
    std::unique_ptr<ForeignToplevelWorkspace> workspace_;
};

QTEST_GUILESS_MAIN(WaylandBrowserDomainsTest)
#include "tst_waylandbrowserdomains.moc"
