#pragma once

#include "platform/crash/CrashEvent.h"

#include <QByteArray>

namespace tarnwell {

// The envelope that carries one event to the intake: the envelope header line (event id, DSN, time of sending), the
// item header line (type "event" and the length of the event in bytes) and the event as JSON, each ended by "\n".
QByteArray crashEnvelope(const CrashEvent& event, const QString& dsn, const QDateTime& sentAt);

} // namespace tarnwell
