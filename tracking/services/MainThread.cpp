#include "tracking/services/MainThread.h"

#include <QCoreApplication>

namespace tarnwell {

void postToMainThread(std::function<void()> work) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

} // namespace tarnwell
