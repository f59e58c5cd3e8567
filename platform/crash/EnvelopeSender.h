#pragma once

#include "platform/crash/CrashEvent.h"
#include "platform/crash/CrashReportingDSN.h"
#include "tracking/services/Clock.h"

#include <QNetworkAccessManager>

#include <deque>

namespace tarnwell {

// Sends the client's events to the intake that the DSN names, one request at a time, on later turns of the main
// thread and through a network manager of its own, so that its requests are never the application's breadcrumbs.
// A few events wait; a new one pushes out the oldest. An event whose request fails, in transport or with a status
// outside 200 to 299, is dropped: nothing is retried and nothing is kept on disk, so while offline reports are lost.
class EnvelopeSender {
public:
    static constexpr qsizetype defaultCapacity = 30;

    struct Dependencies {
        CrashReportingDSN dsn;
        Clock now;
        // How many events may wait for their turn.
        qsizetype capacity = defaultCapacity;
    };

    explicit EnvelopeSender(Dependencies dependencies);
    EnvelopeSender(const EnvelopeSender&) = delete;
    EnvelopeSender& operator=(const EnvelopeSender&) = delete;

    // Queues the event and returns at once.
    void enqueue(CrashEvent event);
    // No event waits and none is on the way.
    bool isIdle() const { return queue_.empty() && !sending_; }

private:
    void scheduleNext();
    void sendNext();

    Dependencies dependencies_;
    QByteArray authorization_;
    std::deque<CrashEvent> queue_;
    bool scheduled_ = false;
    bool sending_ = false;
    // Declared last so that it and its replies go first, before the state their callbacks use.
    QNetworkAccessManager manager_;
};

} // namespace tarnwell
