#pragma once

#include <QProcess>

#include <sys/prctl.h>

#include <csignal>

namespace tarnwell::testing {

// Starts a process that must not outlive the test, even when the test crashes; its output goes with the test's.
inline void startTiedToTest(QProcess& process, const QString& program, const QStringList& arguments = {}) {
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process.start(program, arguments);
}

inline void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    process.waitForFinished();
}

} // namespace tarnwell::testing
