#include "tests/e2e/AccessibleTree.h"
#include "tests/e2e/DesktopUser.h"
#include "tests/e2e/InstalledApplication.h"
#include "tests/e2e/OrcaScreenReader.h"
#include "tests/e2e/TiedProcess.h"
#include "tests/e2e/X11Desktop.h"
#include "tests/support/FakeServiceProcess.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

const QString demoEmail = QString::fromLatin1(FakeServiceProcess::demoEmail);
// A wrong password of letters that neither the e-mail address nor the screen's texts hold.
const QString wrongPassword = QStringLiteral("QJXZVKQJ");
const QChar maskCharacter(0x2022);

// What would give the password away in orca's log: the whole of it and each pair of its letters.
QStringList piecesOfThePassword() {
    QStringList pieces{wrongPassword};
    for (qsizetype at = 0; at + 2 <= wrongPassword.size(); ++at)
        pieces.append(wrongPassword.mid(at, 2));
    return pieces;
}

// orca's log with the paths in the temporary folder left out. The test's folders there have random names (the
// private runtime, home and settings folders), which orca's log names, and their random letters include capitals as
// the password's do: a name may hold a piece of it by chance (a few runs in a hundred).
QString withoutTemporaryPaths(const QByteArray& log) {
    static const QRegularExpression temporaryPath(QRegularExpression::escape(QDir::tempPath()) +
                                                  QStringLiteral("/[^\\s'\",:;)\\]]*"));
    return QString::fromUtf8(log).replace(temporaryPath, QDir::tempPath() + QStringLiteral("/..."));
}

// The line of `log` where `piece` first stands.
QString lineHolding(const QString& log, const QString& piece) {
    const qsizetype at = log.indexOf(piece);
    const qsizetype start = log.lastIndexOf(u'\n', at) + 1;
    const qsizetype end = log.indexOf(u'\n', at);
    return log.mid(start, end < 0 ? -1 : end - start);
}

} // namespace

// A screen-reader user signs in by ear: Debian's orca runs on the test's private X server and session bus
// (tests/platform/with-xvfb.sh and tests/run-with-keyring.sh), the built program opens its sign-in window (there is no
// tray to wait for), and the test types and tabs with xdotool as the user would, reading from orca's log what it said.
// Each step waits for what orca must say before the next: orca drops events it falls behind on.
class ScreenReaderTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void signInIsHeardWithoutThePassword();
    void windowIsHeardWithItsFocusedField();

private:
    X11Desktop desktop_;
    std::unique_ptr<AccessibleTree> accessibility_;
    std::unique_ptr<OrcaScreenReader> orca_;
    std::unique_ptr<FakeServiceProcess> service_;
    std::unique_ptr<InstalledApplication> installed_;
    QProcess application_;
};

void ScreenReaderTest::initTestCase() {
    QVERIFY2(desktop_.isOpen(), "no X display: run the test under tests/platform/with-xvfb.sh");
    if (!OrcaScreenReader::isInstalled())
        QSKIP("orca is not installed (scripts/bootstrap installs it)");
    // Asking for the accessibility bus starts it, before orca and the program look for it.
    accessibility_ = std::make_unique<AccessibleTree>();
    if (!accessibility_->isConnected())
        QSKIP("the session has no accessibility bus: at-spi2-core is not installed (scripts/bootstrap installs it)");
    orca_ = std::make_unique<OrcaScreenReader>();
    const QString notListening = orca_->waitUntilListening();
    QVERIFY2(notListening.isEmpty(), qPrintable(notListening));

    service_ = std::make_unique<FakeServiceProcess>();
    QVERIFY(service_->isRunning());
    installed_ = std::make_unique<InstalledApplication>(InstalledApplication::localValues(service_->url()));
    QVERIFY2(installed_->error().isEmpty(), qPrintable(installed_->error()));
    installed_->start(application_);
    QVERIFY2(application_.waitForStarted(patience), qPrintable(application_.errorString()));
}

void ScreenReaderTest::cleanupTestCase() {
    stop(application_);
    orca_.reset();
    // Fails the run for every request the service refused.
    service_.reset();
}

// orca announces the window as it opens, the password field by its name and role as Tab reaches it and at its
// Where Am I, never a key typed into it, and the failure text as it appears under the button.
void ScreenReaderTest::signInIsHeardWithoutThePassword() {
    // Waits for words orca must say; when it does not say them, the failure tells what it said instead.
    QString heard;
    const auto saidContaining = [&](const QString& words) {
        if (orca_->waitForSpeech([&](const QString& said) { return said.contains(words); }))
            return true;
        heard = QStringLiteral("\norca said: ") + orca_->speech().join(QStringLiteral(" | "));
        return false;
    };
    QVERIFY2(saidContaining(DesktopUser::applicationName + QStringLiteral(" frame")),
             qPrintable("orca did not announce the window as it opened" + heard));
    DesktopUser user(*accessibility_);
    const std::optional<AccessibleTree::Item> email = user.waitForItemNamed(QStringLiteral("Email"));
    QVERIFY(email);
    QTRY_VERIFY_WITH_TIMEOUT(accessibility_->hasState(*email, AccessibleTree::State::focused), patience);
    QVERIFY(DesktopUser::typeText(demoEmail));
    QTRY_COMPARE_WITH_TIMEOUT(accessibility_->text(*email), demoEmail, patience);

    QVERIFY(DesktopUser::pressKeys(QStringLiteral("Tab")));
    QVERIFY2(saidContaining(QStringLiteral("Password password text")),
             qPrintable("orca did not announce the password field by its name and role" + heard));
    const std::optional<AccessibleTree::Item> password = user.waitForItemNamed(QStringLiteral("Password"));
    QVERIFY(password);
    QVERIFY(DesktopUser::typeText(wrongPassword));
    QTRY_COMPARE_WITH_TIMEOUT(accessibility_->text(*password), QString(wrongPassword.size(), maskCharacter), patience);

    // orca's own commands reach it in the password field as in any other: "Where Am I" (the keypad's Enter) tells
    // where the user is. orca keeps the key, so it does not sign in, as long as orca answers within the 100 ms that
    // Qt 6.4's bridge waits for it: on a loaded machine the bridge hands the key on to the window as well, so whether
    // it signed in is not checked here (tst_signinaccessibility checks that the key reaches the listener first).
    const qsizetype saidBefore = orca_->speech().size();
    QVERIFY(DesktopUser::pressKeys(QStringLiteral("KP_Enter")));
    const auto tellsThePasswordField = [](const QString& said) {
        return said.contains(QStringLiteral("Password")) && said.contains(QStringLiteral("password text"));
    };
    QVERIFY2(orca_->waitForSpeech(tellsThePasswordField, saidBefore),
             qPrintable("orca's Where Am I did not tell the password field\norca said: " +
                        orca_->speech().join(QStringLiteral(" | "))));
    const auto signInRequests = [this] {
        const nlohmann::json requests = service_->requests();
        return std::count_if(requests.begin(), requests.end(), [](const nlohmann::json& request) {
            return request["path"] == "/oauth/token" && request["method"] == "POST";
        });
    };

    QVERIFY(DesktopUser::pressKeys(QStringLiteral("Return")));
    QVERIFY2(saidContaining(QStringLiteral("Invalid login details")),
             qPrintable("orca did not speak the failed sign-in" + heard));
    QCOMPARE(signInRequests(), 1L);

    // A key echoed, or the field's text or a change of it read out, would show the password or a part of it.
    for (const QString& utterance : orca_->speech())
        QVERIFY2(utterance.trimmed().size() != 1 || !wrongPassword.contains(utterance.trimmed(), Qt::CaseInsensitive),
                 qPrintable(QStringLiteral("orca echoed a typed password key: ") + utterance));
    const QString log = withoutTemporaryPaths(orca_->log());
    for (const QString& piece : piecesOfThePassword())
        QVERIFY2(!log.contains(piece),
                 qPrintable(QStringLiteral("orca's log holds \"%1\" of the password, in: %2")
                                .arg(piece, lineHolding(log, piece))));
}

// As the window opened, orca presented the field that has the focus after the window itself, before the user did
// anything: the user hears where typing goes.
void ScreenReaderTest::windowIsHeardWithItsFocusedField() {
    const QStringList speech = orca_->speech();
    const auto saying = [](const QString& words) { return [words](const QString& said) { return said.contains(words); }; };
    const auto window = std::find_if(speech.begin(), speech.end(), saying(DesktopUser::applicationName + " frame"));
    QVERIFY2(window != speech.end(), "orca did not announce the window");
    const auto firstTab = std::find_if(window, speech.end(), saying(QStringLiteral("Password password text")));
    QVERIFY2(std::any_of(window, firstTab, saying(QStringLiteral("Email text"))),
             qPrintable("orca did not present the focused e-mail field with the window\norca said: " +
                        speech.join(QStringLiteral(" | "))));
}

QTEST_MAIN(ScreenReaderTest)
#include "tst_screenreader.moc"
