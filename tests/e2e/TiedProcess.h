#pragma once

#include <QProcess>

#include <sys/prctl.h>

#include <csignal>

namespace tarnwell::testing {

// Starts a process that must not outlive the test, even when the test crashes; its output goes with the test's, or
// only its standard output when the test reads its standard error (QProcess::ForwardedOutputChannel).
inline void startTiedToTest(QProcess& process, const QString& program, const QStringList& arguments = {},
                            QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels) {
    process.setProcessChannelMode(channels);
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
