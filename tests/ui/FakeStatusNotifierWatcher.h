#pragma once

#include <QProcess>
#include <QStringList>
#include <QTest>

namespace tarnwell::testing {

// A StatusNotifierWatcher with a host, as a desktop's shell or its extension provides them, on the test's session
// bus (tests/ui/status-notifier-watcher): it owns org.kde.StatusNotifierWatcher, keeps the items that register and
// says when a host has registered. It answers from a process of its own: Qt asks the watcher with blocking calls from
// the test's thread, and the program's D-Bus message spy takes every incoming call through that thread. Test thread
// only.
class FakeStatusNotifierWatcher {
public:
    FakeStatusNotifierWatcher() { process_.start(QStringLiteral(TARNWELL_STATUS_NOTIFIER_WATCHER), {}); }
    ~FakeStatusNotifierWatcher() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000))
            process_.kill();
    }
    FakeStatusNotifierWatcher(const FakeStatusNotifierWatcher&) = delete;
    FakeStatusNotifierWatcher& operator=(const FakeStatusNotifierWatcher&) = delete;

    // Takes the watcher's name, with a host registered at once or not.
    bool start(bool withHost) { return ask(withHost ? "start 1" : "start 0") == QLatin1String("ok"); }

    // A host registers with the watcher already there (an extension enabled later).
    void registerHost() { ask("host"); }

    // The bus names of the items that registered.
    QStringList items() { return ask("items").split(QLatin1Char(' '), Qt::SkipEmptyParts); }

private:
    // The watcher's one-line answer to `command`; empty when it does not answer.
    QString ask(const char* command) {
        process_.write(command);
        process_.write("\n");
        if (!QTest::qWaitFor([&] { return process_.canReadLine() || process_.state() == QProcess::NotRunning; },
                             10000))
            return {};
        return QString::fromUtf8(process_.readLine()).trimmed();
    }

    QProcess process_;
};

} // namespace tarnwell::testing
