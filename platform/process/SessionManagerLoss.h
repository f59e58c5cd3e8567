#pragma once

namespace tarnwell {

// The X session manager's connection (XSMP over ICE, which Qt's xcb plugin opens where SESSION_MANAGER is set)
// breaking, as it does when the session manager ends with the session or crashes. libICE's own handler of that
// breakage calls exit(1), which would end the program past its quit (and cut a quit under way). This handler keeps
// the program: the session's end reaches it as the session manager's request to quit, or as the display going away
// (DisplayConnectionLoss), and a session manager that crashed alone leaves a session the program goes on tracking.
// The broken connection is made quiet, since Qt reads it whenever it is readable and would read its end in a loop.
class SessionManagerLoss final {
public:
    // Replaces libICE's handler for the process. Main thread, before the application's event loop runs.
    static void install();
};

} // namespace tarnwell
