#include "tracking/services/QtTimerProvider.h"

#include <QTimer>

#include <cmath>

namespace tarnwell {

namespace {

class QtTimer final : public TimerProtocol {
public:
    QtTimer(double intervalSeconds, bool repeats, std::function<void()> action) {
        timer_.setTimerType(Qt::CoarseTimer);
        timer_.setSingleShot(!repeats);
        timer_.setInterval(std::chrono::milliseconds(std::llround(std::max(0.0, intervalSeconds) * 1000)));
        QObject::connect(&timer_, &QTimer::timeout, [action = std::move(action)] { action(); });
        timer_.start();
    }

    void invalidate() override { timer_.stop(); }
    bool isValid() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

} // namespace

std::unique_ptr<TimerProtocol> QtTimerProvider::scheduledTimer(double intervalSeconds, bool repeats,
                                                               std::function<void()> action) {
    return std::make_unique<QtTimer>(intervalSeconds, repeats, std::move(action));
}

} // namespace tarnwell
