#pragma once

#include "tracking/records/DesktopApp.h"
#include "tracking/records/UserActivity.h"

namespace tarnwell {

// One stretch of playback of one music player.
class MusicSession final : public UserActivity {
public:
    MusicSession(DesktopApp player, QDateTime startTime);

    const DesktopApp& player() const { return player_; }
    // Whether the record was ever written into an upload body, even one that then failed; the music tracker keeps
    // such a record even when it turns out short.
    bool wasSent() const { return wasSent_; }

    void write(UploadBodyWriter& body) override;

private:
    DesktopApp player_;
    bool wasSent_ = false;
};

} // namespace tarnwell
