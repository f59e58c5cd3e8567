#include "tests/support/FakeServiceProcess.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnwell::testing;

namespace {

// What a step of scripts/run did: its exit status and what it said on standard error.
struct StepResult {
    int status = -1;
    QByteArray errors;
};

QString builtProgram(const char* name) {
    return QCoreApplication::applicationDirPath() + u'/' + QLatin1String(name);
}

// Starts `commands` in bash with the steps sourced as scripts/run sources them, under the same shell options; the
// arguments are $1 and on.
void startSteps(QProcess& shell, const QString& commands, const QStringList& arguments) {
    shell.start(QStringLiteral("bash"),
                QStringList{QStringLiteral("-c"), QStringLiteral("set -euo pipefail; source \"$0\"; ") + commands,
                            QStringLiteral(TARNWELL_RUN_STEPS)} +
                    arguments);
}

StepResult runSteps(const QString& commands, const QStringList& arguments, const QProcessEnvironment& environment) {
    QProcess shell;
    shell.setProcessEnvironment(environment);
    startSteps(shell, commands, arguments);
    if (!shell.waitForFinished(120000) || shell.exitStatus() != QProcess::NormalExit)
        return {};
    return {shell.exitCode(), shell.readAllStandardError()};
}

// A display number with no X server: no socket and no lock file of one.
QString unusedDisplay() {
    for (int number = 100;; ++number)
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) &&
            !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            return QStringLiteral(":%1").arg(number);
}

} // namespace

// The steps of scripts/run that stand between a newcomer and a working run: the display must answer before anything
// starts, the program must keep out of the user's own profile, and a second run must be told that one is running.
// Runs on a private X server (with-xvfb.sh) with a private session bus and keyring (run-with-keyring.sh).
class RunStepsTest : public QObject {
    Q_OBJECT

private slots:
    void displayCheck_data();
    void displayCheck();
    void profileKeepsTheProgramOutOfTheUsersHome();
    void fakeServiceThatCannotStartIsNamed_data();
    void fakeServiceThatCannotStartIsNamed();
};

void RunStepsTest::displayCheck_data() {
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("waylandSocket");
    QTest::addColumn<bool>("waylandSocketExists");
    QTest::addColumn<QString>("problem");

    const QString xvfb = qEnvironmentVariable("DISPLAY");
    const QString nobody = unusedDisplay();
    QTest::newRow("X server answers") << xvfb << QString() << false << QString();
    QTest::newRow("no X server behind DISPLAY")
        << nobody << QString() << false << QStringLiteral("no X server answers at DISPLAY=%1").arg(nobody);
    QTest::newRow("Wayland socket, broken DISPLAY") << nobody << QStringLiteral("wayland-7") << true << QString();
    QTest::newRow("no Wayland socket, no DISPLAY")
        << QString() << QStringLiteral("wayland-7") << false << QStringLiteral("no Wayland compositor at <runtime>/wayland-7");
    QTest::newRow("neither answers")
        << nobody << QStringLiteral("wayland-7") << false
        << QStringLiteral("no Wayland compositor at <runtime>/wayland-7; no X server answers at DISPLAY=%1").arg(nobody);
}

// The check passes exactly when Qt would find a display, and otherwise says in one line which one is missing.
void RunStepsTest::displayCheck() {
    QFETCH(QString, display);
    QFETCH(QString, waylandSocket);
    QFETCH(bool, waylandSocketExists);
    QFETCH(QString, problem);
    const QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    QLocalServer compositor;
    if (waylandSocketExists)
        QVERIFY(compositor.listen(runtime.filePath(waylandSocket)));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    for (const auto& [name, value] : {std::pair(QStringLiteral("DISPLAY"), display),
                                      std::pair(QStringLiteral("WAYLAND_DISPLAY"), waylandSocket)}) {
        if (value.isEmpty())
            environment.remove(name);
        else
            environment.insert(name, value);
    }

    const StepResult result = runSteps(QStringLiteral("run_check_display"), {}, environment);

    QCOMPARE(result.status, problem.isEmpty() ? 0 : 1);
    const QString expected =
        problem.isEmpty() ? QString()
                          : QStringLiteral("scripts/run: the display does not answer (%1): run it inside a running "
                                           "desktop session\n")
                                .arg(QString(problem).replace(QStringLiteral("<runtime>"), runtime.path()));
    QCOMPARE(QString::fromUtf8(result.errors), expected);
}

// The development build started with the run's profile leaves the user's home untouched: its settings and the login
// item it registers at its first start go to the profile.
void RunStepsTest::profileKeepsTheProgramOutOfTheUsersHome() {
    const QTemporaryDir home, build;
    QVERIFY(home.isValid() && build.isValid());
    const QString profile = build.filePath(QStringLiteral("run-profile"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_DATA_DIRS"})
        environment.remove(QLatin1String(name));

    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    startSteps(program, QStringLiteral("run_use_profile \"$1\"; exec \"$2\""), {profile, builtProgram("tarnwell")});
    QVERIFY(program.waitForStarted(60000));
    const QString entry = QStringLiteral("/autostart/com.tarnwell.Tarnwell.desktop");
    const QString autostart = profile + QStringLiteral("/config") + entry;
    const QString settings = profile + QStringLiteral("/config/com.tarnwell.Tarnwell/settings.ini");
    // The login item is registered at the first start, in the profile or, wrongly, in the home.
    QTRY_VERIFY_WITH_TIMEOUT(program.state() != QProcess::Running || QFile::exists(autostart) ||
                                 QFile::exists(home.path() + QStringLiteral("/.config") + entry),
                             60000);
    program.terminate();
    QVERIFY(program.waitForFinished(60000));

    QStringList written;
    for (QDirIterator file(home.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                           QDirIterator::Subdirectories);
         file.hasNext();)
        written.append(file.next());
    QCOMPARE(written, QStringList());
    QVERIFY2(QFile::exists(autostart), qPrintable(autostart));
    QVERIFY2(QFile::exists(settings), qPrintable(settings));
}

void RunStepsTest::fakeServiceThatCannotStartIsNamed_data() {
    QTest::addColumn<bool>("portTaken");
    QTest::addColumn<QByteArray>("stateFile");
    QTest::addColumn<QString>("line");

    QTest::newRow("port taken by another run")
        << true << QByteArray()
        << QStringLiteral("scripts/run: a fake service (or Tarnwell's run) is already running on port <port>: use "
                          "that one, or stop it and run again");
    QTest::newRow("state file unusable") << false << QByteArray("[]")
                                         << QStringLiteral("scripts/run: the fake service did not start (exit status 1)");
}

// The run stops, naming why, instead of saying that Tarnwell is starting.
void RunStepsTest::fakeServiceThatCannotStartIsNamed() {
    QFETCH(bool, portTaken);
    QFETCH(QByteArray, stateFile);
    QFETCH(QString, line);
    const QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString state = folder.filePath(QStringLiteral("state.json"));
    if (!stateFile.isEmpty()) {
        QFile file(state);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(stateFile) == stateFile.size());
    }
    FakeServiceProcess other;
    QVERIFY(other.isRunning());
    // Port 0 takes a free one: then only the state file can keep the service from starting.
    const QString port = portTaken ? QString::number(other.url().port()) : QStringLiteral("0");

    const StepResult result = runSteps(QStringLiteral("run_start_fake_service \"$1\" \"$2\" \"$3\" \"$4\""),
                                       {builtProgram("fake-service"), port, state, folder.filePath(QStringLiteral("output"))},
                                       QProcessEnvironment::systemEnvironment());

    QCOMPARE(result.status, 1);
    const QList<QByteArray> lines = result.errors.trimmed().split('\n');
    QCOMPARE(QString::fromUtf8(lines.last()), QString(line).replace(QStringLiteral("<port>"), port));
}

QTEST_GUILESS_MAIN(RunStepsTest)
#include "tst_runsteps.moc"
