#pragma once

namespace tarnwell {

// The reverse-DNS id that names the application's configuration, data and settings folders.
inline constexpr char applicationId[] = TARNWELL_APP_ID;

} // namespace tarnwell
