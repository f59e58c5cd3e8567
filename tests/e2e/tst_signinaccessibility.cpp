#include "tests/e2e/AccessibleTree.h"
#include "tests/e2e/DesktopUser.h"
#include "tests/e2e/InstalledApplication.h"
#include "tests/e2e/JsonMember.h"
#include "tests/e2e/SlowKeyListener.h"
#include "tests/e2e/TiedProcess.h"
#include "tests/e2e/X11Desktop.h"
#include "tests/support/FakeServiceProcess.h"

#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QTest>

#include <nlohmann/json.hpp>

#include <csignal>
#include <memory>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

// An address whose last word a reader asks for with the caret at its end.
const QString typedEmail = QStringLiteral("nobody@ex.test");
// A password with a space and a full stop, which would split it into words and sentences if they were read from it.
const QString typedPassword = QStringLiteral("QJ XZ.VK");
const QChar maskCharacter(0x2022);
const QString mask = QString(typedPassword.size(), maskCharacter);

// AT-SPI's text boundaries (AtspiTextBoundaryType), all of which Qt's bridge takes.
enum Boundary : uint { character, wordStart, wordEnd, sentenceStart, sentenceEnd, lineStart, lineEnd, boundaries };
const char* const boundaryNames[] = {"character", "word start", "word end", "sentence start", "sentence end",
                                     "line start", "line end"};
// AT-SPI's granularities (AtspiTextGranularity): character to paragraph.
constexpr uint granularities = 5;
const QStringList aroundOffset{QStringLiteral("GetTextBeforeOffset"), QStringLiteral("GetTextAtOffset"),
                               QStringLiteral("GetTextAfterOffset")};

// Bounds each question: a program that spins on one never answers it.
constexpr int deadline = 10000;

// The reply to a question about the text around an offset: the text and where it starts and ends.
struct TextAround {
    QString text;
    int start = -1;
    int end = -1;
};

QString text(const nlohmann::json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// Types the text (a tab as Tab) with xdotool, one key a millisecond, as a password manager's
// auto-type does; waits until all were sent.
bool typeFast(const QString& text) {
    QProcess xdotool;
    xdotool.setProcessChannelMode(QProcess::ForwardedChannels);
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("1"), text});
    // The test's own event loop runs meanwhile: the key listener answers from it.
    return QTest::qWaitFor([&] { return xdotool.state() == QProcess::NotRunning; }, patience) &&
           xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

} // namespace

Q_DECLARE_METATYPE(Boundary)

// The sign-in screen's two inputs as any accessibility client of the session meets them, through the built program
// and Qt's own bridge on the test's private X server and accessibility bus: every question about the text around an
// offset is answered at once and from what the input shows, and keys typed faster than a slow key listener answers
// reach their fields in the order typed, with none typed into the password handed to the listener, though the keys
// that write no text still are. The program then quits as it always does.
class SignInAccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void everyTextQueryIsAnsweredAtOnce();
    void textAroundAnOffsetIsWhatTheInputShows_data();
    void textAroundAnOffsetIsWhatTheInputShows();
    void keysTypedFastReachTheirFieldsInOrder_data();
    void keysTypedFastReachTheirFieldsInOrder();
    void screenReaderKeysInThePasswordFieldReachTheListener_data();
    void screenReaderKeysInThePasswordFieldReachTheListener();
    void programQuitsNormallyAfterwards();

private:
    // Asks every question about the text around every offset of the input, from -1 to past its end.
    void askEverything(const AccessibleTree::Item& input, const QString& shown);
    TextAround around(const AccessibleTree::Item& input, const QString& method, Boundary boundary, int offset);
    // Waits until the program hands the listener keys, which it starts to do once it has learnt of it by a signal;
    // leaves the focus in the e-mail field.
    bool handsKeysTo(const SlowKeyListener& listener);

    X11Desktop desktop_;
    std::unique_ptr<AccessibleTree> accessibility_;
    std::unique_ptr<FakeServiceProcess> service_;
    std::unique_ptr<InstalledApplication> installed_;
    QProcess application_;
    std::optional<AccessibleTree::Item> email_;
    std::optional<AccessibleTree::Item> password_;
};

void SignInAccessibilityTest::initTestCase() {
    QVERIFY2(desktop_.isOpen(), "no X display: run the test under tests/platform/with-xvfb.sh");
    accessibility_ = std::make_unique<AccessibleTree>();
    if (!accessibility_->isConnected())
        QSKIP("the session has no accessibility bus: at-spi2-core is not installed (scripts/bootstrap installs it)");
    service_ = std::make_unique<FakeServiceProcess>();
    QVERIFY(service_->isRunning());
    installed_ = std::make_unique<InstalledApplication>(InstalledApplication::localValues(service_->url()));
    QVERIFY2(installed_->error().isEmpty(), qPrintable(installed_->error()));
    installed_->start(application_);
    QVERIFY2(application_.waitForStarted(patience), qPrintable(application_.errorString()));

    DesktopUser user(*accessibility_);
    email_ = user.waitForItemNamed(QStringLiteral("Email"));
    password_ = user.waitForItemNamed(QStringLiteral("Password"));
    QVERIFY(email_ && password_);
    QCOMPARE(accessibility_->role(*password_), AccessibleTree::passwordTextRole);
}

void SignInAccessibilityTest::cleanupTestCase() {
    stop(application_);
    service_.reset();
}

TextAround SignInAccessibilityTest::around(const AccessibleTree::Item& input, const QString& method, Boundary boundary,
                                           int offset) {
    const QDBusMessage reply = accessibility_->callText(input, method, {offset, uint(boundary)}, deadline);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 3) {
        QTest::qFail(qPrintable(QStringLiteral("%1(%2, %3) of %4: %5")
                                    .arg(method)
                                    .arg(offset)
                                    .arg(QLatin1String(boundaryNames[boundary]), input.name, reply.errorMessage())),
                     __FILE__, __LINE__);
        return {};
    }
    return {reply.arguments()[0].toString(), reply.arguments()[1].toInt(), reply.arguments()[2].toInt()};
}

void SignInAccessibilityTest::askEverything(const AccessibleTree::Item& input, const QString& shown) {
    const int length = int(shown.size());
    for (const QString& method : aroundOffset) {
        for (uint kind = character; kind < boundaries; ++kind) {
            for (int offset = -1; offset <= length + 1; ++offset) {
                const TextAround answer = around(input, method, Boundary(kind), offset);
                if (QTest::currentTestFailed())
                    return;
                const QString where = QStringLiteral("%1(%2, %3) of %4 holding \"%5\" gave \"%6\" [%7, %8)")
                                          .arg(method)
                                          .arg(offset)
                                          .arg(QLatin1String(boundaryNames[kind]), input.name, shown, answer.text)
                                          .arg(answer.start)
                                          .arg(answer.end);
                // Past the end there is nothing; up to it, a range of the text as it is shown.
                if (offset > length) {
                    QVERIFY2(answer.start == -1 && answer.end == -1 && answer.text.isEmpty(), qPrintable(where));
                    continue;
                }
                QVERIFY2(0 <= answer.start && answer.start <= answer.end && answer.end <= length, qPrintable(where));
                QVERIFY2(answer.text == shown.mid(answer.start, answer.end - answer.start), qPrintable(where));
            }
        }
    }
    // The bridge of Qt 6.4 knows no granularities and calls nothing of the input for them: still, an answer comes.
    for (uint granularity = 0; granularity < granularities; ++granularity) {
        for (int offset : {-1, 0, length, length + 1}) {
            const QDBusMessage reply = accessibility_->callText(input, QStringLiteral("GetStringAtOffset"),
                                                                {offset, granularity}, deadline);
            QVERIFY2(reply.type() == QDBusMessage::ReplyMessage ||
                         reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.NoReply"),
                     qPrintable(QStringLiteral("GetStringAtOffset(%1, %2) of %3 got no answer")
                                    .arg(offset)
                                    .arg(granularity)
                                    .arg(input.name)));
        }
    }
    for (int offset = -1; offset <= length + 1; ++offset) {
        const QDBusMessage reply =
            accessibility_->callText(input, QStringLiteral("GetCharacterAtOffset"), {offset}, deadline);
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage,
                 qPrintable(QStringLiteral("GetCharacterAtOffset(%1) of %2: %3")
                                .arg(offset)
                                .arg(input.name, reply.errorMessage())));
    }
}

// Empty, then holding what the user typed, each input answers every question within its deadline, from its text as
// shown: the password field from its mask alone.
void SignInAccessibilityTest::everyTextQueryIsAnsweredAtOnce() {
    askEverything(*email_, QString());
    askEverything(*password_, QString());

    QTRY_VERIFY_WITH_TIMEOUT(accessibility_->hasState(*email_, AccessibleTree::State::focused), patience);
    QVERIFY(DesktopUser::typeText(typedEmail));
    QTRY_COMPARE_WITH_TIMEOUT(accessibility_->text(*email_), typedEmail, patience);
    QVERIFY(DesktopUser::pressKeys(QStringLiteral("Tab")));
    QTRY_VERIFY_WITH_TIMEOUT(accessibility_->hasState(*password_, AccessibleTree::State::focused), patience);
    QVERIFY(DesktopUser::typeText(typedPassword));
    QTRY_COMPARE_WITH_TIMEOUT(accessibility_->text(*password_), mask, patience);

    askEverything(*email_, typedEmail);
    askEverything(*password_, mask);
}

void SignInAccessibilityTest::textAroundAnOffsetIsWhatTheInputShows_data() {
    QTest::addColumn<bool>("inPassword");
    QTest::addColumn<QString>("method");
    QTest::addColumn<Boundary>("boundary");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");

    const QString at = QStringLiteral("GetTextAtOffset");
    const QString before = QStringLiteral("GetTextBeforeOffset");
    const QString after = QStringLiteral("GetTextAfterOffset");
    const QString domain = QStringLiteral("test");
    const QString host = QStringLiteral("ex.");
    const QString user = QStringLiteral("nobody@");
    // A word runs to the next word's start, with the signs between; at the end of the text, the last word.
    QTest::newRow("email: word at the caret at its end") << false << at << wordStart << 14 << domain << 10 << 14;
    QTest::newRow("email: word end at the end (Qt asks one kind of word)") << false << at << wordEnd << 14 << domain
                                                                            << 10 << 14;
    QTest::newRow("email: word at -1, the end") << false << at << wordStart << -1 << domain << 10 << 14;
    QTest::newRow("email: word at its start") << false << at << wordStart << 0 << user << 0 << 7;
    QTest::newRow("email: word before the end") << false << before << wordStart << 14 << host << 7 << 10;
    QTest::newRow("email: word after the first") << false << after << wordStart << 3 << host << 7 << 10;
    QTest::newRow("email: no word before the first") << false << before << wordStart << 3 << QString() << 0 << 0;
    QTest::newRow("email: no word after the last") << false << after << wordEnd << 12 << QString() << 14 << 14;
    QTest::newRow("email: no character at the end") << false << at << character << 14 << QString() << 14 << 14;
    QTest::newRow("email: character before the end") << false << before << character << 14 << QStringLiteral("t")
                                                     << 13 << 14;
    QTest::newRow("email: character at a sign") << false << at << character << 6 << QStringLiteral("@") << 6 << 7;
    QTest::newRow("email: sentence at the caret") << false << at << sentenceStart << 14 << typedEmail << 0 << 14;
    QTest::newRow("email: its one line") << false << at << lineEnd << 5 << typedEmail << 0 << 14;
    QTest::newRow("email: past the end") << false << at << wordStart << 15 << QString() << -1 << -1;
    // The mask has no words, sentences or lines of its own, and the typed text's are not told.
    QTest::newRow("password: word at the end") << true << at << wordStart << 8 << mask << 0 << 8;
    QTest::newRow("password: word where a space was typed") << true << at << wordStart << 2 << mask << 0 << 8;
    QTest::newRow("password: sentence where a stop was typed") << true << at << sentenceEnd << 5 << mask << 0 << 8;
    QTest::newRow("password: no word after the whole") << true << after << wordStart << 3 << QString() << 8 << 8;
    QTest::newRow("password: no line before the whole") << true << before << lineStart << 8 << QString() << 0 << 0;
    QTest::newRow("password: one mask character") << true << at << character << 5 << QString(maskCharacter) << 5 << 6;
    QTest::newRow("password: character before the end") << true << before << character << 8 << QString(maskCharacter)
                                                        << 7 << 8;
}

// The answers hold the item a reader asked for, as the input shows it.
void SignInAccessibilityTest::textAroundAnOffsetIsWhatTheInputShows() {
    QFETCH(bool, inPassword);
    QFETCH(QString, method);
    QFETCH(Boundary, boundary);
    QFETCH(int, offset);
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, end);

    const TextAround answer = around(inPassword ? *password_ : *email_, method, boundary, offset);
    QCOMPARE(answer.text, text);
    QCOMPARE(answer.start, start);
    QCOMPARE(answer.end, end);
}

void SignInAccessibilityTest::keysTypedFastReachTheirFieldsInOrder_data() {
    QTest::addColumn<int>("answerDelay");
    // Even a listener that answers at once takes longer over a key than the typing leaves between two.
    QTest::newRow("listener answering at once") << 0;
    QTest::newRow("listener taking 20 ms a key") << 20;
}

// The address, Tab and the password typed one key a millisecond, then Return, while a key listener takes its time
// over each key: the service gets the password as typed, each time, and the listener none of its characters.
void SignInAccessibilityTest::keysTypedFastReachTheirFieldsInOrder() {
    QFETCH(int, answerDelay);
    const SlowKeyListener listener{std::chrono::milliseconds(answerDelay)};
    QVERIFY2(listener.isListening(), "the registry took no key listener");
    QVERIFY2(handsKeysTo(listener), "the program hands the key listener no key");
    DesktopUser user(*accessibility_);
    const QString email = QString::fromLatin1(FakeServiceProcess::demoEmail);
    const auto signInRequests = [this] {
        std::vector<nlohmann::json> found;
        for (const nlohmann::json& request : service_->requests())
            if (request["path"] == "/oauth/token" && request["method"] == "POST")
                found.push_back(request);
        return found;
    };
    const std::size_t requestsBefore = signInRequests().size();

    // Capitals that the address does not hold, so the listener's list shows any of them handed to it.
    const QStringList passwords{QStringLiteral("QJXZVKQJ"), QStringLiteral("ZVKQJXQZ"), QStringLiteral("KQJXZVJK")};
    for (qsizetype round = 0; round < passwords.size(); ++round) {
        const QString& password = passwords[round];
        // From an empty password field (a failed sign-in empties it) and the address selected.
        QVERIFY(user.clickItem(*password_));
        QTRY_VERIFY_WITH_TIMEOUT(accessibility_->hasState(*password_, AccessibleTree::State::focused), patience);
        QVERIFY(DesktopUser::selectAll() && DesktopUser::pressKeys(QStringLiteral("BackSpace")));
        QTRY_COMPARE_WITH_TIMEOUT(accessibility_->text(*password_), QString(), patience);
        QVERIFY(user.clickItem(*email_));
        QTRY_VERIFY_WITH_TIMEOUT(accessibility_->hasState(*email_, AccessibleTree::State::focused), patience);
        QVERIFY(DesktopUser::selectAll());
        QVERIFY(typeFast(email + u'\t' + password));
        QVERIFY(DesktopUser::pressKeys(QStringLiteral("Return")));

        QTRY_COMPARE_WITH_TIMEOUT(signInRequests().size(), requestsBefore + round + 1, patience);
        const nlohmann::json body =
            nlohmann::json::parse(text(signInRequests().back()["body"]).toStdString(), nullptr, false);
        QCOMPARE(text(member(body, "email")), email);
        QCOMPARE(text(member(body, "password")), password);
        // The failed sign-in has ended once it has emptied the password field.
        QTRY_COMPARE_WITH_TIMEOUT(accessibility_->text(*password_), QString(), patience);
    }

    const QStringList& handed = listener.keysHanded();
    QVERIFY2(handed.contains(QStringLiteral("Tab")), qPrintable(handed.join(u' ')));
    for (const QString& key : handed)
        QVERIFY2(key.size() != 1 || !passwords.constFirst().contains(key),
                 qPrintable(QStringLiteral("the key listener was handed \"%1\" of a password").arg(key)));
}

bool SignInAccessibilityTest::handsKeysTo(const SlowKeyListener& listener) {
    DesktopUser user(*accessibility_);
    if (!user.clickItem(*email_) ||
        !QTest::qWaitFor([this] { return accessibility_->hasState(*email_, AccessibleTree::State::focused); }, patience))
        return false;
    QDeadlineTimer bound(patience);
    const auto handedAny = [&listener] { return !listener.keysHanded().isEmpty(); };
    while (!bound.hasExpired() && DesktopUser::pressKeys(QStringLiteral("shift")) && !QTest::qWaitFor(handedAny, 1000)) {
    }
    return handedAny();
}

void SignInAccessibilityTest::screenReaderKeysInThePasswordFieldReachTheListener_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("handed");
    QTest::newRow("arrow") << QStringLiteral("Left") << QStringLiteral("Left");
    QTest::newRow("line start") << QStringLiteral("Home") << QStringLiteral("Home");
    QTest::newRow("deletion") << QStringLiteral("BackSpace") << QStringLiteral("BackSpace");
    QTest::newRow("keypad Enter: orca's Where Am I") << QStringLiteral("KP_Enter") << QStringLiteral("Return");
    QTest::newRow("keypad 8 without Num Lock: orca's current line") << QStringLiteral("KP_Up")
                                                                      << QStringLiteral("KP_Up");
    QTest::newRow("a letter with orca's modifier held") << QStringLiteral("Insert+h") << QStringLiteral("h");
    QTest::newRow("a letter: the password's own") << QStringLiteral("h") << QString();
}

// In the password field the keys that write no text, and those typed with the screen reader's modifier held, go to
// the key listeners as in any other field; a character typed into it does not.
void SignInAccessibilityTest::screenReaderKeysInThePasswordFieldReachTheListener() {
    QFETCH(QString, keys);
    QFETCH(QString, handed);
    const SlowKeyListener listener{std::chrono::milliseconds(0)};
    QVERIFY2(listener.isListening(), "the registry took no key listener");
    QVERIFY2(handsKeysTo(listener), "the program hands the key listener no key");
    DesktopUser user(*accessibility_);
    QVERIFY(user.clickItem(*password_));
    QTRY_VERIFY_WITH_TIMEOUT(accessibility_->hasState(*password_, AccessibleTree::State::focused), patience);
    // Empty, so that Enter does not sign in.
    QVERIFY(DesktopUser::selectAll() && DesktopUser::pressKeys(QStringLiteral("BackSpace")));
    QTRY_COMPARE_WITH_TIMEOUT(accessibility_->text(*password_), QString(), patience);
    const qsizetype before = listener.keysHanded().size();

    QVERIFY(DesktopUser::pressKeys(keys));
    // The listener gets every arrow: once it has this one, the key before it has been handled.
    QVERIFY(DesktopUser::pressKeys(QStringLiteral("Right")));
    QTRY_VERIFY_WITH_TIMEOUT(listener.keysHanded().mid(before).contains(QStringLiteral("Right")), patience);
    const QStringList since = listener.keysHanded().mid(before);
    if (handed.isEmpty())
        QVERIFY2(!since.contains(keys), qPrintable(since.join(u' ')));
    else
        QVERIFY2(since.contains(handed), qPrintable(since.join(u' ')));
}

// SIGTERM, as the session's end sends it, ends the program with its usual quit after all those questions.
void SignInAccessibilityTest::programQuitsNormallyAfterwards() {
    QCOMPARE(::kill(pid_t(application_.processId()), SIGTERM), 0);
    QVERIFY2(application_.waitForFinished(patience), "the program did not end after SIGTERM");
    QCOMPARE(application_.exitStatus(), QProcess::NormalExit);
    QCOMPARE(application_.exitCode(), 0);
}

QTEST_MAIN(SignInAccessibilityTest)
#include "tst_signinaccessibility.moc"
