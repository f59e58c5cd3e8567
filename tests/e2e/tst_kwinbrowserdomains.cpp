#include "platform/kde/KWinWorkspace.h"
#include "tests/desktops/DesktopPrograms.h"
#include "tests/desktops/HeadlessKWin.h"
#include "tests/e2e/AccessibleTree.h"
#include "tests/e2e/ChromiumBrowser.h"
#include "tests/e2e/FrontTabQueries.h"
#include "tests/e2e/LocalPages.h"
#include "tests/platform/InstalledApplications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QTemporaryFile>
#include <QTest>

#include <functional>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

const QString chromeName = QStringLiteral("Google Chrome");
const QString raisingScript = QStringLiteral("tarnwell-test-raise");

QDBusMessage scriptingCall(const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
                                                       QStringLiteral("org.kde.kwin.Scripting"), method);
    call.setArguments(arguments);
    return call;
}

} // namespace

// Debian's Chromium run native on Wayland in KWin, headless, with a private accessibility bus: one browser process
// with two windows, which it marks neither ACTIVE. KWin raises each in turn; our KWin script tells the front window's
// process, caption and id (a caption as KWin shows it: white space collapsed, numbered when another window has it),
// and the query must answer that window's page, or where the windows cannot be told apart (pages of the same title)
// no page, never the other window's.
class KWinBrowserDomainsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The accessibility bus must run before the browser starts, or it never joins it.
        accessibility_ = std::make_unique<AccessibleTree>();
        QVERIFY(accessibility_->isConnected());
        QVERIFY(pages_.port() != 0);
        // Google Chrome's entry as its package installs it. The machine's own entries are out of sight: KWin names
        // a Wayland window's instance after its program, and the disguised browser's would find Chromium's entry.
        installed_.install(QStringLiteral("google-chrome.desktop"),
                           "[Desktop Entry]\nType=Application\nName=Google Chrome\nExec=google-chrome\n");
        kwin_ = std::make_unique<HeadlessKWin>();
        QTRY_VERIFY2_WITH_TIMEOUT(HeadlessKWin::isOnBus(), kwin_->log().constData(), patience);
        workspace_ = std::make_unique<KWinWorkspace>(QDBusConnection::sessionBus(),
                                                     KWinWorkspace::installedScriptPath(), center_);
    }

    void windowsOfOneBrowserAnswerTheirOwnPage_data() {
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("firstCaption");

        QTest::newRow("plain titles") << QStringLiteral("first") << QStringLiteral("first");
        // KWin passes the title on with a plain space in place of the page's no-break space.
        QTest::newRow("a title with a no-break space") << QStringLiteral("no\u00a0break") << QStringLiteral("no break");
    }

    void windowsOfOneBrowserAnswerTheirOwnPage() {
        QFETCH(QString, firstName);
        QFETCH(QString, firstCaption);

        const QString firstPage = pages_.url(QStringLiteral("127.0.0.1"), firstName);
        const QString secondPage = pages_.url(QStringLiteral("localhost"), QStringLiteral("second"));
        ChromiumBrowser chrome(true, {firstPage}, nativeChrome());
        raise(firstCaption, chrome.pid());
        const auto query = frontTabQuery(workspace_->frontmostProcess(), chromeName);
        expectPage(query, firstPage, secondPage);
        chrome.openWindow(secondPage);
        raise(QStringLiteral("second"), chrome.pid());
        expectPage(query, secondPage, firstPage);
        // Both windows' objects are built: from now on the first poll after a raise answers the front window's page.
        for (int round = 0; round < 2; ++round) {
            raise(firstCaption, chrome.pid());
            QCOMPARE(answerOf(query), firstPage);
            raise(QStringLiteral("second"), chrome.pid());
            QCOMPARE(answerOf(query), secondPage);
        }
    }

    // Two windows of one browser whose pages have the same title, on different hosts: KWin names the second one's
    // caption "<title> <2>", while both frames carry the title itself, and the browser marks neither ACTIVE.
    // Whichever window's page was found before, each query answers the front window's page or no page, never the
    // page of the window behind.
    void windowsOfOneBrowserWithTheSameTitle() {
        const QString title = QStringLiteral("same");
        const QString firstPage = pages_.url(QStringLiteral("127.0.0.1"), title);
        const QString secondPage = pages_.url(QStringLiteral("localhost"), title);
        ChromiumBrowser chrome(true, {firstPage}, nativeChrome());
        raise(title, chrome.pid());
        const QString firstWindow = front().windowId;
        QVERIFY(!firstWindow.isEmpty());
        const auto query = frontTabQuery(workspace_->frontmostProcess(), chromeName);
        // The only window of its title: its page is found, and kept for the next query.
        expectPage(query, firstPage, secondPage);
        chrome.openWindow(secondPage);
        raiseWhere(
            QStringLiteral("caption.indexOf(\"%1 \") === 0 && String(internalId) !== \"%2\"").arg(title, firstWindow),
            [&](const FrontmostProcess::Snapshot& window) {
                return window.windowId != firstWindow && window.windowTitle.startsWith(title + u' ');
            });
        const QString secondWindow = front().windowId;
        QVERIFY2(front().windowTitle.endsWith(QLatin1String(" <2>")), "KWin numbers the second window's caption");
        for (int round = 0; round < 2; ++round) {
            expectPageOrNone(query, secondPage, firstPage);
            raiseWindow(firstWindow);
            expectPageOrNone(query, firstPage, secondPage);
            raiseWindow(secondWindow);
        }
    }

private:
    BrowserAppearance nativeChrome() const {
        return {
            QStringLiteral("google-chrome"), {QStringLiteral("--ozone-platform=wayland")}, kwin_->clientEnvironment()};
    }

    FrontmostProcess::Snapshot front() const { return workspace_->frontmostProcess()->get(); }

    // Has KWin activate the browser's window whose caption starts with the page's name as KWin shows it, and waits
    // until our workspace reports that window in front.
    void raise(const QString& caption, qint64 browserPid) {
        raiseWhere(QStringLiteral("caption.indexOf(\"%1 \") === 0").arg(caption),
                   [&](const FrontmostProcess::Snapshot& window) {
                       return window.applicationName == chromeName && window.pid == browserPid &&
                              window.windowTitle.startsWith(caption + u' ');
                   });
    }

    // Has KWin activate the window of that id, and waits until our workspace reports it in front.
    void raiseWindow(const QString& windowId) {
        raiseWhere(QStringLiteral("String(internalId) === \"%1\"").arg(windowId),
                   [&](const FrontmostProcess::Snapshot& window) { return window.windowId == windowId; });
    }

    // Has KWin activate the window whose properties meet the script's `condition`, through a script of its own as a
    // user's click would, and waits until our workspace reports a window in front that `isInFront` accepts.
    void raiseWhere(const QString& condition, const std::function<bool(const FrontmostProcess::Snapshot&)>& isInFront) {
        QTemporaryFile script;
        QVERIFY(script.open());
        script.write(QStringLiteral("var clients = workspace.clientList();\n"
                                    "for (var i = 0; i < clients.length; ++i) {\n"
                                    "    var caption = clients[i].caption, internalId = clients[i].internalId;\n"
                                    "    if (%1)\n"
                                    "        workspace.activeClient = clients[i];\n"
                                    "}\n")
                         .arg(condition)
                         .toUtf8());
        script.close();
        // The window may not be mapped yet; each try runs the script anew.
        QTRY_VERIFY_WITH_TIMEOUT(
            runScript(script.fileName()) && QTest::qWaitFor([&] { return isInFront(front()); }, 2000), patience);
    }

    static bool runScript(const QString& path) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.call(scriptingCall(QStringLiteral("unloadScript"), {raisingScript}));
        const QDBusMessage loaded = bus.call(scriptingCall(QStringLiteral("loadScript"), {path, raisingScript}));
        return loaded.type() == QDBusMessage::ReplyMessage &&
               bus.call(scriptingCall(QStringLiteral("start"))).type() == QDBusMessage::ReplyMessage;
    }

    std::unique_ptr<AccessibleTree> accessibility_;
    LocalPages pages_;
    InstalledApplications installed_;
    std::unique_ptr<HeadlessKWin> kwin_;
    NotificationCenter center_;
    std::unique_ptr<KWinWorkspace> workspace_;
};

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QString missing;
    if (QStandardPaths::findExecutable(QStringLiteral("kwin_wayland")).isEmpty())
        missing = QStringLiteral("kwin_wayland is not installed");
    else if (!ChromiumBrowser::isInstalled())
        missing = QStringLiteral("Chromium is not installed");
    return runDesktopTest<KWinBrowserDomainsTest>(missing, argc, argv);
}

#include "tst_kwinbrowserdomains.moc"
