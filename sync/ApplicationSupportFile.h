#pragma once

#include <QString>

namespace tarnwell {

// A file of the application's own in its data folder: <XDG data dir>/<application id>/<name>. Creates nothing.
QString applicationSupportFile(const QString& name);

} // namespace tarnwell
