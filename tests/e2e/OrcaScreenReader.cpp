#include "tests/e2e/OrcaScreenReader.h"

#include "tests/e2e/DesktopUser.h"

#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <fcntl.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace tarnwell::testing {

namespace {

constexpr char speechMark[] = "SPEECH OUTPUT: '";

// Speech, braille and sound off: orca only logs what it would say. The default profile, as orca writes it.
constexpr char userSettings[] =
    R"({"general":{"enableSpeech":false,"enableBraille":false,"enableSound":false},)"
    R"("profiles":{"default":{"profile":["Default","default"]}},"pronunciations":{},"keybindings":{}})";

// The last line orca logs on its way up, once its listeners are registered on the accessibility bus.
constexpr char listeningLine[] = "ORCA: Starting registry";

} // namespace

OrcaScreenReader::OrcaScreenReader() {
    QFile settings(settings_.filePath(QStringLiteral("user-settings.conf")));
    if (!settings.open(QIODevice::WriteOnly) || settings.write(userSettings) < 0)
        return;
    settings.close();

    terminal_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal_ < 0 || ::grantpt(terminal_) != 0 || ::unlockpt(terminal_) != 0)
        return;
    // The test holds the terminal's other end open too, so that reading never fails while orca is not (yet) there.
    terminalEnd_ = ::open(::ptsname(terminal_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminalEnd_ < 0)
        return;
    termios raw{};
    ::tcgetattr(terminalEnd_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(terminalEnd_, TCSANOW, &raw);
    ::fcntl(terminal_, F_SETFL, ::fcntl(terminal_, F_GETFL) | O_NONBLOCK);
    output_ = std::make_unique<QSocketNotifier>(terminal_, QSocketNotifier::Read);
    QObject::connect(output_.get(), &QSocketNotifier::activated, output_.get(), [this] { drain(); });

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // orca switches the desktop's accessibility on through GSettings: in memory, not in the user's dconf.
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    process_.setProcessEnvironment(environment);
    process_.setStandardInputFile(QProcess::nullDevice());
    process_.setChildProcessModifier([end = terminalEnd_] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::dup2(end, STDOUT_FILENO);
        ::dup2(end, STDERR_FILENO);
    });
    // QProcess's own channels are replaced in the child by the terminal.
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.start(QStringLiteral("orca"),
                   {QStringLiteral("-u"), settings_.path(), QStringLiteral("--debug-file=/dev/stdout")});
}

OrcaScreenReader::~OrcaScreenReader() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished();
    }
    output_.reset();
    for (int descriptor : {terminalEnd_, terminal_})
        if (descriptor >= 0)
            ::close(descriptor);
}

bool OrcaScreenReader::isInstalled() {
    return !QStandardPaths::findExecutable(QStringLiteral("orca")).isEmpty();
}

QString OrcaScreenReader::waitUntilListening() {
    if (terminalEnd_ < 0 || !settings_.isValid())
        return QStringLiteral("could not make orca's settings or terminal");
    if (!process_.waitForStarted(patience))
        return QStringLiteral("orca did not start: ") + process_.errorString();
    const bool listening = QTest::qWaitFor(
        [this] {
            drain();
            return log_.contains(listeningLine) || process_.state() == QProcess::NotRunning;
        },
        patience);
    if (listening && process_.state() != QProcess::NotRunning)
        return {};
    drain();
    const QString what = process_.state() == QProcess::NotRunning
                             ? QStringLiteral("orca exited with %1 at its start (another orca of this user running on "
                                              "the machine makes it exit):\n")
                                   .arg(process_.exitCode())
                             : QStringLiteral("orca did not come up:\n");
    return what + QString::fromUtf8(log_.right(4000));
}

bool OrcaScreenReader::waitForSpeech(const std::function<bool(const QString&)>& matches, qsizetype from) {
    return QTest::qWaitFor(
        [&] {
            drain();
            const QStringList said = speech();
            return std::any_of(said.begin() + std::min(from, said.size()), said.end(), matches);
        },
        patience);
}

QStringList OrcaScreenReader::speech() const {
    QStringList utterances;
    for (const QByteArray& line : log_.split('\n')) {
        const qsizetype start = line.indexOf(speechMark);
        if (start < 0)
            continue;
        // The utterance is quoted; the voice, a Python dictionary, may follow the closing quote.
        const qsizetype from = start + qsizetype(sizeof speechMark) - 1;
        qsizetype end = line.indexOf("'{", from);
        if (end < 0)
            end = line.indexOf("' {", from);
        if (end < 0)
            end = line.lastIndexOf('\'');
        utterances.append(QString::fromUtf8(line.mid(from, end >= from ? end - from : -1)));
    }
    return utterances;
}

void OrcaScreenReader::drain() {
    if (terminal_ < 0)
        return;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(terminal_, buffer, sizeof buffer);
        if (got <= 0)
            break;
        log_.append(buffer, got);
    }
}

} // namespace tarnwell::testing
