/*
 * Joins Qt's writable generic data location, the application id and the name with slashes.
 */
#include "sync/ApplicationSupportFile.h"

#include "tracking/configuration/ApplicationId.h"

#include <QStandardPaths>

namespace tarnwell {

QString applicationSupportFile(const QString& name) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/' + QLatin1String(applicationId) +
           u'/' + name;
}

} // namespace tarnwell
