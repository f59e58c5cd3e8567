#include "tests/e2e/AccessibleTree.h"
#include "tests/e2e/X11Desktop.h"
#include "tests/platform/X11TestWindow.h"
#include "tests/platform/X11WindowProcess.h"
#include "tests/support/FakeServiceProcess.h"
#include "tracking/configuration/ApplicationId.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <nlohmann/json.hpp>

#include <sys/prctl.h>

#include <algorithm>
#include <csignal>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

// Bounds every wait for something the application does. It only limits a failing run: a passing one goes on as soon
// as the thing happened, however loaded the machine is.
constexpr int patience = 30000;
// How long the test keeps an application frontmost: well above the configured shortest session (1 s), so that
// no session is folded away as a mere switch even when the machine is slow to deliver the focus change.
constexpr int holdMilliseconds = 3000;

constexpr char uploadPath[] = "/api/v1/user_activities";
// The name of the application's object on the accessibility bus (its application name).
const QString applicationName = QStringLiteral("Tarnwell");
const QString spotifyIdentifier = QStringLiteral("com.spotify.client");
const QString unlistedIdentifier = QStringLiteral("unlisted.app");
const QString demoEmail = QString::fromLatin1(FakeServiceProcess::demoEmail);
const QString demoPassword = QString::fromLatin1(FakeServiceProcess::demoPassword);

// The member of a JSON object; null when there is no such member (or no object), so that a malformed body fails a
// check instead of the test.
const nlohmann::json& member(const nlohmann::json& object, const char* key) {
    static const nlohmann::json none;
    if (!object.is_object())
        return none;
    const auto found = object.find(key);
    return found == object.end() ? none : *found;
}

QString text(const nlohmann::json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

const nlohmann::json& sessionsOf(const nlohmann::json& body) {
    static const nlohmann::json none = nlohmann::json::array();
    const nlohmann::json& sessions = member(body, "user_activities");
    return sessions.is_array() ? sessions : none;
}

QString identifierOf(const nlohmann::json& session) {
    return text(member(member(session, "desktop_app_attributes"), "app_identifier"));
}

QString nameOf(const nlohmann::json& session) {
    return text(member(member(session, "desktop_app_attributes"), "app_name"));
}

// A session's start or end, written in the upload's fixed offset from UTC; invalid when it has none.
QDateTime sessionTime(const nlohmann::json& body, const nlohmann::json& session, const char* key) {
    const QDateTime written = QDateTime::fromString(text(member(session, key)), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const nlohmann::json& offset = member(body, "timezone_offset");
    if (!written.isValid() || !offset.is_number_integer())
        return {};
    return QDateTime(written.date(), written.time(), QTimeZone(offset.get<int>()));
}

// Now, without the part of a second that the uploads' times leave out.
QDateTime wholeSecondNow() {
    return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
}

// Runs xdotool on the test's display and waits for it; true when it succeeded.
bool xdotool(const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(patience)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool click(const QPoint& point) {
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(point.x()),
                    QString::number(point.y()), QStringLiteral("click"), QStringLiteral("1")});
}

bool typeText(const QString& text) {
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

// Makes the window manager focus the window, and waits until it is the active window.
bool activate(const X11WindowProcess& window) {
    return xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window.id())});
}

// A process the test starts and that must not outlive it, even when the test crashes.
void startTiedToTest(QProcess& process, const QString& program, const QStringList& arguments = {}) {
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process.start(program, arguments);
}

void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    process.waitForFinished();
}

} // namespace

// The application as a user meets it: the built `tarnwell` program, installed into a private prefix whose Info.json
// points at tools/fake-service, on a private X server with openbox and the trayer tray host, with a private session
// bus and keyring (tests/platform/with-xvfb.sh and tests/run-with-keyring.sh). The test clicks the tray icon, signs
// in through the window (finding its fields over AT-SPI, clicking and typing with xdotool), switches between windows
// of two other programs, launches the program a second time and ends it with SIGTERM, and checks what reached the
// service. The test functions are steps of one session and run in order.
class ApplicationEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void clickOnTheTrayIconOpensTheWindowWhereTheUserSignsIn();
    void uploadsTheFrontmostApplicationsWithTheUnlistedOneMasked();
    void secondLaunchShowsTheRunningWindowAndEnds();
    void terminationMakesAFinalUploadAndExitsNormally();

private:
    void makePrivatePrefix();
    void startApplication();
    QString installedExecutable() const { return prefix_.filePath(QStringLiteral("bin/tarnwell")); }
    // Waits until the application shows an object that `matches`; none when it does not within the patience.
    std::optional<AccessibleTree::Item> waitForItem(const std::function<bool(const AccessibleTree::Item&)>& matches);
    std::optional<AccessibleTree::Item> waitForItemNamed(const QString& name);
    // Clicks the middle of the object.
    bool clickItem(const AccessibleTree::Item& item);
    // The bodies of the activity uploads the service received, oldest first.
    std::vector<nlohmann::json> uploads();
    std::vector<nlohmann::json> requestsTo(const char* path);

    std::unique_ptr<FakeServiceProcess> service_;
    QTemporaryDir prefix_;
    X11Desktop desktop_;
    std::unique_ptr<AccessibleTree> accessibility_;
    QProcess trayer_;
    QProcess application_;
    // Windows of two other programs: one the service's category list names, one it does not.
    std::unique_ptr<X11WindowProcess> spotify_;
    std::unique_ptr<X11WindowProcess> editor_;
    // The later steps need the account signed in by the first.
    bool isSignedIn_ = false;
};

void ApplicationEndToEndTest::initTestCase() {
    QVERIFY2(desktop_.isOpen(), "no X display: run the test under tests/platform/with-xvfb.sh");
    if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty())
        QSKIP("trayer is not installed (scripts/bootstrap installs it): there is no tray to click");
    // Made before the application starts, so that the accessibility bus is there when Qt looks for it.
    accessibility_ = std::make_unique<AccessibleTree>();
    if (!accessibility_->isConnected())
        QSKIP("the session has no accessibility bus: at-spi2-core is not installed (scripts/bootstrap installs it)");

    service_ = std::make_unique<FakeServiceProcess>();
    QVERIFY(service_->isRunning());
    QVERIFY(prefix_.isValid());
    makePrivatePrefix();
    if (QTest::currentTestFailed())
        return;

    // Focus switches and the tray host's dock need a window manager; the wrapper starts openbox and waits for it.
    QVERIFY2(X11TestWindow::windowManagerIsRunning(), "no window manager: run the test under with-xvfb.sh");
    // Mapped before the application starts: openbox focuses a new window, which must not take the focus from the
    // application's window later.
    spotify_ = std::make_unique<X11WindowProcess>("spotify", "Spotify");
    editor_ = std::make_unique<X11WindowProcess>("xeditor", "XEditor");
    QVERIFY(spotify_->id() != XCB_WINDOW_NONE);
    QVERIFY(editor_->id() != XCB_WINDOW_NONE);

    startTiedToTest(trayer_, QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top")});
    QTRY_VERIFY2_WITH_TIMEOUT(desktop_.hasSystemTray(), "trayer did not take the system tray", patience);

    startApplication();
    QVERIFY2(application_.waitForStarted(patience), qPrintable(application_.errorString()));
    QTRY_VERIFY2_WITH_TIMEOUT(desktop_.embeddedIcon(trayer_.processId()).has_value(),
                              "the application's icon did not appear in the tray", patience);
}

void ApplicationEndToEndTest::cleanupTestCase() {
    stop(application_);
    spotify_.reset();
    editor_.reset();
    stop(trayer_);
    // Fails the run for every request the service refused that a step did not already report.
    service_.reset();
}

// The program as installed: bin/tarnwell with share/<app id>/Info.json and fonts beside it.
void ApplicationEndToEndTest::makePrivatePrefix() {
    const QDir prefix(prefix_.path());
    QVERIFY(prefix.mkpath(QStringLiteral("bin")));
    const QString dataDir = QStringLiteral("share/") + QLatin1String(applicationId);
    QVERIFY(prefix.mkpath(dataDir));
    QVERIFY(QFile::copy(QStringLiteral(TARNWELL_EXECUTABLE), installedExecutable()));
    QVERIFY(QFile::link(QStringLiteral(TARNWELL_BUILD_DATA_DIR "/fonts"),
                        prefix.filePath(dataDir + QStringLiteral("/fonts"))));

    // The build's values, with the service on this test's port and times short enough for a test to watch.
    QFile built(QStringLiteral(TARNWELL_BUILD_DATA_DIR "/Info.json"));
    QVERIFY2(built.open(QIODevice::ReadOnly), qPrintable(built.fileName()));
    nlohmann::ordered_json info = nlohmann::ordered_json::parse(built.readAll().toStdString());
    info["ROOT_URL"] = service_->url().toString().toStdString();
    // Nothing may be reported anywhere but to the local service.
    info["ENVIRONMENT"] = "Development";
    info["SENTRY_DSN"] = "";
    info["SECONDS_BETWEEN_API_SENDS"] = "2";
    info["SECONDS_MIN_APP_SESSION"] = "1";
    // The test gives no input while it holds a window; that must not count as the user being away.
    info["MIN_IDLE_TIME"] = "600";
    QFile written(prefix.filePath(dataDir + QStringLiteral("/Info.json")));
    QVERIFY(written.open(QIODevice::WriteOnly));
    QVERIFY(written.write(QByteArray::fromStdString(info.dump(2))) > 0);
}

void ApplicationEndToEndTest::startApplication() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Qt publishes a Qt Quick window over AT-SPI only when asked to (no screen reader runs here).
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    application_.setProcessEnvironment(environment);
    startTiedToTest(application_, installedExecutable());
}

void ApplicationEndToEndTest::clickOnTheTrayIconOpensTheWindowWhereTheUserSignsIn() {
    const qint64 pid = application_.processId();
    // With a tray, the window waits for a click on the icon.
    QVERIFY(desktop_.listedWindows(pid).isEmpty());

    const std::optional<QRect> icon = desktop_.embeddedIcon(trayer_.processId());
    QVERIFY(icon);
    QVERIFY(click(icon->center()));
    // The window takes the focus, so that it goes again when the user turns elsewhere.
    QTRY_COMPARE_WITH_TIMEOUT(desktop_.activeWindowPid(), pid, patience);

    const std::optional<AccessibleTree::Item> email = waitForItemNamed(QStringLiteral("Email Input"));
    QVERIFY2(email, "the sign-in screen's e-mail field did not appear");
    QVERIFY(clickItem(*email));
    QTRY_VERIFY_WITH_TIMEOUT(accessibility_->hasState(*email, AccessibleTree::State::focused), patience);
    QVERIFY(typeText(demoEmail));
    QTRY_COMPARE_WITH_TIMEOUT(accessibility_->text(*email), demoEmail, patience);

    // Qt never publishes the accessible name of a password field ("Password Input" here); it gives the field's
    // placeholder as its description instead.
    const std::optional<AccessibleTree::Item> password =
        waitForItem([](const AccessibleTree::Item& item) { return item.description == QLatin1String("Password"); });
    QVERIFY2(password, "the sign-in screen's password field did not appear");
    QVERIFY(clickItem(*password));
    QTRY_VERIFY_WITH_TIMEOUT(accessibility_->hasState(*password, AccessibleTree::State::focused), patience);
    QVERIFY(typeText(demoPassword));

    // Found by its identifier, as every control the tests reach.
    const std::optional<AccessibleTree::Item> logIn = waitForItemNamed(QStringLiteral("Log In Button"));
    QVERIFY2(logIn, "the sign-in screen's Log In button did not appear");
    // Enabled once both fields hold text.
    QTRY_VERIFY_WITH_TIMEOUT(accessibility_->hasState(*logIn, AccessibleTree::State::enabled), patience);
    QVERIFY(clickItem(*logIn));

    QTRY_COMPARE_WITH_TIMEOUT(requestsTo("/oauth/token").size(), std::size_t(1), patience);
    const nlohmann::json token =
        nlohmann::json::parse(text(requestsTo("/oauth/token").front()["body"]).toStdString(), nullptr, false);
    QCOMPARE(text(member(token, "grant_type")), QStringLiteral("password"));
    QCOMPARE(text(member(token, "email")), demoEmail);
    QCOMPARE(text(member(token, "password")), demoPassword);

    // The window now shows the main page, with the account card of the signed-in user.
    const std::optional<AccessibleTree::Item> username = waitForItemNamed(QStringLiteral("Username"));
    QVERIFY2(username, "the main page did not appear after signing in");
    QVERIFY(accessibility_->hasState(*username, AccessibleTree::State::showing));
    QVERIFY(!accessibility_->findNamed(applicationName, QStringLiteral("Email Input")));
    QCOMPARE(service_->takeViolations(), QStringList());
    isSignedIn_ = true;
}

void ApplicationEndToEndTest::uploadsTheFrontmostApplicationsWithTheUnlistedOneMasked() {
    if (!isSignedIn_)
        QSKIP("needs the account signed in by the first step");

    QVERIFY(activate(*spotify_));
    // Under the icon the window behaves as a menu: it goes when the user turns to another program.
    QTRY_VERIFY_WITH_TIMEOUT(desktop_.listedWindows(application_.processId()).isEmpty(), patience);
    QTest::qWait(holdMilliseconds);
    QVERIFY(activate(*editor_));
    QTest::qWait(holdMilliseconds);

    // The first upload after the switch carries the ended Spotify session and, after it, the editor's open one.
    const auto switchFromSpotify = [](const nlohmann::json& body) {
        const nlohmann::json& sessions = sessionsOf(body);
        for (auto spotify = sessions.begin(); spotify != sessions.end(); ++spotify) {
            const QDateTime spotifyEnd = sessionTime(body, *spotify, "end_time");
            if (identifierOf(*spotify) != spotifyIdentifier || !spotifyEnd.isValid())
                continue;
            for (auto later = spotify + 1; later != sessions.end(); ++later)
                if (identifierOf(*later) == unlistedIdentifier && sessionTime(body, *later, "start_time") >= spotifyEnd)
                    return true;
        }
        return false;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(std::ranges::any_of(uploads(), switchFromSpotify),
                              "no upload holds the Spotify session followed by the editor's", patience);

    // A listed application goes in clear, under the name the service's list knows; everything else (the editor,
    // and Tarnwell's own window while it had the focus) only as the unlisted placeholder.
    for (const nlohmann::json& body : uploads()) {
        for (const nlohmann::json& session : sessionsOf(body)) {
            const QString identifier = identifierOf(session);
            const QString name = nameOf(session);
            if (identifier == spotifyIdentifier)
                QCOMPARE(name, QStringLiteral("Spotify"));
            else
                QCOMPARE(std::pair(identifier, name), std::pair(unlistedIdentifier, QStringLiteral("Unlisted apps")));
        }
        QVERIFY(!QString::fromStdString(body.dump()).contains(QLatin1String("editor"), Qt::CaseInsensitive));
    }
    QCOMPARE(service_->takeViolations(), QStringList());
}

void ApplicationEndToEndTest::secondLaunchShowsTheRunningWindowAndEnds() {
    if (!isSignedIn_)
        QSKIP("needs the account signed in by the first step");
    QVERIFY(desktop_.listedWindows(application_.processId()).isEmpty()); // the previous step's switch closed it
    const std::size_t uploadsBefore = uploads().size();

    QProcess second;
    second.setProcessEnvironment(application_.processEnvironment());
    startTiedToTest(second, installedExecutable());
    QVERIFY2(second.waitForFinished(patience), "the second launch did not end");
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);

    // The first one runs on: it shows its window, as the second asked, and goes on uploading.
    QCOMPARE(application_.state(), QProcess::Running);
    QTRY_VERIFY2_WITH_TIMEOUT(!desktop_.listedWindows(application_.processId()).isEmpty(),
                              "the running instance did not show its window", patience);
    QTRY_VERIFY_WITH_TIMEOUT(uploads().size() > uploadsBefore, patience);
    QCOMPARE(application_.state(), QProcess::Running);
    QCOMPARE(service_->takeViolations(), QStringList());
}

void ApplicationEndToEndTest::terminationMakesAFinalUploadAndExitsNormally() {
    if (!isSignedIn_)
        QSKIP("needs the account signed in by the first step");

    const QDateTime switchedAt = wholeSecondNow();
    QVERIFY(activate(*spotify_));
    QTest::qWait(holdMilliseconds);
    // Once the application has uploaded the new Spotify session (still open), the signal comes right after an
    // upload, well before the next one is due.
    const auto endsWithNewSpotifySession = [&switchedAt](const nlohmann::json& body) {
        const nlohmann::json& sessions = sessionsOf(body);
        return !sessions.empty() && identifierOf(sessions.back()) == spotifyIdentifier &&
               sessionTime(body, sessions.back(), "start_time") >= switchedAt;
    };
    QTRY_VERIFY_WITH_TIMEOUT(!uploads().empty() && endsWithNewSpotifySession(uploads().back()), patience);

    const std::size_t uploadsBefore = uploads().size();
    const QDateTime signalledAt = wholeSecondNow();
    QCOMPARE(::kill(pid_t(application_.processId()), SIGTERM), 0);
    QVERIFY2(application_.waitForFinished(patience), "the application did not end after SIGTERM");
    QCOMPARE(application_.exitStatus(), QProcess::NormalExit);
    QCOMPARE(application_.exitCode(), 0);

    // The last upload came after the signal and ends the Spotify session at the moment it was made.
    const std::vector<nlohmann::json> all = uploads();
    QVERIFY2(all.size() > uploadsBefore, "no upload after SIGTERM");
    const nlohmann::json& last = all.back();
    QVERIFY(endsWithNewSpotifySession(last));
    const QDateTime end = sessionTime(last, sessionsOf(last).back(), "end_time");
    QVERIFY(end.isValid());
    QVERIFY2(end >= signalledAt, qPrintable(end.toString(Qt::ISODate) + " is before the signal"));
    QCOMPARE(service_->takeViolations(), QStringList());
}

std::optional<AccessibleTree::Item>
ApplicationEndToEndTest::waitForItem(const std::function<bool(const AccessibleTree::Item&)>& matches) {
    std::optional<AccessibleTree::Item> found;
    if (QTest::qWaitFor([&] { return (found = accessibility_->find(applicationName, matches)).has_value(); }, patience))
        return found;
    return std::nullopt;
}

std::optional<AccessibleTree::Item> ApplicationEndToEndTest::waitForItemNamed(const QString& name) {
    return waitForItem([&name](const AccessibleTree::Item& item) { return item.name == name; });
}

bool ApplicationEndToEndTest::clickItem(const AccessibleTree::Item& item) {
    const QRect bounds = accessibility_->extents(item);
    return !bounds.isEmpty() && click(bounds.center());
}

std::vector<nlohmann::json> ApplicationEndToEndTest::uploads() {
    std::vector<nlohmann::json> bodies;
    for (const nlohmann::json& request : requestsTo(uploadPath))
        bodies.push_back(nlohmann::json::parse(text(request["body"]).toStdString(), nullptr, false));
    return bodies;
}

std::vector<nlohmann::json> ApplicationEndToEndTest::requestsTo(const char* path) {
    std::vector<nlohmann::json> matching;
    for (const nlohmann::json& request : service_->requests())
        if (request["path"] == path && request["method"] == "POST")
            matching.push_back(request);
    return matching;
}

QTEST_GUILESS_MAIN(ApplicationEndToEndTest)
#include "tst_applicationendtoend.moc"
