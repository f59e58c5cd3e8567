#pragma once

#include "tracking/records/SessionBatch.h"
#include "tracking/records/TrackedTime.h"

#include <memory>
#include <vector>

namespace tarnwell {

// The session batch and the trackers that fill it, as the upload loop sees them.
class SessionBatchControllerProtocol {
public:
    virtual ~SessionBatchControllerProtocol() = default;

    virtual SessionBatchProtocol& sessionBatch() = 0;
    virtual void setSessionBatch(std::shared_ptr<SessionBatchProtocol> sessionBatch) = 0;
    // Whether the batch holds any application or music session.
    virtual bool hasSessions() const = 0;

    // Signed in, tracks the frontmost application, idleness and music; signed out, only listens without acting.
    virtual void startTracking(bool isLoggedIn) = 0;
    // Stops listening; the sessions stay as they are.
    virtual void stopTracking() = 0;

    // The end times of every closed application, web and music session, taken before an upload.
    virtual EndTimeSnapshot snapshotClosedEndTimes() const = 0;
    // Removes the sessions that are closed and unchanged since the snapshot, and returns the application and web
    // sessions among them, each application session followed by its delivered web sessions, then the delivered web
    // sessions of the application sessions that stay.
    virtual std::vector<TrackedTime> removeSentSessions(const EndTimeSnapshot& snapshot) = 0;
    // Drops the oldest application sessions while the batch weighs more than the cap, and the music sessions that
    // ended before the oldest one kept; returns how many sessions were dropped.
    virtual int enforceRetainedSessionCap() = 0;
};

} // namespace tarnwell
