#include "tests/support/QueuedWork.h"

#include <QCoreApplication>
#include <QEvent>

namespace tarnwell::testing {

namespace {

// Counts the queued calls that the main thread delivers.
class QueuedCallCounter final : public QObject {
public:
    int count = 0;

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MetaCall)
            ++count;
        return false;
    }
};

} // namespace

void runQueuedWork() {
    QueuedCallCounter counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    // One processEvents() delivers only what was queued before it started.
    int before = 0;
    do {
        before = counter.count;
        QCoreApplication::processEvents();
    } while (counter.count != before);
    QCoreApplication::instance()->removeEventFilter(&counter);
}

} // namespace tarnwell::testing
