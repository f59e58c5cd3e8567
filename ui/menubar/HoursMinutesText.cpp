// Stub: replaced by the main page's implementation.
#include "ui/menubar/HoursMinutesText.h"

namespace tarnwell {

QString hoursMinutesText(double) { return {}; }

} // namespace tarnwell
