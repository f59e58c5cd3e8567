#pragma once

#include "tracking/services/RunningApplication.h"

namespace tarnwell::LinuxApplicationIdentity {

// The name and identifier the tracking code knows an application by (the supported browsers, the music players),
// for its Linux identity: a desktop-file id (also a Flatpak app id) or a WM_CLASS, ignoring case. None for any
// other application, which keeps the identity its desktop entry or window gives it.
std::optional<RunningApplication> knownApplication(const QString& linuxIdentity);

} // namespace tarnwell::LinuxApplicationIdentity
