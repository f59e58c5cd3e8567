#include "tests/e2e/AccessibilityEventLog.h"
#include "tests/e2e/AccessibleTree.h"
#include "tests/e2e/ChromiumBrowser.h"
#include "tests/e2e/DesktopUser.h"
#include "tests/e2e/HungKeyring.h"
#include "tests/e2e/InstalledApplication.h"
#include "tests/e2e/JsonMember.h"
#include "tests/e2e/LocalPages.h"
#include "tests/e2e/TiedProcess.h"
#include "tests/e2e/UploadBodies.h"
#include "tests/e2e/X11Desktop.h"
#include "tests/platform/X11TestWindow.h"
#include "tests/platform/X11WindowProcess.h"
#include "tests/support/FakeServiceProcess.h"

#include <QDBusInterface>
#include <QDBusMetaType>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTimeZone>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <cstdio>

using namespace tarnwell;
using namespace tarnwell::testing;

// The steps after the first need the account it signed in. Both macros end the calling test function, which a helper
// function could not do.
#define SKIP_UNLESS_SIGNED_IN()                                                                                        \
    do {                                                                                                               \
        if (!isSignedIn_)                                                                                              \
            QSKIP("needs the account signed in by the first step");                                                    \
    } while (false)
// A step that starts the program afresh; a restart that failed ends the step.
#define RESTART_OR_END_THE_STEP()                                                                                      \
    do {                                                                                                               \
        restart();                                                                                                     \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

namespace {

// How long the test keeps an application frontmost: well above the configured shortest session (1 s), so that
// no session is folded away as a mere switch even when the machine is slow to deliver the focus change.
constexpr int holdMilliseconds = 3000;

constexpr char uploadPath[] = "/api/v1/user_activities";
const QString spotifyIdentifier = QStringLiteral("com.spotify.client");
const QString unlistedIdentifier = QStringLiteral("unlisted.app");
const QString demoEmail = QString::fromLatin1(FakeServiceProcess::demoEmail);
const QString demoPassword = QString::fromLatin1(FakeServiceProcess::demoPassword);
// A wrong password made of letters that nothing else on the screen or the bus carries, one at a time or together.
const QString wrongPassword = QStringLiteral("QJXZVKQJ");
const QChar maskCharacter(0x2022);

bool isMask(const QString& text) {
    return std::ranges::all_of(text, [](QChar character) { return character == maskCharacter; });
}

// The pieces of the password that would show it on the bus: for the wrong password each of its letters as a string
// of its own (one typed key's text change) and each pair; for the demo password every piece of four that the e-mail
// address, typed in clear, does not hold as well.
QList<QByteArray> piecesOfThePasswords() {
    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < wrongPassword.size(); ++at) {
        pieces.append("\"" + wrongPassword.mid(at, 1).toUtf8() + "\"");
        if (at + 1 < wrongPassword.size())
            pieces.append(wrongPassword.mid(at, 2).toUtf8());
    }
    for (qsizetype at = 0; at + 4 <= demoPassword.size(); ++at)
        if (!demoEmail.contains(demoPassword.mid(at, 4)))
            pieces.append(demoPassword.mid(at, 4).toUtf8());
    return pieces;
}

QString identifierOf(const nlohmann::json& session) {
    return text(member(member(session, "desktop_app_attributes"), "app_identifier"));
}

QString nameOf(const nlohmann::json& session) {
    return text(member(member(session, "desktop_app_attributes"), "app_name"));
}

bool activate(const X11WindowProcess& window) {
    return DesktopUser::activate(window.id());
}

// Whether the signal is pending for the process (sent, not yet delivered), as /proc tells.
bool isPending(qint64 pid, int signalNumber) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const quint64 bit = quint64(1) << (signalNumber - 1);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigPnd:") || line.startsWith("ShdPnd:"))
            if (line.mid(7).trimmed().toULongLong(nullptr, 16) & bit)
                return true;
    return false;
}

} // namespace

// The application as a user meets it: the built `tarnwell` program, installed into a private prefix whose Info.json
// points at tools/fake-service, on a private X server with openbox and the trayer tray host, with a private session
// bus and keyring (tests/platform/with-xvfb.sh and tests/run-with-keyring.sh). The test clicks the tray icon, signs
// in through the window (finding its fields over AT-SPI, clicking and typing with xdotool), switches between windows
// of two other programs and to a browser showing a page, launches the program a second time and ends it with SIGTERM,
// and checks what reached the service. The test functions are steps of one session and run in order.
class ApplicationEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void signInScreenTakesTypingAtOnceAndSpeaksWhatItShows();
    void passwordFieldShowsAssistiveTechnologiesOnlyItsMask();
    void tabVisitsEachControlInOrderUnderTheNameItShows();
    void failedSignInIsAnnouncedAndClearsThePassword();
    void clickOnTheTrayIconOpensTheWindowWhereTheUserSignsIn();
    void accessibilityBusNeverCarriedThePassword();
    void uploadsTheFrontmostApplicationsWithTheUnlistedOneMasked();
    void switchToTheBrowserUploadsTheDomainOfItsPage();
    void secondLaunchShowsTheRunningWindowAndEnds();
    void terminationMakesAFinalUploadAndExitsNormally();
    void hangUpMakesTheFinalUploadLikeTermination();
    void quitDuringADelayedUploadSendsTheSessionsEndedAtTheQuit();
    void quitWaitsForASlowFinalUpload();
    void secondTerminationSignalEndsTheQuitAtOnce();
    void logOutUnderWayAtTheQuitIsCompleted();
    void secondLaunchWhileTheKeyringHangsShowsTheWindowOnceStarted();
    void terminationWhileTheKeyringHangsEndsNormally();

private:
    // Starts the program again (signed in since the first step), its standard error read by the test, and waits for
    // its first upload. Ends a run a failed step left behind, and withdraws the replies it scripted.
    void restart();
    // Sends the signal and waits until the program has ended normally with 0.
    void endWith(int signalNumber) { endWith(application_, signalNumber); }
    static void endWith(QProcess& program, int signalNumber);
    // Starts the program on the keyring's bus, and waits until its start-up waits for the keyring.
    void startWhileTheKeyringHangs(QProcess& program, const HungKeyring& keyring);
    // The line the program printed at its end about its final upload; empty when there is none.
    QString finalUploadLine();
    // Whether the keyring holds any item of the application's tokens.
    static bool keyringHoldsTokens();
    // The last upload carries the Spotify session, ended at the signal or later, and the program said it was sent.
    void checkFinalUploadEndedSpotifyAt(const QDateTime& signalledAt);
    // Scripts the next `times` uploads to be answered after `delayMs` only.
    void delayUploads(int delayMs, int times);
    // The bodies of the activity uploads the service received, oldest first.
    std::vector<nlohmann::json> uploads();
    std::vector<nlohmann::json> requestsTo(const char* path);

    std::unique_ptr<FakeServiceProcess> service_;
    std::unique_ptr<InstalledApplication> installed_;
    X11Desktop desktop_;
    std::unique_ptr<AccessibleTree> accessibility_;
    // Every accessibility event of the session, from before the program starts.
    std::unique_ptr<AccessibilityEventLog> events_;
    // How many events the log held when the sign-in was sent: from then on the sign-in screen goes away, and an
    // event's source may leave the tree before the log's question about it arrives.
    qsizetype eventsBeforeTheSignInScreenWent_ = 0;
    std::unique_ptr<DesktopUser> user_;
    QProcess trayer_;
    QProcess application_;
    // Windows of two other programs: one the service's category list names, one it does not.
    std::unique_ptr<X11WindowProcess> spotify_;
    std::unique_ptr<X11WindowProcess> editor_;
    // The later steps need the account signed in by the first.
    bool isSignedIn_ = false;
    // Whether the steps before the sign-in left the window open.
    bool isWindowOpen_ = false;
    // Standard error of the latest run that restart() began, as far as read.
    QByteArray errorOutput_;
};

void ApplicationEndToEndTest::initTestCase() {
    QVERIFY2(desktop_.isOpen(), "no X display: run the test under tests/platform/with-xvfb.sh");
    if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty())
        QSKIP("trayer is not installed (scripts/bootstrap installs it): there is no tray to click");
    // Made before the application starts, so that the accessibility bus is there when Qt looks for it.
    accessibility_ = std::make_unique<AccessibleTree>();
    if (!accessibility_->isConnected())
        QSKIP("the session has no accessibility bus: at-spi2-core is not installed (scripts/bootstrap installs it)");
    user_ = std::make_unique<DesktopUser>(*accessibility_);
    events_ = std::make_unique<AccessibilityEventLog>(*accessibility_);
    QVERIFY2(events_->error().isEmpty(), qPrintable(events_->error()));

    service_ = std::make_unique<FakeServiceProcess>();
    QVERIFY(service_->isRunning());
    // The build's values, with the service on this test's port and times short enough for a test to watch.
    installed_ = std::make_unique<InstalledApplication>(InstalledApplication::localValues(
        service_->url(),
        {
            {"SECONDS_BETWEEN_API_SENDS", "2"},
            {"SECONDS_MIN_APP_SESSION", "1"},
            // The test gives no input while it holds a window; that must not count as the user being away.
            {"MIN_IDLE_TIME", "600"},
        }));
    QVERIFY2(installed_->error().isEmpty(), qPrintable(installed_->error()));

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

    installed_->start(application_);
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

// The window opens with the e-mail field focused, so typing goes straight into it; a screen reader names each control
// by what it shows, never by the identifiers that tests and tools use.
void ApplicationEndToEndTest::signInScreenTakesTypingAtOnceAndSpeaksWhatItShows() {
    const qint64 pid = application_.processId();
    const std::optional<QRect> icon = desktop_.embeddedIcon(trayer_.processId());
    QVERIFY(icon);
    QVERIFY(DesktopUser::click(icon->center()));
    QTRY_COMPARE_WITH_TIMEOUT(desktop_.activeWindowPid(), pid, patience);
    isWindowOpen_ = true;

    const std::optional<AccessibleTree::Item> email = user_->waitForItemNamed(QStringLiteral("Email"));
    QVERIFY2(email, "no field is named as it shows itself: Email");
    QTRY_VERIFY_WITH_TIMEOUT(accessibility_->hasState(*email, AccessibleTree::State::focused), patience);
    QVERIFY(DesktopUser::typeText(demoEmail));
    QTRY_COMPARE_WITH_TIMEOUT(accessibility_->text(*email), demoEmail, patience);

    for (const char* shown : {"Minimize", "Quit", "Log In", "Forgot your password?", "No account? Sign up here"})
        QVERIFY2(user_->waitForItemNamed(QString::fromUtf8(shown)), shown);
    for (const char* identifier :
         {"Minimize App Button", "Quit App Button", "Email Input", "Log In Button", "Forgot Password Button"})
        QVERIFY2(!accessibility_->findNamed(DesktopUser::applicationName, QString::fromUtf8(identifier)), identifier);
}

// A screen reader meets one password object, in the tree, named as it shows itself, with the mask as its text.
void ApplicationEndToEndTest::passwordFieldShowsAssistiveTechnologiesOnlyItsMask() {
    if (!isWindowOpen_)
        QSKIP("needs the sign-in screen opened by the previous step");
    const std::optional<AccessibleTree::Item> password = user_->waitForItem([this](const AccessibleTree::Item& item) {
        return accessibility_->role(item) == AccessibleTree::passwordTextRole;
    });
    QVERIFY2(password, "the sign-in screen has no password field");
    QVERIFY(user_->clickItem(*password));
    QTRY_VERIFY_WITH_TIMEOUT(accessibility_->hasState(*password, AccessibleTree::State::focused), patience);
    QVERIFY(DesktopUser::typeText(wrongPassword));

    // Log In is enabled once the password has arrived in full.
    const std::optional<AccessibleTree::Item> logIn = user_->waitForItemNamed(QStringLiteral("Log In"));
    QVERIFY(logIn);
    QTRY_VERIFY_WITH_TIMEOUT(accessibility_->hasState(*logIn, AccessibleTree::State::enabled), patience);
    QCOMPARE(accessibility_->text(*password), QString(wrongPassword.size(), maskCharacter));
    QCOMPARE(password->name, QStringLiteral("Password"));
    QVERIFY(!accessibility_->find(DesktopUser::applicationName, [&](const AccessibleTree::Item& item) {
        return item.path != password->path && accessibility_->role(item) == AccessibleTree::passwordTextRole;
    }));
}

// Tab moves through the controls in the order they show, from the password field round to it again; a screen reader
// hears of each once, from an object in the tree, by the name it shows.
void ApplicationEndToEndTest::tabVisitsEachControlInOrderUnderTheNameItShows() {
    if (!isWindowOpen_)
        QSKIP("needs the sign-in screen opened by the previous step");
    const QStringList order = {QStringLiteral("Log In"),
                               QStringLiteral("Forgot your password?"),
                               QStringLiteral("No account? Sign up here"),
                               QStringLiteral("Minimize"),
                               QStringLiteral("Quit"),
                               QStringLiteral("Email"),
                               QStringLiteral("Password")};
    const auto focusEventsSince = [this](qsizetype mark) {
        QList<AccessibilityEventLog::Event> found;
        for (const AccessibilityEventLog::Event& event : events_->since(mark))
            if (event.member == QLatin1String("Focus"))
                found.append(event);
        return found;
    };
    // The focus events of the previous steps have arrived: the last one is the password field's.
    QTRY_VERIFY_WITH_TIMEOUT(!focusEventsSince(0).isEmpty() &&
                                 focusEventsSince(0).last().source.name == QLatin1String("Password"),
                             patience);
    const qsizetype start = events_->size();
    for (qsizetype step = 0; step < order.size(); ++step) {
        QVERIFY(DesktopUser::pressKeys(QStringLiteral("Tab")));
        QTRY_VERIFY2_WITH_TIMEOUT(focusEventsSince(start).size() > step,
                                  qPrintable(QStringLiteral("no focus event for ") + order[step]), patience);
    }
    QTest::qWait(500); // a second focus event for the last control would come with the first
    const QList<AccessibilityEventLog::Event> focused = focusEventsSince(start);
    QStringList names;
    for (const AccessibilityEventLog::Event& event : focused) {
        names.append(event.source.name);
        QVERIFY2(event.indexInParent >= 0, qPrintable(event.source.name + QStringLiteral(" is in no parent")));
    }
    QCOMPARE(names, order);
    QCOMPARE(focused.last().role, AccessibleTree::passwordTextRole);
    QCOMPARE(focused.last().text, QString(wrongPassword.size(), maskCharacter));
}

// The failure's message appears away from the focus, in answer to the press: it is announced as a notification that
// shows, and it stays in the tree. The password field is emptied, and the user types again.
void ApplicationEndToEndTest::failedSignInIsAnnouncedAndClearsThePassword() {
    if (!isWindowOpen_)
        QSKIP("needs the sign-in screen opened by the previous step");
    const qsizetype mark = events_->size();
    QVERIFY(DesktopUser::pressKeys(QStringLiteral("Return")));
    const auto announced = [&] {
        return std::ranges::any_of(events_->since(mark), [](const AccessibilityEventLog::Event& event) {
            return event.member == QLatin1String("StateChanged") && event.kind == QLatin1String("showing") &&
                   event.detail1 == 1 && event.source.name == QLatin1String("Invalid login details") &&
                   event.role == AccessibleTree::notificationRole && event.indexInParent >= 0;
        });
    };
    QTRY_VERIFY2_WITH_TIMEOUT(announced(), "the failure message was not announced as a notification", patience);
    QVERIFY(!accessibility_->findNamed(DesktopUser::applicationName, QStringLiteral("Log In Response Text")));

    const std::optional<AccessibleTree::Item> password = user_->waitForItemNamed(QStringLiteral("Password"));
    QVERIFY(password);
    QTRY_COMPARE_WITH_TIMEOUT(accessibility_->text(*password), QString(), patience);
    QVERIFY(user_->clickItem(*password));
    QTRY_VERIFY_WITH_TIMEOUT(accessibility_->hasState(*password, AccessibleTree::State::focused), patience);
    QVERIFY(DesktopUser::typeText(wrongPassword));
    QTRY_COMPARE_WITH_TIMEOUT(accessibility_->text(*password), QString(wrongPassword.size(), maskCharacter), patience);
}

void ApplicationEndToEndTest::clickOnTheTrayIconOpensTheWindowWhereTheUserSignsIn() {
    const qint64 pid = application_.processId();
    if (isWindowOpen_) {
        // Left open by the steps before: it goes as the user turns to another program. A click on the icon within a
        // quarter of a second of that counts as the click that took the focus away and opens nothing; a user's next
        // click comes later.
        QVERIFY(activate(*editor_));
        QTRY_VERIFY_WITH_TIMEOUT(desktop_.listedWindows(pid).isEmpty(), patience);
        isWindowOpen_ = false;
        QTest::qWait(1000);
    }
    // With a tray, the window waits for a click on the icon.
    QVERIFY(desktop_.listedWindows(pid).isEmpty());
    const std::size_t tokenRequestsBefore = requestsTo("/oauth/token").size();

    const std::optional<QRect> icon = desktop_.embeddedIcon(trayer_.processId());
    QVERIFY(icon);
    QVERIFY(DesktopUser::click(icon->center()));
    // The window takes the focus, so that it goes again when the user turns elsewhere.
    QTRY_COMPARE_WITH_TIMEOUT(desktop_.activeWindowPid(), pid, patience);

    const QString failure = user_->signIn(demoEmail, demoPassword);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    eventsBeforeTheSignInScreenWent_ = events_->size();

    QTRY_COMPARE_WITH_TIMEOUT(requestsTo("/oauth/token").size(), tokenRequestsBefore + 1, patience);
    const nlohmann::json token =
        nlohmann::json::parse(text(requestsTo("/oauth/token").back()["body"]).toStdString(), nullptr, false);
    QCOMPARE(text(member(token, "grant_type")), QStringLiteral("password"));
    QCOMPARE(text(member(token, "email")), demoEmail);
    QCOMPARE(text(member(token, "password")), demoPassword);

    // The window now shows the main page, with the account card of the signed-in user, spoken as it reads.
    const std::optional<AccessibleTree::Item> username = user_->waitForItemNamed(demoEmail);
    QVERIFY2(username, "the main page did not appear after signing in");
    QVERIFY(accessibility_->hasState(*username, AccessibleTree::State::showing));
    QVERIFY(!accessibility_->findNamed(DesktopUser::applicationName, QStringLiteral("Email")));
    QCOMPARE(service_->takeViolations(), QStringList());
    isSignedIn_ = true;
}

// Over the whole sign-in (the wrong password typed, the failed sign-in that emptied the field, the wrong password
// typed again, the demo password typed over it and the sign-in) no message on the accessibility bus carried what was
// typed into the password field, neither an event nor a reply to a screen reader's question; focus went only to
// objects of the tree, and no nameless password object sent an event.
void ApplicationEndToEndTest::accessibilityBusNeverCarriedThePassword() {
    const QByteArray capture = events_->busCapture();
    const QList<AccessibilityEventLog::Event> events = events_->events();
    // The later steps need no screen reader, and the browser's events would each be asked about.
    events_.reset();
    QVERIFY(!capture.isEmpty());
    for (const QByteArray& piece : piecesOfThePasswords())
        QVERIFY2(!capture.contains(piece), "the accessibility bus carried " + piece);

    qsizetype passwordEvents = 0;
    for (qsizetype index = 0; index < events.size(); ++index) {
        const AccessibilityEventLog::Event& event = events[index];
        const QString what = event.member + QLatin1Char(':') + event.kind + QStringLiteral(" from ") +
                             event.source.name + QLatin1Char(' ') + event.source.path;
        if (event.role == AccessibleTree::passwordTextRole) {
            ++passwordEvents;
            QVERIFY2(isMask(event.text), qPrintable(what + QStringLiteral(" reads ") + event.text));
            QVERIFY2(isMask(event.data), qPrintable(what + QStringLiteral(" carries ") + event.data));
        }
        const bool isAnswered = !event.source.name.isNull() && event.role != 0;
        // Focus moves only to objects of the tree. Caret and text events are not held to that: the window and its
        // fields go when it closes, and the log may ask about an event's source after it has left the tree.
        if (event.member == QLatin1String("Focus") && isAnswered && index < eventsBeforeTheSignInScreenWent_)
            QVERIFY2(event.indexInParent >= 0, qPrintable(what + QStringLiteral(" is in no parent")));
        // A password object is the field as it shows itself, never a nameless stand-in beside it.
        if (event.role == AccessibleTree::passwordTextRole && isAnswered)
            QVERIFY2(!event.source.name.isEmpty(), qPrintable(what + QStringLiteral(" has no name")));
    }
    // The password field's typing was heard: as mask characters.
    QVERIFY(passwordEvents > 0);
    QVERIFY(isSignedIn_);
}

void ApplicationEndToEndTest::uploadsTheFrontmostApplicationsWithTheUnlistedOneMasked() {
    SKIP_UNLESS_SIGNED_IN();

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

void ApplicationEndToEndTest::switchToTheBrowserUploadsTheDomainOfItsPage() {
    SKIP_UNLESS_SIGNED_IN();
    if (!ChromiumBrowser::isInstalled())
        QSKIP("Chromium is not installed (scripts/bootstrap installs it)");
    LocalPages pages;
    ChromiumBrowser chrome(true, {pages.url(QStringLiteral("127.0.0.1"), QStringLiteral("tarnwell"))});
    const xcb_window_t window = chrome.waitForWindow();
    QVERIFY(window != XCB_WINDOW_NONE);
    const QDateTime switchedAt = wholeSecondNow();
    QVERIFY(DesktopUser::activate(window));

    // The browser's session, named in clear as every supported browser is, carries a web session from after the
    // switch, on the page's domain, which the demo category list names.
    const auto holdsThePage = [&](const nlohmann::json& body) {
        for (const nlohmann::json& session : sessionsOf(body)) {
            const nlohmann::json& webSessions = member(session, "web_sessions_attributes");
            if (nameOf(session) != QLatin1String("Google Chrome") || !webSessions.is_array())
                continue;
            for (const nlohmann::json& web : webSessions)
                if (text(member(member(web, "web_domain_attributes"), "domain")) == QLatin1String("127.0.0.1") &&
                    sessionTime(body, web, "start_time") >= switchedAt)
                    return true;
        }
        return false;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(std::ranges::any_of(uploads(), holdsThePage),
                              "no upload holds the browser's session on the page's domain", patience);
    QVERIFY(activate(*editor_));
    QCOMPARE(service_->takeViolations(), QStringList());
}

void ApplicationEndToEndTest::secondLaunchShowsTheRunningWindowAndEnds() {
    SKIP_UNLESS_SIGNED_IN();
    QVERIFY(desktop_.listedWindows(application_.processId()).isEmpty()); // the previous step's switch closed it
    const std::size_t uploadsBefore = uploads().size();

    QProcess second;
    second.setProcessEnvironment(application_.processEnvironment());
    startTiedToTest(second, installed_->executable());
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
    SKIP_UNLESS_SIGNED_IN();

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

// SIGHUP (the terminal closed, the session's scope stopped) ends the program through the same quit: the final upload
// carries the Spotify session ended at the signal.
void ApplicationEndToEndTest::hangUpMakesTheFinalUploadLikeTermination() {
    SKIP_UNLESS_SIGNED_IN();
    QVERIFY(activate(*spotify_));
    RESTART_OR_END_THE_STEP();
    const std::size_t uploadsBefore = uploads().size();
    const QDateTime signalledAt = wholeSecondNow();
    endWith(SIGHUP);
    QVERIFY2(uploads().size() > uploadsBefore, "no upload after SIGHUP");
    checkFinalUploadEndedSpotifyAt(signalledAt);
}

// The quit comes while an upload waits for its slow reply: it lets that upload finish, then sends the sessions it
// ended.
void ApplicationEndToEndTest::quitDuringADelayedUploadSendsTheSessionsEndedAtTheQuit() {
    SKIP_UNLESS_SIGNED_IN();
    RESTART_OR_END_THE_STEP();
    const std::size_t uploadsBefore = uploads().size();
    delayUploads(2000, 1);
    QTRY_VERIFY_WITH_TIMEOUT(uploads().size() > uploadsBefore, patience);
    const QDateTime signalledAt = wholeSecondNow();
    endWith(SIGTERM);
    QVERIFY2(uploads().size() >= uploadsBefore + 2, "no final upload after the delayed one");
    checkFinalUploadEndedSpotifyAt(signalledAt);
}

// The final upload's reply takes 10 seconds: the quit waits for it, as long as the request's own time limit allows,
// and the sessions ended at the quit arrive.
void ApplicationEndToEndTest::quitWaitsForASlowFinalUpload() {
    SKIP_UNLESS_SIGNED_IN();
    QVERIFY(activate(*spotify_));
    RESTART_OR_END_THE_STEP();
    const std::size_t uploadsBefore = uploads().size();
    // Right after an upload: the next one is the quit's own, or a tick's that the quit waits for before its own.
    delayUploads(10000, 1);
    const QDateTime signalledAt = wholeSecondNow();
    endWith(SIGTERM);
    QVERIFY2(uploads().size() > uploadsBefore, "no upload after SIGTERM");
    checkFinalUploadEndedSpotifyAt(signalledAt);
}

// A second SIGTERM during the quit (a user who does not want to wait) ends it without waiting for the bound.
void ApplicationEndToEndTest::secondTerminationSignalEndsTheQuitAtOnce() {
    SKIP_UNLESS_SIGNED_IN();
    RESTART_OR_END_THE_STEP();
    const std::size_t uploadsBefore = uploads().size();
    delayUploads(120000, 100);
    QTRY_VERIFY_WITH_TIMEOUT(uploads().size() > uploadsBefore, patience);
    QCOMPARE(::kill(pid_t(application_.processId()), SIGTERM), 0);
    // A second SIGTERM sent while the first is still pending would merge with it.
    QTRY_VERIFY_WITH_TIMEOUT(!isPending(application_.processId(), SIGTERM), patience);
    endWith(SIGTERM);
    QVERIFY2(finalUploadLine().startsWith(QLatin1String("Final upload stopped by a second quit request")),
             qPrintable(finalUploadLine()));
    QCOMPARE(service_->takeViolations(), QStringList());
}

// "Log Out" is pressed while its final upload waits for a slow reply, and the program is told to end: the sign-out
// finishes before the program ends, so the next launch finds the user signed out.
void ApplicationEndToEndTest::logOutUnderWayAtTheQuitIsCompleted() {
    SKIP_UNLESS_SIGNED_IN();
    RESTART_OR_END_THE_STEP();
    QVERIFY(keyringHoldsTokens());
    const std::optional<QRect> icon = desktop_.embeddedIcon(trayer_.processId());
    QVERIFY(icon);
    QVERIFY(DesktopUser::click(icon->center()));
    const std::optional<AccessibleTree::Item> account = user_->waitForItemNamed(QStringLiteral("Log Out or Quit"));
    QVERIFY2(account, "the main page did not appear");
    QVERIFY(user_->clickItem(*account));
    const std::optional<AccessibleTree::Item> logOut = user_->waitForItemNamed(QStringLiteral("Log Out"));
    QVERIFY2(logOut, "the account menu did not open");

    const std::size_t uploadsBefore = uploads().size();
    delayUploads(10000, 1);
    QVERIFY(user_->clickItem(*logOut));
    QTRY_VERIFY_WITH_TIMEOUT(uploads().size() > uploadsBefore, patience);
    endWith(SIGTERM);

    const QSettings settings(QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) +
                                 QStringLiteral("/com.tarnwell.Tarnwell/settings.ini"),
                             QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("loggedIn")).toString(), QStringLiteral("false"));
    QVERIFY(!settings.contains(QStringLiteral("UserName")));
    QVERIFY(!keyringHoldsTokens());
    isSignedIn_ = false;
    QCOMPARE(service_->takeViolations(), QStringList());
}

// A keyring that hangs holds the start-up for the keychain's time-out, while later launches already reach the running
// instance: a second launch in that wait is answered and ends, and the window it asked for shows once the program has
// started (with a tray icon to click, the window would not show by itself).
void ApplicationEndToEndTest::secondLaunchWhileTheKeyringHangsShowsTheWindowOnceStarted() {
    const HungKeyring keyring;
    QProcess first;
    startWhileTheKeyringHangs(first, keyring);
    if (QTest::currentTestFailed())
        return;

    QProcess second;
    second.setProcessEnvironment(keyring.environment());
    startTiedToTest(second, installed_->executable());
    QVERIFY2(second.waitForFinished(patience), "the second launch did not end");
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);

    QTRY_VERIFY2_WITH_TIMEOUT(!desktop_.listedWindows(first.processId()).isEmpty(),
                              "the window the second launch asked for did not show", patience);
    endWith(first, SIGTERM);
}

// SIGTERM while the start-up waits for a keyring that hangs ends the program through its quit, with 0, rather than
// killing it.
void ApplicationEndToEndTest::terminationWhileTheKeyringHangsEndsNormally() {
    const HungKeyring keyring;
    QProcess program;
    startWhileTheKeyringHangs(program, keyring);
    if (QTest::currentTestFailed())
        return;
    endWith(program, SIGTERM);
}

void ApplicationEndToEndTest::startWhileTheKeyringHangs(QProcess& program, const HungKeyring& keyring) {
    QVERIFY2(keyring.error().isEmpty(), qPrintable(keyring.error()));
    program.setProcessEnvironment(keyring.environment());
    startTiedToTest(program, installed_->executable());
    QVERIFY2(program.waitForStarted(patience), qPrintable(program.errorString()));
    QTRY_VERIFY2_WITH_TIMEOUT(keyring.calls() > 0, "the program did not ask the keyring", patience);
    QVERIFY(desktop_.listedWindows(program.processId()).isEmpty());
}

void ApplicationEndToEndTest::checkFinalUploadEndedSpotifyAt(const QDateTime& signalledAt) {
    const nlohmann::json last = uploads().back();
    QCOMPARE(identifierOf(sessionsOf(last).back()), spotifyIdentifier);
    QVERIFY(sessionTime(last, sessionsOf(last).back(), "end_time") >= signalledAt);
    // Sent, and nothing left unsent: a request cut short still reached the service, but the program never had its
    // answer and dropped the sessions.
    const QString line = finalUploadLine();
    QVERIFY2(line.startsWith(QLatin1String("Final upload: ")) && line.endsWith(QLatin1String(" sent.")) &&
                 !line.contains(QLatin1String("not sent")),
             qPrintable(line));
    QCOMPARE(service_->takeViolations(), QStringList());
}

void ApplicationEndToEndTest::restart() {
    stop(application_);
    service_->withdrawScriptedReplies();
    errorOutput_.clear();
    const std::size_t uploadsBefore = uploads().size();
    installed_->start(application_, InstalledApplication::Accessibility::published, QProcess::ForwardedOutputChannel);
    QVERIFY2(application_.waitForStarted(patience), qPrintable(application_.errorString()));
    QTRY_VERIFY2_WITH_TIMEOUT(uploads().size() > uploadsBefore, "no upload after the restart", patience);
}

void ApplicationEndToEndTest::endWith(QProcess& program, int signalNumber) {
    QCOMPARE(::kill(pid_t(program.processId()), signalNumber), 0);
    QVERIFY2(program.waitForFinished(patience), "the application did not end after the signal");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

QString ApplicationEndToEndTest::finalUploadLine() {
    const QByteArray read = application_.readAllStandardError();
    std::fputs(read.constData(), stderr); // the run's log, for whoever reads the test's
    errorOutput_ += read;
    for (const QByteArray& line : errorOutput_.split('\n'))
        if (line.startsWith("Final upload"))
            return QString::fromUtf8(line);
    return {};
}

bool ApplicationEndToEndTest::keyringHoldsTokens() {
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QDBusInterface secrets(QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                           QStringLiteral("org.freedesktop.Secret.Service"));
    for (const char* item : {"pellimoApiAccessToken", "pellimoApiRefreshToken"}) {
        QMap<QString, QString> attributes{{QStringLiteral("service"), QLatin1String(item)},
                                          {QStringLiteral("account"), QStringLiteral("pellimo-Development")}};
        const QDBusMessage found = secrets.call(QStringLiteral("SearchItems"), QVariant::fromValue(attributes));
        if (found.type() != QDBusMessage::ReplyMessage || found.arguments().size() != 2)
            return true; // a keyring that cannot answer is not known to be empty
        for (const QVariant& paths : found.arguments())
            if (!qdbus_cast<QList<QDBusObjectPath>>(paths).isEmpty())
                return true;
    }
    return false;
}

void ApplicationEndToEndTest::delayUploads(int delayMs, int times) {
    service_->scriptReply(
        {{"path", uploadPath}, {"status", 200}, {"body", "{}"}, {"delay_ms", delayMs}, {"times", times}});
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
