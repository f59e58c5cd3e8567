#include "platform/keychain/KeychainHelper.h"
#include "sync/auth/KeychainHelperProtocol.h"
#include "tests/desktops/HeadlessKWin.h"
#include "tests/e2e/DesktopUser.h"
#include "tests/e2e/InstalledApplication.h"
#include "tests/e2e/PrivateXServer.h"
#include "tests/e2e/TiedProcess.h"
#include "tests/e2e/UploadBodies.h"
#include "tests/platform/X11WindowProcess.h"
#include "tests/support/FakeServiceProcess.h"
#include "tests/support/TestConfiguration.h"

#include <QCoroTask>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

constexpr char uploadPath[] = "/api/v1/user_activities";
// The tokens the service knows from its state file and the keyring holds, so that the program starts signed in.
constexpr char accessToken[] = "display-loss-access-token";
constexpr char refreshToken[] = "display-loss-refresh-token";

// Where the program's display comes from.
enum class Desktop { x11, kwin };

// The display a row runs the program on, with another application's window in front, which the test takes away.
class DisplayUnderTest {
public:
    virtual ~DisplayUnderTest() = default;
    virtual QString error() const = 0;
    virtual QProcessEnvironment clientEnvironment() const = 0;
    // Shows another application's window in front of the program's.
    virtual bool showAnotherWindow() = 0;
    // Kills the display's server and returns once it has gone.
    virtual void kill() = 0;
};

class X11Display final : public DisplayUnderTest {
public:
    QString error() const override { return server_.error(); }
    QProcessEnvironment clientEnvironment() const override { return server_.clientEnvironment(); }
    bool showAnotherWindow() override {
        // The window owner and xdotool are clients of the test's own display variable.
        qputenv("DISPLAY", server_.display().toLocal8Bit());
        window_ = std::make_unique<X11WindowProcess>("spotify", "Spotify");
        return window_->id() != XCB_WINDOW_NONE && DesktopUser::activate(window_->id());
    }
    void kill() override { server_.kill(); }

private:
    PrivateXServer server_;
    std::unique_ptr<X11WindowProcess> window_;
};

class KWinDisplay final : public DisplayUnderTest {
public:
    QString error() const override {
        return HeadlessKWin::isOnBus() ? QString() : QStringLiteral("KWin did not start: ") + kwin_.log();
    }
    QProcessEnvironment clientEnvironment() const override {
        QProcessEnvironment environment = kwin_.clientEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
        return environment;
    }
    bool showAnotherWindow() override {
        kwin_.openWindow(QStringLiteral("spotify"));
        return true;
    }
    void kill() override { kwin_.kill(); }

private:
    HeadlessKWin kwin_;
};

} // namespace

// The display going away under the signed-in program (the X server or the Wayland compositor ending, as at many
// logouts, or crashing): the program ends through its quit, and the sessions it had not yet uploaded reach the
// service. The built `tarnwell` program runs installed into a private prefix against tools/fake-service, on a private
// session bus with an unlocked keyring (tests/run-with-keyring.sh), on a display each case starts and kills.
class DisplayLossTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void sessionsPendingWhenTheDisplayGoesAreUploaded_data();
    void sessionsPendingWhenTheDisplayGoesAreUploaded();

private:
    // The line the program printed at its end about its final upload; empty when there is none.
    QString finalUploadLine();
    // The bodies of the activity uploads the service received, oldest first.
    std::vector<nlohmann::json> uploads();

    QTemporaryDir scratch_;
    std::unique_ptr<FakeServiceProcess> service_;
    std::unique_ptr<InstalledApplication> installed_;
    QProcess application_;
};

void DisplayLossTest::initTestCase() {
    if (!qEnvironmentVariableIsSet("TARNWELL_PRIVATE_KEYRING"))
        QSKIP("Runs only through tests/run-with-keyring.sh, which provides a throwaway keyring");
    // The service knows the tokens from an earlier run, and the keyring and the settings hold the signed-in user.
    const QString state = scratch_.filePath(QStringLiteral("fake-service-state.json"));
    QFile stateFile(state);
    QVERIFY(stateFile.open(QIODevice::WriteOnly));
    stateFile.write(
        nlohmann::json{{"access_tokens", {accessToken}}, {"refresh_tokens", {refreshToken}}}.dump().c_str());
    stateFile.close();
    service_ =
        std::make_unique<FakeServiceProcess>(FakeServiceOptions{.arguments = {QStringLiteral("--state"), state}});
    QVERIFY(service_->isRunning());

    const std::unique_ptr<Configuration> configuration =
        testConfiguration(service_->url().toString(), QStringLiteral("Development"));
    KeychainHelper keychain(*configuration);
    keychain.save(accessToken, QLatin1String(KeychainHelperProtocol::accessTokenItemName), keychain.accountName());
    keychain.save(refreshToken, QLatin1String(KeychainHelperProtocol::refreshTokenItemName), keychain.accountName());
    QCoro::waitFor(keychain.load());
    QVERIFY(keychain.readData(QLatin1String(KeychainHelperProtocol::accessTokenItemName), keychain.accountName()));
    QSettings settings(QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) +
                           QStringLiteral("/com.tarnwell.Tarnwell/settings.ini"),
                       QSettings::IniFormat);
    settings.setValue(QStringLiteral("UserName"), QString::fromLatin1(FakeServiceProcess::demoEmail));
    settings.setValue(QStringLiteral("LaunchedBefore"), true);
    settings.sync();
    QCOMPARE(settings.status(), QSettings::NoError);

    installed_ = std::make_unique<InstalledApplication>(InstalledApplication::localValues(
        service_->url(), {
                             {"SECONDS_BETWEEN_API_SENDS", "2"},
                             {"SECONDS_MIN_APP_SESSION", "1"},
                             // The test gives no input; that must not count as the user being away.
                             {"MIN_IDLE_TIME", "600"},
                         }));
    QVERIFY2(installed_->error().isEmpty(), qPrintable(installed_->error()));
}

void DisplayLossTest::cleanup() {
    stop(application_);
    qunsetenv("DISPLAY");
    service_->withdrawScriptedReplies();
}

void DisplayLossTest::sessionsPendingWhenTheDisplayGoesAreUploaded_data() {
    QTest::addColumn<Desktop>("desktop");
    // The user asked to quit before the display went, and the quit's upload waits for its reply.
    QTest::addColumn<bool>("isQuitUnderWay");
    QTest::newRow("X server killed") << Desktop::x11 << false;
    QTest::newRow("X server killed during the quit") << Desktop::x11 << true;
    QTest::newRow("KWin killed") << Desktop::kwin << false;
    QTest::newRow("KWin killed during the quit") << Desktop::kwin << true;
}

void DisplayLossTest::sessionsPendingWhenTheDisplayGoesAreUploaded() {
    QFETCH(const Desktop, desktop);
    QFETCH(const bool, isQuitUnderWay);
    std::unique_ptr<DisplayUnderTest> display;
    if (desktop == Desktop::x11) {
        for (const char* tool : {"Xvfb", "openbox", "xdotool"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QSKIP("Xvfb, openbox or xdotool is not installed (scripts/bootstrap installs them)");
        display = std::make_unique<X11Display>();
    } else {
        if (QStandardPaths::findExecutable(QStringLiteral("kwin_wayland")).isEmpty())
            QSKIP("KWin is not installed (scripts/bootstrap installs it)");
        display = std::make_unique<KWinDisplay>();
        QTRY_VERIFY_WITH_TIMEOUT(HeadlessKWin::isOnBus(), patience);
    }
    QVERIFY2(display->error().isEmpty(), qPrintable(display->error()));

    const std::size_t uploadsAtStart = uploads().size();
    installed_->start(application_, InstalledApplication::Accessibility::off, QProcess::ForwardedOutputChannel,
                      display->clientEnvironment());
    QVERIFY2(application_.waitForStarted(patience), qPrintable(application_.errorString()));
    QVERIFY(display->showAnotherWindow());
    // The program started signed in and tracks the window in front: its session is open, and only the next upload
    // would carry its end.
    QTRY_VERIFY2_WITH_TIMEOUT(uploads().size() > uploadsAtStart && !sessionsOf(uploads().back()).empty(),
                              "no upload of a session: the program did not start signed in, or saw no window",
                              patience);

    // The open session ends at the quit: at the display's loss, or at the user's request before it.
    QDateTime quitAt = wholeSecondNow();
    if (isQuitUnderWay) {
        // The quit's first upload is still waiting for its reply when the display goes.
        const std::size_t uploadsBeforeTheQuit = uploads().size();
        service_->scriptReply(
            {{"path", uploadPath}, {"status", 200}, {"body", "{}"}, {"delay_ms", 1000}, {"times", 1}});
        QCOMPARE(::kill(pid_t(application_.processId()), SIGTERM), 0);
        QTRY_VERIFY_WITH_TIMEOUT(uploads().size() > uploadsBeforeTheQuit, patience);
    }
    if (!isQuitUnderWay)
        quitAt = wholeSecondNow();
    const std::size_t uploadsBeforeTheLoss = uploads().size();
    display->kill();

    QVERIFY2(application_.waitForFinished(patience), "the program did not end after its display went");
    QCOMPARE(application_.exitStatus(), QProcess::NormalExit);
    QCOMPARE(application_.exitCode(), 0);
    // The final upload ends the open session no earlier than the quit; without a quit under way, it came after the
    // display went.
    const std::vector<nlohmann::json> all = uploads();
    QVERIFY2(all.size() > uploadsBeforeTheLoss || isQuitUnderWay, "no upload after the display went");
    const nlohmann::json& last = all.back();
    QVERIFY2(!sessionsOf(last).empty(), last.dump().c_str());
    const QDateTime end = sessionTime(last, sessionsOf(last).back(), "end_time");
    QVERIFY2(end >= quitAt, qPrintable(end.toString(Qt::ISODate) + QStringLiteral(" is before the quit")));
    const QString line = finalUploadLine();
    QVERIFY2(line.startsWith(QLatin1String("Final upload: ")) && line.endsWith(QLatin1String(" sent.")) &&
                 !line.contains(QLatin1String("not sent")),
             qPrintable(line));
    QCOMPARE(service_->takeViolations(), QStringList());
}

QString DisplayLossTest::finalUploadLine() {
    const QByteArray read = application_.readAllStandardError();
    std::fputs(read.constData(), stderr); // the run's log, for whoever reads the test's
    for (const QByteArray& line : read.split('\n'))
        if (line.startsWith("Final upload"))
            return QString::fromUtf8(line);
    return {};
}

std::vector<nlohmann::json> DisplayLossTest::uploads() {
    std::vector<nlohmann::json> bodies;
    for (const nlohmann::json& request : service_->requests())
        if (request["path"] == uploadPath && request["method"] == "POST")
            bodies.push_back(nlohmann::json::parse(text(request["body"]).toStdString(), nullptr, false));
    return bodies;
}

QTEST_GUILESS_MAIN(DisplayLossTest)
#include "tst_displayloss.moc"
